// Build step: writes the bundle's manifest.ttl and plug-in description from the plug-in class,
// and the factory presets' file from their table.
#include <cstdio>
#include <fstream>
#include <string>

#include "host/lv2/Lv2Ttl.h"
#include "plugin/OrtelStereoCompressor.h"
#include "plugin/PluginConfig.h"

namespace {

bool Write(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) std::fprintf(stderr, "make-lv2-ttl: cannot write %s\n", path.c_str());
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-lv2-ttl BUNDLE_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const OrtelStereoCompressor plug;
  const bool ok = Write(dir + "/manifest.ttl", lv2host::ManifestTtl()) &&
                  Write(dir + "/" + PluginConfig::kPluginName + ".ttl", lv2host::PluginTtl(plug)) &&
                  Write(dir + "/" + lv2host::kPresetsFile, lv2host::PresetsTtl());
  return ok ? 0 : 1;
}
