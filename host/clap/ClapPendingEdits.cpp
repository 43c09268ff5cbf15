#include "host/clap/ClapPendingEdits.h"

namespace claphost {

namespace {

// Everything reported here is a person's edit in the editor, happening now: live, so that
// hosts record it as such (touch automation) rather than treat it as played back.
bool PushGesture(const clap::output_events& out, std::uint16_t type, clap::id paramId) {
  clap::event_param_gesture e{};
  e.header = {sizeof e, 0, clap::kCoreEventSpaceId, type, clap::kEventIsLive};
  e.param_id = paramId;
  return out.try_push(&out, &e.header);
}

bool PushValue(const clap::output_events& out, clap::id paramId, double value) {
  clap::event_param_value e{};
  e.header = {sizeof e, 0, clap::kCoreEventSpaceId, clap::kEventParamValue, clap::kEventIsLive};
  e.param_id = paramId;
  e.note_id = -1;
  e.port_index = -1;
  e.channel = -1;
  e.key = -1;
  e.value = value;
  return out.try_push(&out, &e.header);
}

}  // namespace

PendingEdits::PendingEdits(int nParams)
    : mCount(nParams > 0 ? nParams : 0), mSlots(std::make_unique<Slot[]>(mCount)) {}

void PendingEdits::Note(int paramIdx, std::uint32_t what) {
  if (paramIdx < 0 || paramIdx >= mCount) return;
  std::atomic<std::uint32_t>& state = mSlots[paramIdx].state;
  std::uint32_t s = state.load();
  std::uint32_t next = 0;
  do {
    next = s | what;
    if (what == kBegan) next |= kInGesture;
    if (what == kEnded) next &= ~kInGesture;
  } while (!state.compare_exchange_weak(s, next));
  mAny.store(true);
}

void PendingEdits::Begin(int paramIdx) {
  Note(paramIdx, kBegan);
}
void PendingEdits::Changed(int paramIdx) {
  Note(paramIdx, kChanged);
}
void PendingEdits::End(int paramIdx) {
  Note(paramIdx, kEnded);
}

bool PendingEdits::Pending() const {
  return mAny.load();
}

void PendingEdits::Report(const IPlugAdapterCore& plug, const clap::output_events& out) {
  if (!mAny.exchange(false) || out.try_push == nullptr) return;
  for (int i = 0; i < mCount; ++i) {
    Slot& slot = mSlots[i];
    std::uint32_t s = slot.state.load();
    while (!slot.state.compare_exchange_weak(s, s & kInGesture)) {}
    const std::uint32_t what = s & ~kInGesture;
    const bool inGesture = (s & kInGesture) != 0;
    if (what == 0) continue;
    const auto id = static_cast<clap::id>(i);
    // What the host's list refuses waits, with everything after it, for the next report.
    const auto refused = [&](std::uint32_t left) {
      slot.state.fetch_or(left);
      mAny.store(true);
    };
    std::uint32_t left = what;
    // A begin while the host is in a gesture follows the end of that one, which gets the value
    // first (and the new gesture again after its begin).
    if (slot.reportedInGesture && (what & kBegan) && (what & kEnded)) {
      if (((what & kChanged) && !PushValue(out, id, plug.GetParam(i)->Value())) ||
          !PushGesture(out, clap::kEventParamGestureEnd, id)) {
        refused(left);
        continue;
      }
      slot.reportedInGesture = false;
    }
    if (left & kBegan) {
      if (!slot.reportedInGesture) {
        if (!PushGesture(out, clap::kEventParamGestureBegin, id)) {
          refused(left);
          continue;
        }
        slot.reportedInGesture = true;
      }
      left &= ~kBegan;
    }
    if (left & kChanged) {
      if (!PushValue(out, id, plug.GetParam(i)->Value())) {
        refused(left);
        continue;
      }
      left &= ~kChanged;
    }
    // A gesture that ended and another that began since the last report are one to the host.
    if ((left & kEnded) && slot.reportedInGesture && !inGesture) {
      if (!PushGesture(out, clap::kEventParamGestureEnd, id)) {
        refused(left);
        continue;
      }
      slot.reportedInGesture = false;
    }
  }
}

}  // namespace claphost
