// Build step: writes one VST3 preset file per factory preset, "<name>.vstpreset", into a folder.
// --windows writes the class id as Windows hosts print it.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "host/vst3/VstPresetFile.h"

int main(int argc, char** argv) {
  const bool windows = argc == 3 && std::strcmp(argv[2], "--windows") == 0;
  if (argc != 2 && !windows) {
    std::fprintf(stderr, "usage: make-vstpresets FOLDER [--windows]\n");
    return 2;
  }
  for (const FactoryPreset& preset : kFactoryPresets) {
    const std::string path = std::string(argv[1]) + "/" + preset.name + ".vstpreset";
    const std::vector<uint8_t> bytes = vst3preset::File(preset, windows);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
      std::fprintf(stderr, "make-vstpresets: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
