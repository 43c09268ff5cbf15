// Loading a module as a Linux host does: dlopen, ModuleEntry, GetPluginFactory.
#include <dlfcn.h>
#include <sys/utsname.h>

#include <filesystem>

#include "host/client/Vst3Client.h"

namespace vst3client {

using namespace vst3;

Module::~Module() {
  Unload();
}

std::string Module::LibraryInBundle(const std::string& bundle) {
  namespace fs = std::filesystem;
  utsname un{};
  const std::string machine = uname(&un) == 0 ? un.machine : "x86_64";
  const fs::path p(bundle);
  const std::string stem = p.filename() == "" ? p.parent_path().stem().string() : p.stem().string();
  return (p / "Contents" / (machine + "-linux") / (stem + ".so")).string();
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
  mLib = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (mLib == nullptr) {
    const char* e = dlerror();
    error = std::string("cannot load ") + lib + ": " + (e ? e : "unknown error");
    return false;
  }
  if (auto entry = reinterpret_cast<ModuleEntryProc>(Symbol("ModuleEntry"))) {
    if (!entry(mLib)) {
      error = "ModuleEntry failed for " + lib;
      dlclose(mLib);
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
    if (auto exitFn = reinterpret_cast<ModuleExitProc>(Symbol("ModuleExit"))) exitFn();
    dlclose(mLib);
    mLib = nullptr;
  }
}

void* Module::Symbol(const char* name) const noexcept {
  return mLib ? dlsym(mLib, name) : nullptr;
}

}  // namespace vst3client
