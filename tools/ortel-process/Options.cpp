#include "Options.h"

#include <cstdlib>
#include <cstring>

const char* UsageText() {
  return "usage: ortel-process [options] INPUT OUTPUT\n"
         "       ortel-process --list\n"
         "\n"
         "Runs the OrtelStereoCompressor VST3 module on a stereo WAV, FLAC or AIFF file.\n"
         "\n"
         "  --list                 print the plug-in's parameters with ranges, units and defaults\n"
         "  --set NAME=VALUE       set a parameter by name or index, in its own unit "
         "(repeatable),\n"
         "                         e.g. --set \"Threshold ch1=-20\" --set 7=4; switches take "
         "on/off\n"
         "  --state-in FILE        start from a saved 140-byte state\n"
         "  --state-out FILE       save the state after processing\n"
         "  --report FILE.png      draw input and output levels, gain reduction and the static\n"
         "                         curve of the settings into a PNG picture\n"
         "  --block N              samples per process call, 1 to 65536 (default 512)\n"
         "  --precision 32|64      sample size handed to the plug-in (default 64)\n"
         "  --bypass               bypass the plug-in (the output equals the input)\n"
         "  --module PATH          the .vst3 bundle to load (default: ~/.vst3, /usr/lib/vst3, "
         "...)\n"
         "  --quiet                no progress bar and no level report\n"
         "  --help                 this text\n"
         "\n"
         "The output format follows the output file's extension (.wav, .flac, .aif/.aiff).\n"
         "The input file is never overwritten.\n";
}

namespace {

bool ParseInt(const char* text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < -2147483647L || v > 2147483647L) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
  Options o;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        error = a + " needs " + what;
        return nullptr;
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--list") {
      o.list = true;
    } else if (a == "--bypass") {
      o.bypass = true;
    } else if (a == "--quiet" || a == "-q") {
      o.quiet = true;
    } else if (a == "--set") {
      const char* v = value("NAME=VALUE");
      if (!v) return std::nullopt;
      if (!std::strchr(v, '=')) {
        error = std::string("--set takes NAME=VALUE, got \"") + v + "\"";
        return std::nullopt;
      }
      o.sets.emplace_back(v);
    } else if (a == "--state-in") {
      const char* v = value("a file");
      if (!v) return std::nullopt;
      o.stateIn = v;
    } else if (a == "--state-out") {
      const char* v = value("a file");
      if (!v) return std::nullopt;
      o.stateOut = v;
    } else if (a == "--report") {
      const char* v = value("a PNG file");
      if (!v) return std::nullopt;
      o.report = v;
    } else if (a == "--module") {
      const char* v = value("a path");
      if (!v) return std::nullopt;
      o.module = v;
    } else if (a == "--block") {
      const char* v = value("a number of samples");
      if (!v) return std::nullopt;
      if (!ParseInt(v, o.block) || o.block < 1 || o.block > 65536) {
        error = std::string("--block must be a whole number from 1 to 65536, got \"") + v + "\"";
        return std::nullopt;
      }
    } else if (a == "--precision") {
      const char* v = value("32 or 64");
      if (!v) return std::nullopt;
      if (!ParseInt(v, o.precision) || (o.precision != 32 && o.precision != 64)) {
        error = std::string("--precision must be 32 or 64, got \"") + v + "\"";
        return std::nullopt;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + a + " (see --help)";
      return std::nullopt;
    } else {
      positional.push_back(a);
    }
  }
  if (o.help) return o;
  if (o.list) {
    if (!positional.empty()) {
      error = "--list takes no files";
      return std::nullopt;
    }
    return o;
  }
  if (positional.size() != 2) {
    error = positional.size() < 2 ? "need an INPUT and an OUTPUT file (see --help)"
                                  : "too many files given (see --help)";
    return std::nullopt;
  }
  o.input = positional[0];
  o.output = positional[1];
  return o;
}
