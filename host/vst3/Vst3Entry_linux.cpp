// The entry points only Linux hosts call.
#include "host/vst3/Vst3Export.h"
#include "host/vst3/Vst3Module.h"

// [main] False if the module cannot record where it was loaded from.
ORTEL_EXPORT bool ModuleEntry(void* sharedLibraryHandle) {
  return vst3host::EnterModule(sharedLibraryHandle);
}
// [main] False for an exit without a matching entry.
ORTEL_EXPORT bool ModuleExit() {
  return vst3host::ExitModule();
}
