// The module's exported entry points; every other symbol stays hidden.
#include "host/vst3/Vst3Factory.h"
#include "host/vst3/Vst3Module.h"

#define ORTEL_EXPORT extern "C" __attribute__((visibility("default")))

ORTEL_EXPORT vst3::IPluginFactory* GetPluginFactory() {
  return vst3host::Vst3Factory::Acquire();
}

// Linux hosts call these around using the module.
ORTEL_EXPORT bool ModuleEntry(void* sharedLibraryHandle) {
  return vst3host::EnterModule(sharedLibraryHandle);
}
ORTEL_EXPORT bool ModuleExit() {
  return vst3host::ExitModule();
}

// The names Windows hosts use, kept so the module exports the same set everywhere.
ORTEL_EXPORT bool InitDll() {
  return vst3host::RecordOwnHandle();
}
ORTEL_EXPORT bool ExitDll() {
  return true;
}
