#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "plugin/ParameterTable.h"

// The factory presets: the one table every format's presets are generated from (the VST3 preset
// files, the LV2 preset descriptions, the CLAP preset list, ortel-process --preset).
//
// Values are real values in each parameter's own unit, index order. They are chosen to be exact
// in single precision, because LV2 carries them as float ports: the same preset then gives the
// same output in every format. Thresholds are dB of power (a sine's power sits 3 dB under its
// peak), the knee is at most about 1 dB wide (softness 0), and while linked channel 1's settings
// drive both channels from the sum of their powers (3 dB above either for a centred source);
// channel 2 then repeats channel 1's settings so that unlinking keeps the sound. Under
// middle/side, channel 1 is the middle and channel 2 the side.
struct FactoryPreset {
  const char* id;  // stable: the CLAP load key and the LV2 preset's URI end in it
  const char* name;
  const char* description;
  std::array<double, ParamCount> values;
};

// Exactly one value per parameter: a row left short when a parameter is added does not compile.
template <class... V>
constexpr std::array<double, ParamCount> Values(V... values) {
  static_assert(sizeof...(V) == ParamCount, "a preset gives every parameter its value");
  return {static_cast<double>(values)...};
}

// clang-format off
//   M/S  link en1 en2 | attack release threshold ratio softness makeup (ch1) | (ch2) | dry/wet
inline constexpr std::array<FactoryPreset, 11> kFactoryPresets = {{
    {"default", "Default",
     "The initial settings: 2:1 above 0 dB, so nothing but peaks near full scale is touched; a clean start.",
     Values(0, 0, 1, 1,  10, 10, 0, 2, -2, 0,        10, 10, 0, 2, -2, 0,        1)},
    {"vocal_leveller", "Vocal leveller",
     "Evens out a sung lead vocal: 3:1 from -20 dB, quick attack, medium release, 4 dB make-up.",
     Values(0, 1, 1, 1,  5, 60, -20, 3, -1, 4,       5, 60, -20, 3, -1, 4,       1)},
    {"spoken_voice", "Spoken voice",
     "Podcast and voice-over: 4:1 from -26 dB holds speech at one level; 8 dB make-up brings it forward.",
     Values(0, 1, 1, 1,  3, 40, -26, 4, -1, 8,       3, 40, -26, 4, -1, 8,       1)},
    {"drum_bus_glue", "Drum bus glue",
     "Holds a drum bus together: 4:1 from -18 dB, a 30 ms attack that keeps the hits, the longest release.",
     Values(0, 1, 1, 1,  30, 100, -18, 4, -1, 3,     30, 100, -18, 4, -1, 3,     1)},
    {"parallel_drums", "Parallel drums",
     "New York compression: drums crushed 10:1 from -32 dB, made up 12 dB, mixed half and half with the dry kit.",
     Values(0, 1, 1, 1,  1, 50, -32, 10, -3, 12,     1, 50, -32, 10, -3, 12,     0.5)},
    {"bass_tamer", "Bass tamer",
     "Steadies bass guitar or synth bass: 5:1 from -20 dB, an attack slow enough for the pluck, 3 dB make-up.",
     Values(0, 1, 1, 1,  15, 80, -20, 5, -1.5, 3,    15, 80, -20, 5, -1.5, 3,    1)},
    {"acoustic_guitar", "Acoustic guitar smoother",
     "Softens strums and picking peaks of an acoustic guitar: 3:1 from -22 dB on a soft knee.",
     Values(0, 1, 1, 1,  12, 70, -22, 3, -0.5, 3,    12, 70, -22, 3, -0.5, 3,    1)},
    {"mix_bus_glue", "Mix bus glue",
     "Gentle glue on the stereo mix: 2:1 from -12 dB on the softest knee, slow attack, 1.5 dB make-up.",
     Values(0, 1, 1, 1,  30, 100, -12, 2, 0, 1.5,    30, 100, -12, 2, 0, 1.5,    1)},
    {"peak_catcher", "Peak catcher",
     "Catches the loudest peaks and leaves the rest: 20:1 from -8 dB with a hard knee and the fastest attack.",
     Values(0, 1, 1, 1,  1, 20, -8, 20, -4, 0,       1, 20, -8, 20, -4, 0,       1)},
    {"side_leveller", "Side leveller",
     "Middle/side, sides only: 3:1 from -24 dB steadies wide reverbs and stereo guitars, the centre untouched.",
     Values(1, 0, 0, 1,  10, 10, 0, 2, -2, 0,        20, 80, -24, 3, -1, 0,      1)},
    {"centre_leveller", "Centre leveller",
     "Middle/side, middle only: 3:1 from -20 dB steadies the vocal, kick and bass in the centre, the width untouched.",
     Values(1, 0, 1, 0,  10, 80, -20, 3, -1, 2,      10, 10, 0, 2, -2, 0,        1)},
}};
// clang-format on

inline constexpr std::size_t kPresetStateSize = ParamCount * 8 + 4;

// The plug-in's 140-byte state for a preset: the values as little-endian doubles, then bypass
// off.
inline std::vector<uint8_t> PresetState(const FactoryPreset& preset) {
  std::vector<uint8_t> bytes(kPresetStateSize, 0);
  for (std::size_t i = 0; i < ParamCount; ++i) {
    uint64_t bits;
    std::memcpy(&bits, &preset.values[i], 8);
    for (int b = 0; b < 8; ++b) bytes[8 * i + b] = static_cast<uint8_t>(bits >> (8 * b));
  }
  return bytes;
}

// The preset of that name, ignoring case; null when there is none.
inline const FactoryPreset* FindFactoryPreset(std::string_view name) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (const FactoryPreset& p : kFactoryPresets) {
    const std::string_view candidate = p.name;
    if (candidate.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = lower(candidate[i]) == lower(name[i]);
    if (same) return &p;
  }
  return nullptr;
}
