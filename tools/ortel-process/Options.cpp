#include "Options.h"

#include <cstdlib>
#include <cstring>

const toolcli::Tool kOrtelProcessTool = {
    "ortel-process",
    "usage: ortel-process [options] [--] INPUT OUTPUT\n"
    "       ortel-process --list\n",
    "\n"
    "Runs the OrtelStereoCompressor VST3 module on a stereo WAV, FLAC or AIFF file.\n"
    "\n"
    "  --list                 print the plug-in's parameters with ranges, units and defaults\n"
    "  --set NAME=VALUE       set a parameter by name or index, in its own unit (repeatable),\n"
    "                         e.g. --set \"Threshold ch1=-20\" --set 7=4; switches take on/off\n"
    "  --state-in FILE        start from a saved 140-byte state\n"
    "  --state-out FILE       save the state after processing\n"
    "  --report FILE.png      draw input and output levels, gain reduction and the static\n"
    "                         curve of the settings into a PNG picture\n"
    "  --block N              samples per process call, 1 to 65536 (default 512)\n"
    "  --precision 32|64      sample size handed to the plug-in (default 64)\n"
    "  --bypass               bypass the plug-in (the output equals the input)\n"
    "  --module PATH          the .vst3 bundle to load (default: beside the tool, ~/.vst3,\n"
    "                         /usr/local/lib/vst3, /usr/lib/vst3, then this build's own)\n"
    "  --quiet, -q            no progress bar and no level report\n"
    "  --help, -h             this text\n"
    "  --version              the version\n"
    "\n"
    "The output format follows the output file's extension (.wav, .flac, .aif/.aiff).\n"
    "The input file is never overwritten.\n"};

namespace {

bool ParseInt(const char* text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < -2147483647L || v > 2147483647L) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

Options ParseOptions(toolcli::Args& args) {
  Options o;
  std::vector<std::string> positional;
  while (args.Next()) {
    const std::string a = args.Current();
    if (args.Is("--list")) {
      o.list = true;
    } else if (args.Is("--bypass")) {
      o.bypass = true;
    } else if (args.Is("--quiet") || args.Is("-q")) {
      o.quiet = true;
    } else if (args.Is("--set")) {
      const char* v = args.Value("NAME=VALUE");
      if (!std::strchr(v, '='))
        throw toolcli::UsageError(std::string("--set takes NAME=VALUE, got \"") + v + "\"");
      o.sets.emplace_back(v);
    } else if (args.Is("--state-in")) {
      o.stateIn = args.Value("a file");
    } else if (args.Is("--state-out")) {
      o.stateOut = args.Value("a file");
    } else if (args.Is("--report")) {
      o.report = args.Value("a PNG file");
    } else if (args.Is("--module")) {
      o.module = args.Value("a path");
    } else if (args.Is("--block")) {
      const char* v = args.Value("a number of samples");
      if (!ParseInt(v, o.block) || o.block < 1 || o.block > 65536)
        throw toolcli::UsageError(
            std::string("--block must be a whole number from 1 to 65536, got \"") + v + "\"");
    } else if (args.Is("--precision")) {
      const char* v = args.Value("32 or 64");
      if (!ParseInt(v, o.precision) || (o.precision != 32 && o.precision != 64))
        throw toolcli::UsageError(std::string("--precision must be 32 or 64, got \"") + v + "\"");
    } else if (args.IsOption()) {
      args.Unknown();
    } else {
      positional.push_back(a);
    }
  }
  if (o.list) {
    if (!positional.empty()) throw toolcli::UsageError("--list takes no files");
    return o;
  }
  if (positional.size() != 2)
    throw toolcli::UsageError(positional.size() < 2 ? "need an INPUT and an OUTPUT file"
                                                    : "too many files given");
  o.input = positional[0];
  o.output = positional[1];
  return o;
}
