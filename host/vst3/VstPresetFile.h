#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/FactoryPresets.h"
#include "plugin/PluginConfig.h"

// A factory preset as a VST3 preset file: the header ('VST3', version 1, the class id as 32 hex
// digits, where the chunk list starts), the component's state ('Comp'), the controller's state
// ('Cont'), then the chunk list ('List': per chunk its id, offset and size). Both states are the
// plug-in's 140 bytes: the one object is component and controller, and a host applies both.
namespace vst3preset {

// The class id as hosts write it. Windows hosts read the first 8 bytes of a class id as a GUID's
// three little-endian fields and print those as numbers; everywhere else the 16 bytes are printed
// in order.
inline std::string ClassIdText(bool windows) {
  static const char kDigits[] = "0123456789ABCDEF";
  uint8_t bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = PluginConfig::kClassId[i];
  if (windows) {
    const uint8_t reordered[8] = {bytes[3], bytes[2], bytes[1], bytes[0],
                                  bytes[5], bytes[4], bytes[7], bytes[6]};
    for (int i = 0; i < 8; ++i) bytes[i] = reordered[i];
  }
  std::string text;
  for (uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

inline void PutLittleEndian(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline std::vector<uint8_t> File(const FactoryPreset& preset, bool windows) {
  constexpr uint64_t kHeaderSize = 4 + 4 + 32 + 8;
  const std::vector<uint8_t> state = PresetState(preset);
  std::vector<uint8_t> out = {'V', 'S', 'T', '3'};
  PutLittleEndian(out, 1, 4);
  const std::string id = ClassIdText(windows);
  out.insert(out.end(), id.begin(), id.end());
  const uint64_t listOffset = kHeaderSize + 2 * state.size();
  PutLittleEndian(out, listOffset, 8);
  out.insert(out.end(), state.begin(), state.end());  // 'Comp'
  out.insert(out.end(), state.begin(), state.end());  // 'Cont'
  out.insert(out.end(), {'L', 'i', 's', 't'});
  PutLittleEndian(out, 2, 4);
  uint64_t offset = kHeaderSize;
  for (const char* chunk : {"Comp", "Cont"}) {
    out.insert(out.end(), chunk, chunk + 4);
    PutLittleEndian(out, offset, 8);
    PutLittleEndian(out, state.size(), 8);
    offset += state.size();
  }
  return out;
}

}  // namespace vst3preset
