#include "host/vst3/Vst3Module.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "host/vst3/Vst3Boundary.h"

namespace vst3host {

namespace {

std::mutex gModuleMutex;
void* gHandle = nullptr;
// A plain array: it is filled while the loader runs constructors and must
// not need a destructor registered at that time.
char gFolder[4096] = {};
int gEntryCount = 0;

void SetFolder(const std::string& folder) {
  const std::size_t n = std::min(folder.size(), sizeof gFolder - 1);
  std::memcpy(gFolder, folder.data(), n);
  gFolder[n] = '\0';
}

// The path of the object this code is linked into, found from one of its own addresses.
std::string OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr)
    return {};
  std::string path = info.dli_fname;
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void* OwnHandle() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr)
    return nullptr;
  // Already loaded, so this only looks the handle up; the extra count goes at once.
  void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle;
}

// Process attach: note where the module lives before any host call arrives.
// The handle comes with the host's entry call; asking the loader for it
// while it is still running constructors is best avoided.
__attribute__((constructor)) void OnAttach() {
  Guarded([] {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    SetFolder(OwnFolder());
  });
}

}  // namespace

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
    if (handle) gHandle = handle;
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
    gHandle = OwnHandle();
    if (gFolder[0] == '\0') SetFolder(OwnFolder());
    return true;
  });
}

}  // namespace vst3host
