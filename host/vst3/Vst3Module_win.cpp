// The module's own handle and folder on Windows: DllMain hands both over on process attach.
#include <windows.h>

#include <iterator>
#include <string>

#include "framework/graphics/Win32Resources.h"
#include "host/vst3/Vst3Module.h"

namespace vst3host::module_detail {

namespace {

// The path is cut just before its last separator, of either kind, and converted to UTF-8. For
// C:\VST\a.dll the scan stops with end at 7, so the first 6 characters, C:\VST, are kept.
std::string FolderOf(HMODULE module) {
  wchar_t path[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(module, path, static_cast<DWORD>(std::size(path)));
  // A result of 0 is a failure, and one that fills the buffer means a path cut short; both give an
  // empty folder.
  if (n == 0 || n >= std::size(path)) return {};
  DWORD end = n;
  while (end > 0 && path[end - 1] != L'\\' && path[end - 1] != L'/') --end;
  if (end == 0) return ".";
  const int wideChars = static_cast<int>(end - 1);
  // With no output buffer this call only measures. The length is passed explicitly, so no
  // terminator is counted and the string fits exactly.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, path, wideChars, nullptr, 0, nullptr, nullptr);
  std::string folder(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path, wideChars, folder.data(), bytes, nullptr, nullptr);
  return folder;
}

}  // namespace

void* OwnHandle() noexcept {
  return OwnModule();
}

std::string OwnFolder() {
  return FolderOf(static_cast<HMODULE>(OwnHandle()));
}

void OnHandleRecorded(void* handle) noexcept {
  SetResourceInstance(handle);
}

}  // namespace vst3host::module_detail

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    // RecordAttach guards itself, but its FolderOf argument is built before it is entered and may
    // throw here.
    try {
      vst3host::module_detail::RecordAttach(instance, vst3host::module_detail::FolderOf(instance));
    } catch (...) {}
  }
  return TRUE;
}
