// Loading a module as a Windows host does: LoadLibraryW, InitDll, GetPluginFactory.
#include <windows.h>

#include <filesystem>

#include "host/client/Vst3Client.h"

namespace vst3client {

using namespace vst3;

namespace {

std::wstring Wide(const std::string& utf8) {
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

}  // namespace

Module::~Module() {
  Unload();
}

std::string Module::LibraryInBundle(const std::string& bundle) {
  namespace fs = std::filesystem;
  const fs::path p(bundle);
  const std::string stem = p.filename() == "" ? p.parent_path().stem().string() : p.stem().string();
  return (p / "Contents" / "x86_64-win" / (stem + ".vst3")).string();
}

bool Module::Load(const std::string& path, std::string& error) {
  Unload();
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string lib = fs::is_directory(path, ec) ? LibraryInBundle(path) : path;
  if (!fs::exists(lib, ec)) {
    error = "no module at " + lib;
    return false;
  }
  HMODULE module = LoadLibraryW(Wide(lib).c_str());
  if (module == nullptr) {
    error = "cannot load " + lib + ": error " + std::to_string(GetLastError());
    return false;
  }
  mLib = module;
  if (auto init = reinterpret_cast<InitDllProc>(Symbol("InitDll"))) {
    if (!init()) {
      error = "InitDll failed for " + lib;
      FreeLibrary(module);
      mLib = nullptr;
      return false;
    }
  }
  auto getFactory = reinterpret_cast<GetFactoryProc>(Symbol("GetPluginFactory"));
  mFactory = getFactory ? getFactory() : nullptr;
  if (mFactory == nullptr) {
    error = lib + " has no plug-in factory";
    Unload();
    return false;
  }
  return true;
}

void Module::Unload() {
  if (mFactory) {
    mFactory->release();
    mFactory = nullptr;
  }
  if (mLib) {
    if (auto exitFn = reinterpret_cast<ExitDllProc>(Symbol("ExitDll"))) exitFn();
    FreeLibrary(static_cast<HMODULE>(mLib));
    mLib = nullptr;
  }
}

void* Module::Symbol(const char* name) const noexcept {
  return mLib ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(mLib), name)) : nullptr;
}

}  // namespace vst3client
