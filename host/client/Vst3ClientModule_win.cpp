// Loading a module as a Windows host does: LoadLibraryW, InitDll, GetPluginFactory.
#include <windows.h>

#include "host/client/Vst3Client.h"

namespace vst3client {

using namespace vst3;

namespace {

// Supplies the Windows steps behind Load and Unload. OpenLibrary widens the path for LoadLibraryW
// and keeps the handle in mLib, through which the entry and exit functions are found until
// CloseLibrary clears it.
std::wstring Wide(const std::string& utf8) {
  // Counts UTF-16 units without a terminator, since the length is passed explicitly: the two bytes
  // of "é" give 1.
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

}  // namespace

std::string Module::BundleLibraryFolder() {
  return "x86_64-win";
}

const char* Module::LibraryExtension() noexcept {
  // Inside a bundle the library repeats the folder's name:
  // Name.vst3/Contents/x86_64-win/Name.vst3.
  return ".vst3";
}

bool Module::OpenLibrary(const std::string& lib, std::string& error) {
  HMODULE module = LoadLibraryW(Wide(lib).c_str());
  if (module == nullptr) {
    error = "cannot load " + lib + ": error " + std::to_string(GetLastError());
    return false;
  }
  // Set only on success, so after a failed open Unload has nothing to exit or close.
  mLib = module;
  return true;
}

bool Module::EnterModule(const std::string& lib, std::string& error) {
  auto init = reinterpret_cast<InitDllProc>(Symbol("InitDll"));
  if (init && !init()) {
    error = "InitDll failed for " + lib;
    return false;
  }
  return true;
}

void Module::ExitModule() noexcept {
  if (auto exitFn = reinterpret_cast<ExitDllProc>(Symbol("ExitDll"))) exitFn();
}

void Module::CloseLibrary() noexcept {
  FreeLibrary(static_cast<HMODULE>(mLib));
  mLib = nullptr;
}

void* Module::Symbol(const char* name) const noexcept {
  return mLib ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(mLib), name)) : nullptr;
}

}  // namespace vst3client
