// Loading a module as a Linux host does: dlopen, ModuleEntry, GetPluginFactory.
#include <dlfcn.h>
#include <sys/utsname.h>

#include "host/client/Vst3Client.h"

namespace vst3client {

using namespace vst3;

// Supplies the Linux steps behind Load and Unload. OpenLibrary stores the handle in mLib, the
// entry and exit steps look up their functions through it, and CloseLibrary clears it.
std::string Module::BundleLibraryFolder() {
  utsname un{};
  const std::string machine = uname(&un) == 0 ? un.machine : "x86_64";
  return machine + "-linux";
}

const char* Module::LibraryExtension() noexcept {
  return ".so";
}

bool Module::OpenLibrary(const std::string& lib, std::string& error) {
  // RTLD_NOW makes an unresolved function fail here, with a message, rather than at its first
  // call.
  mLib = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (mLib == nullptr) {
    const char* e = dlerror();
    error = std::string("cannot load ") + lib + ": " + (e ? e : "unknown error");
    return false;
  }
  return true;
}

bool Module::EnterModule(const std::string& lib, std::string& error) {
  auto entry = reinterpret_cast<ModuleEntryProc>(Symbol("ModuleEntry"));
  // A module without ModuleEntry is accepted; only an entry that returns false fails the load.
  if (entry && !entry(mLib)) {
    error = "ModuleEntry failed for " + lib;
    return false;
  }
  return true;
}

void Module::ExitModule() noexcept {
  if (auto exitFn = reinterpret_cast<ModuleExitProc>(Symbol("ModuleExit"))) exitFn();
}

void Module::CloseLibrary() noexcept {
  dlclose(mLib);
  mLib = nullptr;
}

void* Module::Symbol(const char* name) const noexcept {
  // glibc's dlsym takes a null handle as RTLD_DEFAULT and would search the whole process.
  return mLib ? dlsym(mLib, name) : nullptr;
}

}  // namespace vst3client
