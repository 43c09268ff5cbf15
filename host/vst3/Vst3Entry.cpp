// The module's exported entry points common to every platform; every other symbol stays hidden.
#include "host/vst3/Vst3Export.h"
#include "host/vst3/Vst3Factory.h"
#include "host/vst3/Vst3Module.h"

// [main] The shared factory with a reference for the caller; never throws.
ORTEL_EXPORT vst3::IPluginFactory* GetPluginFactory() {
  return vst3host::Vst3Factory::Acquire();
}

// Windows hosts call these around using the module; Linux modules export them too.
// [main] False if the module cannot find its own handle.
ORTEL_EXPORT bool InitDll() {
  return vst3host::RecordOwnHandle();
}
// [main]
ORTEL_EXPORT bool ExitDll() {
  return true;
}
