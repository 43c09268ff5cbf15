// Draws the compressor's editor offscreen and saves it as a PNG:
//   ortel-render-editor [--state <140-byte state file>] [--meter <dB ch1>,<dB ch2>] <output.png>
// Without a state the editor shows a fresh instance's defaults; without --meter the gain-reduction
// meter shows no reduction.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "framework/graphics/IGraphics.h"
#include "framework/graphics/PngWriter.h"
#include "plugin/GainReductionMeter.h"
#include "plugin/OrtelStereoCompressor.h"

namespace {

class FileSource : public ByteSource {
public:
  explicit FileSource(std::FILE* f) : mFile(f) {}
  bool Read(void* dst, int32_t n, int32_t* bytesRead) override {
    const size_t got = n > 0 ? std::fread(dst, 1, static_cast<size_t>(n), mFile) : 0;
    if (bytesRead) *bytesRead = static_cast<int32_t>(got);
    return !std::ferror(mFile);
  }

private:
  std::FILE* mFile;
};

int Usage(const char* self) {
  std::fprintf(stderr, "usage: %s [--state <state file>] [--meter <dB>,<dB>] <output.png>\n", self);
  return 2;
}

// "a,b": two reductions in dB, each from 0 on.
bool ParseMeter(const char* text, double* db) {
  char* end = nullptr;
  db[0] = std::strtod(text, &end);
  if (end == text || *end != ',') return false;
  const char* second = end + 1;
  db[1] = std::strtod(second, &end);
  return end != second && *end == '\0' && db[0] >= 0.0 && db[1] >= 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string statePath, outPath;
  double meterDb[2] = {0.0, 0.0};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--state") == 0 && i + 1 < argc)
      statePath = argv[++i];
    else if (std::strcmp(argv[i], "--meter") == 0 && i + 1 < argc) {
      if (!ParseMeter(argv[++i], meterDb)) {
        std::fprintf(stderr, "render-editor: --meter takes two reductions in dB, as 9,4.5\n");
        return 2;
      }
    } else if (outPath.empty() && argv[i][0] != '-')
      outPath = argv[i];
    else
      return Usage(argv[0]);
  }
  if (outPath.empty()) return Usage(argv[0]);

  try {
    OrtelStereoCompressor plug;
    plug.Initialize();
    if (!statePath.empty()) {
      std::FILE* f = std::fopen(statePath.c_str(), "rb");
      if (!f) {
        std::fprintf(stderr, "render-editor: cannot open %s\n", statePath.c_str());
        return 1;
      }
      FileSource source(f);
      const bool loaded = plug.LoadState(source);
      std::fclose(f);
      if (!loaded) {
        std::fprintf(stderr, "render-editor: %s is not a whole state\n", statePath.c_str());
        return 1;
      }
    }
    IGraphics* editor = GetEditor(plug);
    if (!editor) {
      std::fprintf(stderr, "render-editor: the plug-in has no editor\n");
      return 1;
    }
    for (const std::string& e : editor->LoadErrors())
      std::fprintf(stderr, "render-editor: %s\n", e.c_str());
    for (int i = 0; i < editor->NControls(); ++i)
      if (auto* meter = dynamic_cast<GainReductionMeter*>(editor->GetControl(i)))
        for (int c = 0; c < 2; ++c) meter->SetShownDb(c, meterDb[c]);
    editor->DrawAll();
    if (!WritePng(editor->GetCanvas(), outPath)) {
      std::fprintf(stderr, "render-editor: cannot write %s\n", outPath.c_str());
      return 1;
    }
    plug.Terminate();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render-editor: %s\n", e.what());
    return 1;
  }
  return 0;
}
