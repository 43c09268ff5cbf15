// The module's own handle on Linux, from the dynamic loader.
#include <dlfcn.h>

#include "host/vst3/Vst3Module.h"

namespace vst3host::module_detail {

void* OwnHandle() noexcept {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnHandle), &info) == 0 || info.dli_fname == nullptr)
    return nullptr;
  // Already loaded, so this only looks the handle up; the extra count goes at once.
  void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle;
}

// Resources are built into the code on Linux: nothing loads through the handle.
void OnHandleRecorded(void*) noexcept {}

}  // namespace vst3host::module_detail
