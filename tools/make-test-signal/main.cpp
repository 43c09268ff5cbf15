// Writes a short stereo test signal for trying the compressor on: two tones whose level swells
// and falls, so that compression is audible and measurable.
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/common/CommandLine.h"
#include "tools/make-test-signal/TestSignal.h"

namespace {

const toolcli::Tool kTool = {
    "make-test-signal", "usage: make-test-signal [--] OUTPUT.wav\n",
    "\n"
    "Writes 4 s of a stereo test signal at 48 kHz (24-bit WAV): two tones whose level swells\n"
    "and falls between -26 and -1 dBFS twice a second.\n"
    "\n"
    "  --help                 this text\n"
    "  --version              the version\n"};

int Write(const char* path) {
  using testsignal::kFrames;
  using testsignal::kRate;
  // Two floats per frame, so 384000 values for 192000 frames.
  const std::vector<float> frames = testsignal::Frames();
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  SNDFILE* file = sf_open(path, SFM_WRITE, &info);
  if (!file) {
    // With no handle to ask, a null pointer makes libsndfile describe the failed open.
    std::fprintf(stderr, "make-test-signal: cannot write %s: %s\n", path, sf_strerror(nullptr));
    return 1;
  }
  // Counts frames, not single samples, so a complete write returns kFrames and not twice that.
  const sf_count_t written = sf_writef_float(file, frames.data(), kFrames);
  // The close comes first in the condition so that it runs even after a short write; its own
  // failure also counts as a failed file.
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
    // The temporary string lives until the full expression ends, so the pointer stays valid
    // throughout Write. Its result becomes the exit code unless flushing standard output fails.
    return Write(toolcli::OnlyOperand(args, "OUTPUT file").c_str());
  });
}
