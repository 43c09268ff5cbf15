#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/IPlugAdapterCore.h"
#include "host/clap/abi/events.h"

namespace claphost {

// Edits made in the editor, waiting to be reported to the host as output events of the next
// processing call or flush. The editor notes them on the main thread; the one call that reports
// them (process on the audio thread, or flush, never both at once) takes them. Per parameter, a
// few flags rather than a queue: nothing to allocate or to overflow, whatever the host's pace.
// Each report is a gesture begin, the parameter's value at the time of the report and a gesture
// end, as far as each happened; a gesture the host is in that ended before a new one began is
// ended first.
class PendingEdits {
public:
  explicit PendingEdits(int nParams);

  // [main-thread]
  void Begin(int paramIdx);
  void Changed(int paramIdx);
  void End(int paramIdx);
  // True when something waits to be reported.
  bool Pending() const;

  // [audio-thread, or main-thread while not active] Pushes what waits, in parameter order;
  // plain values read from `plug`. What the host's list refuses waits for the next report.
  void Report(const IPlugAdapterCore& plug, const clap::output_events& out);

private:
  // One word per parameter, so that a report sees what happened and whether a gesture is under
  // way as of one moment.
  enum : std::uint32_t { kBegan = 1, kChanged = 2, kEnded = 4, kInGesture = 8 };
  struct Slot {
    std::atomic<std::uint32_t> state{0};
    bool reportedInGesture = false;  // as the host was told; only the reporter touches it
  };

  void Note(int paramIdx, std::uint32_t what);

  int mCount;
  std::unique_ptr<Slot[]> mSlots;
  std::atomic<bool> mAny{false};
};

}  // namespace claphost
