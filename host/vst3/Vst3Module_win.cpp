// The module's own handle on Windows: DllMain hands it over on process attach.
#include <windows.h>

#include "framework/graphics/Win32Resources.h"
#include "host/vst3/Vst3Module.h"

namespace vst3host::module_detail {

void* OwnHandle() noexcept {
  return OwnModule();
}

void OnHandleRecorded(void* handle) noexcept {
  SetResourceInstance(handle);
}

}  // namespace vst3host::module_detail

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    vst3host::module_detail::RecordAttach(instance);
  }
  return TRUE;
}
