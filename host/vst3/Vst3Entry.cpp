// The module's exported entry points; every other symbol stays hidden.
#include "host/vst3/Vst3Factory.h"
#include "host/vst3/Vst3Module.h"

#define ORTEL_EXPORT extern "C" __attribute__((visibility("default")))

// [main] The shared factory with a reference for the caller; never throws.
ORTEL_EXPORT vst3::IPluginFactory* GetPluginFactory() {
  return vst3host::Vst3Factory::Acquire();
}

// Linux hosts call these around using the module.
// [main] False if the module cannot record where it was loaded from.
ORTEL_EXPORT bool ModuleEntry(void* sharedLibraryHandle) {
  return vst3host::EnterModule(sharedLibraryHandle);
}
// [main] False for an exit without a matching entry.
ORTEL_EXPORT bool ModuleExit() {
  return vst3host::ExitModule();
}

// The names Windows hosts use, kept so the module exports the same set everywhere.
// [main] False if the module cannot find its own handle.
ORTEL_EXPORT bool InitDll() {
  return vst3host::RecordOwnHandle();
}
// [main]
ORTEL_EXPORT bool ExitDll() {
  return true;
}
