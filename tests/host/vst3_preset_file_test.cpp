// The VST3 preset files the build writes, read with a reader of our own: the layout byte for
// byte, and the values of the presets' table in both states.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host/vst3/VstPresetFile.h"
#include "plugin/FactoryPresets.h"
#include "plugin/PluginConfig.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Read(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

uint64_t LittleEndian(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<size_t>(i));
  return v;
}

std::string Text(const std::vector<uint8_t>& b, size_t at, size_t n) {
  return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}

std::string ClassIdHex() {
  std::string hex;
  char digits[3];
  for (uint8_t byte : PluginConfig::kClassId) {
    std::snprintf(digits, sizeof digits, "%02X", byte);
    hex += digits;
  }
  return hex;
}

struct Chunk {
  std::string id;
  uint64_t offset, size;
};

TEST(Vst3PresetFiles, OneFilePerPresetNamedAfterIt) {
  std::set<std::string> expected, found;
  for (const FactoryPreset& p : kFactoryPresets)
    expected.insert(std::string(p.name) + ".vstpreset");
  for (const auto& e : fs::directory_iterator(ORTEL_VST3_PRESETS_DIR))
    found.insert(e.path().filename().string());
  EXPECT_EQ(found, expected);
}

TEST(Vst3PresetFiles, LayoutAndStatesAreThePresetsByteForByte) {
  for (const FactoryPreset& p : kFactoryPresets) {
    SCOPED_TRACE(p.name);
    const std::vector<uint8_t> b =
        Read(fs::path(ORTEL_VST3_PRESETS_DIR) / (std::string(p.name) + ".vstpreset"));
    ASSERT_GE(b.size(), 48u);
    // Header: magic, version 1, the class id as 32 hex digits, the chunk list's offset.
    EXPECT_EQ(Text(b, 0, 4), "VST3");
    EXPECT_EQ(LittleEndian(b, 4, 4), 1u);
    EXPECT_EQ(Text(b, 8, 32), ClassIdHex());
    const uint64_t list = LittleEndian(b, 40, 8);
    ASSERT_LE(list + 8, b.size());
    // The chunk list: 'List', the count, then id, offset and size of each; it ends the file.
    EXPECT_EQ(Text(b, list, 4), "List");
    const uint64_t count = LittleEndian(b, list + 4, 4);
    ASSERT_EQ(count, 2u);
    ASSERT_EQ(b.size(), list + 8 + 20 * count);
    std::vector<Chunk> chunks;
    for (uint64_t i = 0; i < count; ++i) {
      const size_t at = list + 8 + 20 * i;
      chunks.push_back({Text(b, at, 4), LittleEndian(b, at + 4, 8), LittleEndian(b, at + 12, 8)});
    }
    ASSERT_EQ(chunks[0].id, "Comp");
    ASSERT_EQ(chunks[1].id, "Cont");
    // The chunks follow the header and each other without a gap, up to the list.
    EXPECT_EQ(chunks[0].offset, 48u);
    EXPECT_EQ(chunks[1].offset, chunks[0].offset + chunks[0].size);
    EXPECT_EQ(list, chunks[1].offset + chunks[1].size);
    // Each is the plug-in's state: the 17 values as little-endian doubles, then bypass off.
    for (const Chunk& c : chunks) {
      SCOPED_TRACE(c.id);
      ASSERT_EQ(c.size, 140u);
      for (size_t i = 0; i < ParamCount; ++i) {
        const uint64_t bits = LittleEndian(b, c.offset + 8 * i, 8);
        double v;
        std::memcpy(&v, &bits, 8);
        EXPECT_EQ(v, p.values[i]) << kParameterTable[i].name;
      }
      EXPECT_EQ(LittleEndian(b, c.offset + 136, 4), 0u);
    }
  }
}

// Windows hosts print a class id's first eight bytes as a GUID's fields: Data1 (4 bytes), Data2
// and Data3 (2 each), little-endian in memory, as numbers; the last eight as bytes.
TEST(Vst3PresetFiles, WindowsFilesNameTheClassAsWindowsHostsPrintIt) {
  EXPECT_EQ(vst3preset::ClassIdText(true), "F2AEE70D00DE4F4E566578616B6F6F32");
  EXPECT_EQ(vst3preset::ClassIdText(false), ClassIdHex());
}

}  // namespace
