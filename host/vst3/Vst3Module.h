#pragma once

#include <string>

// Where the module was loaded from, recorded when the library is attached
// and again by the host's entry call; later resource loading starts here.
namespace vst3host {

// Nothing reads these on Linux yet; they are kept for the Windows module, whose resources and
// editor window class need the instance handle and the folder it was loaded from.
void* ModuleHandle() noexcept;
std::string ModuleFolder();  // folder holding the module file, empty if unknown

// Entry bookkeeping behind ModuleEntry/ModuleExit and InitDll/ExitDll.
bool EnterModule(void* handle) noexcept;
bool ExitModule() noexcept;
bool RecordOwnHandle() noexcept;

// For the platform files (Vst3Module_linux.cpp, Vst3Module_win.cpp).
namespace module_detail {
// Records what the loader says about this module at attach time; either may be empty/null.
void RecordAttach(void* handle, const std::string& folder) noexcept;
// The platform's own answers, asked from the module's code itself.
void* OwnHandle() noexcept;
std::string OwnFolder();
// Called whenever the recorded handle changes, so resources load from that module.
void OnHandleRecorded(void* handle) noexcept;
}  // namespace module_detail

}  // namespace vst3host
