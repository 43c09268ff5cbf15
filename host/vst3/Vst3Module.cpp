#include "host/vst3/Vst3Module.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "host/vst3/Vst3Boundary.h"

namespace vst3host {

using namespace module_detail;

namespace {

std::mutex gModuleMutex;
void* gHandle = nullptr;
// A plain array: it is filled while the loader attaches the module and must
// not need a destructor registered at that time.
char gFolder[4096] = {};
int gEntryCount = 0;

void SetFolder(const std::string& folder) {
  const std::size_t n = std::min(folder.size(), sizeof gFolder - 1);
  std::memcpy(gFolder, folder.data(), n);
  gFolder[n] = '\0';
}

void SetHandle(void* handle) noexcept {
  gHandle = handle;
  OnHandleRecorded(handle);
}

}  // namespace

namespace module_detail {

void RecordAttach(void* handle, const std::string& folder) noexcept {
  Guarded([&] {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    if (handle) SetHandle(handle);
    SetFolder(folder);
  });
}

}  // namespace module_detail

void* ModuleHandle() noexcept {
  std::lock_guard<std::mutex> lock(gModuleMutex);
  return gHandle;
}

std::string ModuleFolder() {
  std::lock_guard<std::mutex> lock(gModuleMutex);
  return std::string(gFolder);
}

bool EnterModule(void* handle) noexcept {
  return Guarded(false, [&] {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    if (handle) SetHandle(handle);
    if (gFolder[0] == '\0') SetFolder(OwnFolder());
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
    SetHandle(OwnHandle());
    if (gFolder[0] == '\0') SetFolder(OwnFolder());
    return true;
  });
}

}  // namespace vst3host
