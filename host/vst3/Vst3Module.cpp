#include "host/vst3/Vst3Module.h"

#include <mutex>

#include "host/vst3/Vst3Boundary.h"

namespace vst3host {

using namespace module_detail;

namespace {

std::mutex gModuleMutex;
int gEntryCount = 0;

}  // namespace

namespace module_detail {

void RecordAttach(void* handle) noexcept {
  Guarded([&] {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    if (handle) OnHandleRecorded(handle);
  });
}

}  // namespace module_detail

bool EnterModule(void* handle) noexcept {
  return Guarded(false, [&] {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    if (handle) OnHandleRecorded(handle);
    ++gEntryCount;
    return true;
  });
}

bool ExitModule() noexcept {
  std::lock_guard<std::mutex> lock(gModuleMutex);
  // An exit without a matching entry is the host's mistake; say so.
  if (gEntryCount == 0) return false;
  --gEntryCount;
  return true;
}

bool RecordOwnHandle() noexcept {
  return Guarded(false, [] {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    OnHandleRecorded(OwnHandle());
    return true;
  });
}

}  // namespace vst3host
