// Draws the compressor's editor offscreen and saves it as a PNG. Without a state the editor shows
// a fresh instance's defaults; without --meter the gain-reduction meter shows no reduction.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/graphics/IGraphics.h"
#include "framework/graphics/PngWriter.h"
#include "plugin/GainReductionMeter.h"
#include "plugin/OrtelStereoCompressor.h"
#include "tools/common/CommandLine.h"
#include "tools/common/Presets.h"
#include "tools/common/StateFile.h"

namespace {

// Discards what it is given and keeps only the running byte total, so a save into it measures the
// state's length without storing it. Write reports success each time, so the sink itself never
// cuts a save short.
struct CountingSink : ByteSink {
  size_t bytes = 0;
  bool Write(const void*, int32_t n) override {
    bytes += static_cast<size_t>(n);
    return true;
  }
};

const toolcli::Tool kTool = {
    "ortel-render-editor",
    "usage: ortel-render-editor [--state FILE] [--preset NAME] [--meter DB1,DB2] [--scale S]\n"
    "                           [--] OUTPUT.png\n",
    "\n"
    "Draws the OrtelStereoCompressor editor offscreen and saves it as a PNG picture.\n"
    "\n"
    "  --state FILE           show the values of a saved 140-byte state (default: a fresh\n"
    "                         instance's)\n"
    "  --preset NAME          show a factory preset's values (after --state); ortel-process\n"
    "                         --list-presets names them\n"
    "  --meter DB1,DB2        draw the gain-reduction meter at these reductions in dB\n"
    "                         (default: none)\n"
    "  --scale S              draw for a high-density screen, S device pixels per editor\n"
    "                         pixel, 1 to 4 (default 1)\n"
    "  --help                 this text\n"
    "  --version              the version\n"};

// "a,b": two reductions in dB, each from 0 on.
bool ParseMeter(const char* text, double* db) {
  char* end = nullptr;
  db[0] = std::strtod(text, &end);
  // No digits leave end at text, and a lone "9" stops at the terminator instead of a comma; both
  // are refused before the second number is read.
  if (end == text || *end != ',') return false;
  const char* second = end + 1;
  db[1] = std::strtod(second, &end);
  // For "9,4.5" the second strtod starts at "4.5" and must stop on the terminator, so "9," and
  // "9,4.5x" fail. NaN fails too, since its comparison with 0 is false. db may already be
  // overwritten when this returns false, so callers must not use it then.
  return end != second && *end == '\0' && db[0] >= 0.0 && db[1] >= 0.0;
}

// Applies the state first and the preset second, then draws. Returns 1 after printing a message
// when there is no editor or the PNG can't be written; a bad state or preset throws instead.
// meterDb must point to two values.
int Render(const std::string& statePath, const FactoryPreset* preset, const double* meterDb,
           double scale, const std::string& outPath) {
  OrtelStereoCompressor plug;
  plug.Initialize();
  if (!statePath.empty()) {
    // A state is exactly as long as the plug-in writes one.
    CountingSink size;
    // Saving the fresh instance gives the expected length from the plug-in itself, so the check
    // below follows any change in its state format.
    if (!plug.SaveState(size)) throw std::runtime_error("the plug-in could not save its state");
    const auto bytes = toolcli::ReadStateFile(statePath, size.bytes);
    toolcli::CheckStateSize(statePath, bytes, size.bytes, size.bytes);
    std::vector<std::string> slots;
    // Slot i carries the name of parameter i, so the names must stay in index order.
    for (int i = 0; i < plug.NParams(); ++i) slots.emplace_back(plug.GetParam(i)->GetName());
    toolcli::CheckStateValues(statePath, bytes, slots);
    ByteVectorSource source(bytes);
    if (!plug.LoadState(source))
      throw std::runtime_error("the plug-in refused the state in " + statePath);
  }
  // Loaded after the state file, so with both options given the preset's values are the later
  // ones.
  if (preset) {
    const std::vector<uint8_t> bytes = PresetState(*preset);
    ByteVectorSource source(bytes);
    if (!plug.LoadState(source))
      throw std::runtime_error(std::string("the plug-in refused the preset ") + preset->name);
  }
  IGraphics* editor = GetEditor(plug);
  if (!editor) {
    std::fprintf(stderr, "ortel-render-editor: the plug-in has no editor\n");
    return 1;
  }
  // Load errors are only reported; drawing goes on and they don't change the exit code.
  for (const std::string& e : editor->LoadErrors())
    std::fprintf(stderr, "ortel-render-editor: %s\n", e.c_str());
  editor->SetScale(scale);
  // An editor without a meter is still drawn, and the --meter values then have no effect.
  if (GainReductionMeter* meter = GainReductionMeter::In(*editor))
    for (int c = 0; c < 2; ++c) meter->SetShownDb(c, meterDb[c]);
  const IGraphics::ScopedView view(*editor);
  editor->DrawAll();
  if (!WritePng(editor->GetCanvas(), outPath)) {
    std::fprintf(stderr, "ortel-render-editor: cannot write %s\n", outPath.c_str());
    return 1;
  }
  plug.Terminate();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return toolcli::Run(kTool, argc, argv, [](toolcli::Args& args) {
    std::string statePath;
    const FactoryPreset* preset = nullptr;
    double meterDb[2] = {0.0, 0.0};
    double scale = 1.0;
    std::vector<std::string> files;
    // Options may come in any order, and a repeated one replaces its earlier value, because
    // nothing is rendered until the loop ends.
    while (args.Next()) {
      if (args.Is("--state")) {
        statePath = args.Value("a state file");
      } else if (args.Is("--preset")) {
        // Only the address is kept, so the preset must outlive this loop and the Render call.
        preset = &toolcli::PresetNamed(args.Value("a preset's name"));
      } else if (args.Is("--meter")) {
        const char* v = args.Value("two reductions in dB");
        if (!ParseMeter(v, meterDb))
          throw toolcli::UsageError(std::string("--meter takes two reductions in dB from 0 on, "
                                                "as 9,4.5; got \"") +
                                    v + "\"");
      } else if (args.Is("--scale")) {
        const char* v = args.Value("a scale from 1 to 4");
        char* end = nullptr;
        scale = std::strtod(v, &end);
        // Written as a negated range test so that NaN, which strtod accepts, is refused as well;
        // "2x" fails because end stops at the x.
        if (end == v || *end != '\0' || !(scale >= 1.0 && scale <= IGraphics::kMaxScale))
          throw toolcli::UsageError(std::string("--scale takes a number from 1 to 4, got \"") + v +
                                    "\"");
      } else if (args.IsOption()) {
        args.Unknown();
      } else {
        files.emplace_back(args.Current());
      }
    }
    // Checked after all arguments are read, so both none and several are usage errors before the
    // plug-in is created.
    if (files.size() != 1)
      throw toolcli::UsageError(files.empty() ? "no OUTPUT file given" : "one OUTPUT file only");
    return Render(statePath, preset, meterDb, scale, files[0]);
  });
}
