// ortel-module-reference MODULE SIGNAL.wav OUT: runs the module over the signal in every routing
// and both sample sizes and writes the reference file the Windows module is compared with.
#include <sndfile.h>

#include <cstdio>
#include <string>

#include "tests/host/ModuleReference.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: ortel-module-reference MODULE SIGNAL.wav OUT\n");
    return 2;
  }
  SF_INFO info{};
  SNDFILE* file = sf_open(argv[2], SFM_READ, &info);
  if (!file || info.channels != 2) {
    std::fprintf(stderr, "ortel-module-reference: cannot read a stereo file from %s\n", argv[2]);
    return 1;
  }
  std::vector<double> interleaved(static_cast<std::size_t>(info.frames) * 2);
  const sf_count_t got = sf_readf_double(file, interleaved.data(), info.frames);
  sf_close(file);
  if (got != info.frames) {
    std::fprintf(stderr, "ortel-module-reference: %s is shorter than it says\n", argv[2]);
    return 1;
  }
  modref::Reference ref;
  ref.rate = static_cast<std::uint32_t>(info.samplerate);
  for (sf_count_t i = 0; i < got; ++i) {
    ref.input.left.push_back(interleaved[static_cast<std::size_t>(2 * i)]);
    ref.input.right.push_back(interleaved[static_cast<std::size_t>(2 * i + 1)]);
  }

  vst3client::Module module;
  std::string error;
  if (!module.Load(argv[1], error)) {
    std::fprintf(stderr, "ortel-module-reference: %s\n", error.c_str());
    return 1;
  }
  for (int routing = 0; routing < modref::kRoutings; ++routing) {
    if (!modref::Run<double>(module.Factory(), ref.rate, ref.input, routing, &ref.out64[routing],
                             error) ||
        !modref::Run<float>(module.Factory(), ref.rate, ref.input, routing, &ref.out32[routing],
                            error)) {
      std::fprintf(stderr, "ortel-module-reference: routing %d: %s\n", routing, error.c_str());
      return 1;
    }
  }
  if (!modref::Write(argv[3], ref)) {
    std::fprintf(stderr, "ortel-module-reference: cannot write %s\n", argv[3]);
    return 1;
  }
  std::printf("wrote %s: %d routings, 64 and 32 bit, %lld frames\n", argv[3], modref::kRoutings,
              static_cast<long long>(got));
  return 0;
}
