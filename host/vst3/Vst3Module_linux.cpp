// The module's own handle and folder on Linux, from the dynamic loader.
#include <dlfcn.h>

#include "host/vst3/Vst3Boundary.h"
#include "host/vst3/Vst3Module.h"

namespace vst3host::module_detail {

// The path of the object this code is linked into, found from one of its own addresses.
std::string OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr)
    return {};
  std::string path = info.dli_fname;
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void* OwnHandle() noexcept {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr)
    return nullptr;
  // Already loaded, so this only looks the handle up; the extra count goes at once.
  void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle;
}

// Resources are built into the code on Linux; the handle is only remembered.
void OnHandleRecorded(void*) noexcept {}

namespace {

// Process attach: note where the module lives before any host call arrives.
// The handle comes with the host's entry call; asking the loader for it
// while it is still running constructors is best avoided.
__attribute__((constructor)) void OnAttach() {
  Guarded([] { RecordAttach(nullptr, OwnFolder()); });
}

}  // namespace

}  // namespace vst3host::module_detail
