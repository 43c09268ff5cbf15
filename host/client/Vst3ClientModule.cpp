// Loading a module the way every host does; the Vst3ClientModule_* files hold what the platform
// changes.
#include <filesystem>

#include "host/client/Vst3Client.h"

namespace vst3client {

using namespace vst3;

// Brings a module up in stages and takes it down in reverse. mLib and mFactory record how far
// loading got, so Unload undoes just those stages and may be called repeatedly.
Module::~Module() {
  Unload();
}

std::string Module::LibraryInBundle(const std::string& bundle) {
  namespace fs = std::filesystem;
  const fs::path p(bundle);
  // A trailing slash leaves the filename empty, so "/a/Name.vst3/" takes its stem from the parent
  // and still gives "Name".
  const std::string stem = p.filename() == "" ? p.parent_path().stem().string() : p.stem().string();
  return (p / "Contents" / BundleLibraryFolder() / (stem + LibraryExtension())).string();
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
  if (!OpenLibrary(lib, error)) return false;
  if (!EnterModule(lib, error)) {
    // Not Unload, which would run the module's exit function although its entry failed.
    CloseLibrary();
    return false;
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
  // The factory's code lives in the library, so it is released before that closes.
  if (mFactory) {
    mFactory->release();
    mFactory = nullptr;
  }
  if (mLib) {
    ExitModule();
    CloseLibrary();
  }
}

}  // namespace vst3client
