#pragma once

#include <string>

// Where the module was loaded from, recorded when the library is attached
// and again by the host's entry call; later resource loading starts here.
namespace vst3host {

// Nothing reads these on Linux yet; they are kept for the Windows module, whose resources and
// editor window class need the instance handle and the folder it was loaded from.
void* ModuleHandle() noexcept;
std::string ModuleFolder();  // folder holding the shared library, empty if unknown

// Entry bookkeeping behind ModuleEntry/ModuleExit and InitDll/ExitDll.
bool EnterModule(void* handle) noexcept;
bool ExitModule() noexcept;
bool RecordOwnHandle() noexcept;

}  // namespace vst3host
