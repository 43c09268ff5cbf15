#pragma once

// The module's own handle, recorded when the library is attached and again by the host's entry
// call, and the count of the host's entries.
namespace vst3host {

// Entry bookkeeping behind ModuleEntry/ModuleExit and InitDll/ExitDll.
bool EnterModule(void* handle) noexcept;
bool ExitModule() noexcept;
bool RecordOwnHandle() noexcept;

// For the platform files (Vst3Module_linux.cpp, Vst3Module_win.cpp).
namespace module_detail {
// Records the handle the loader gives at attach time.
void RecordAttach(void* handle) noexcept;
// The platform's own answer, asked from the module's code itself.
void* OwnHandle() noexcept;
// Called whenever the recorded handle changes, so resources load from that module.
void OnHandleRecorded(void* handle) noexcept;
}  // namespace module_detail

}  // namespace vst3host
