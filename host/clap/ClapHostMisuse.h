#pragma once

#include <atomic>
#include <cstdint>

#include "host/clap/abi/ext.h"

// Calls a host makes where CLAP does not allow them, told to a developer through the host's
// clap.log as host misbehaviour: debug builds only, each kind once in an instance's life (a
// process call without start_processing would otherwise say so every block). Whatever is
// reported is served as safely as in a release build, which reports nothing. The thread checks
// need the host's clap.thread-check.
namespace claphost {

class HostMisuse {
public:
  // What may be reported; also the key that reports each once.
  enum Kind : std::uint32_t {
    kProcessWithoutStart = 1u << 0,
    kDestroyWhileActive = 1u << 1,
    kFlushWhileProcessing = 1u << 2,
    kResetWhileInactive = 1u << 3,
    // A call on the wrong thread, one bit per call below.
    kWrongThread = 1u << 8,
  };
  enum Call : std::uint32_t {
    kActivate,
    kDeactivate,
    kStartProcessing,
    kStopProcessing,
    kReset,
    kProcess,
    kFlush,
    kStateSave,
    kStateLoad,
    kGuiCreate,
    kGuiDestroy,
    kCallCount
  };

#ifdef NDEBUG
  void Connect(const clap::host*) noexcept {}
  void Report(Kind) noexcept {}
  void ExpectMainThread(Call) noexcept {}
  void ExpectAudioThread(Call) noexcept {}
#else
  // From init: the host's extensions, looked up once.
  void Connect(const clap::host* host) noexcept;
  void Report(Kind kind) noexcept;
  void ExpectMainThread(Call call) noexcept;
  void ExpectAudioThread(Call call) noexcept;

private:
  void Log(std::uint32_t key, const char* message) noexcept;

  const clap::host* mHost = nullptr;
  const clap::host_log* mLog = nullptr;
  const clap::host_thread_check* mThreads = nullptr;
  std::atomic<std::uint32_t> mReported{0};
#endif
};

}  // namespace claphost
