// Writes a short stereo test signal for trying the compressor on: two tones whose level swells
// and falls, so that compression is audible and measurable.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "tools/common/CommandLine.h"

namespace {

const toolcli::Tool kTool = {
    "make-test-signal", "usage: make-test-signal [--] OUTPUT.wav\n",
    "\n"
    "Writes 4 s of a stereo test signal at 48 kHz (24-bit WAV): two tones whose level swells\n"
    "and falls between -26 and -1 dBFS twice a second.\n"
    "\n"
    "  --help                 this text\n"
    "  --version              the version\n"};

// Builds the signal in memory, then writes it in one call; returns the process exit code, 0 or 1.
int Write(const char* path) {
  constexpr int kRate = 48000;
  constexpr int kFrames = 4 * kRate;
  // Interleaved left and right samples: 192000 frames make 384000 floats.
  std::vector<float> frames(2 * static_cast<size_t>(kFrames));
  for (int i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Level swings between -26 dB and -1 dB full scale twice a second.
    const double envelope = 0.05 + 0.84 * std::pow(std::sin(std::numbers::pi * 2.0 * t), 2);
    // Left carries 220 Hz and right 330 Hz, both under the same envelope.
    frames[2 * static_cast<size_t>(i)] =
        static_cast<float>(envelope * std::sin(2 * std::numbers::pi * 220.0 * t));
    frames[2 * static_cast<size_t>(i) + 1] =
        static_cast<float>(envelope * std::sin(2 * std::numbers::pi * 330.0 * t));
  }
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  SNDFILE* file = sf_open(path, SFM_WRITE, &info);
  if (!file) {
    // There is no handle after a failed open, so a null one asks libsndfile for the error of that
    // open.
    std::fprintf(stderr, "make-test-signal: cannot write %s: %s\n", path, sf_strerror(nullptr));
    return 1;
  }
  const sf_count_t written = sf_writef_float(file, frames.data(), kFrames);
  // sf_close comes first in the test so that the file is closed even after a short write; either
  // failure counts as an error.
  const bool ok = sf_close(file) == 0 && written == kFrames;
  if (!ok) {
    std::fprintf(stderr, "make-test-signal: writing %s failed\n", path);
    return 1;
  }
  std::printf("wrote %s: 4 s of stereo test signal at %d Hz\n", path, kRate);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return toolcli::Run(kTool, argc, argv, [](toolcli::Args& args) {
    return Write(toolcli::OnlyOperand(args, "OUTPUT file").c_str());
  });
}
