/*
 * Turns the command line of ortel-process into an Options value and builds the help text from the
 * same constants that the parser checks against. ParseOptions takes arguments from Args one by
 * one, and an option with a value fetches it through Args::Value, which moves past it. File names
 * are gathered on the way and counted only after the loop, so they may stand between options. A
 * mistake leaves as a UsageError, which toolcli::Run reports with exit code 2.
 */
#include "Options.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "tools/common/Presets.h"

namespace {

// Accepts a decimal number only if it fills the whole text: "12x" stops at the x and "" converts
// nothing, so both fail. Leading blanks and a sign pass, as strtol allows them. On failure value
// is left untouched.
bool ParseInt(const char* text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // strtol clamps a number too large for long to the end of its range; where long has 64 bits that
  // lies outside these bounds, so errno needs no check.
  if (end == text || *end != '\0' || v < -2147483647L || v > 2147483647L) return false;
  value = static_cast<int>(v);
  return true;
}

std::string BlockRangeText() {
  return std::to_string(kBlockRange.min) + " to " + std::to_string(kBlockRange.max);
}

// Joins the sizes with the given separator, placed before each one but the first: "|" gives
// "32|64" for the help, " or " gives "32 or 64" for the messages.
std::string PrecisionsText(const char* separator) {
  std::string text;
  for (int p : kPrecisions) text += (text.empty() ? "" : separator) + std::to_string(p);
  return text;
}

// Must stay a named string defined above kOrtelProcessTool, which keeps only a pointer into it.
// Objects in one source file are initialised in order of definition, so the text exists when that
// pointer is taken.
const std::string kHelp =
    "\n"
    "Runs the OrtelStereoCompressor VST3 module on a stereo WAV, FLAC or AIFF file.\n"
    "\n"
    "  --list                 print the plug-in's parameters with ranges, units and defaults\n"
    "  --list-presets         print the factory presets' names and what each is for\n"
    "  --preset NAME          start from a factory preset (after --state-in, before --set)\n"
    "  --set NAME=VALUE       set a parameter by name or index, in its own unit (repeatable),\n"
    "                         e.g. --set \"Threshold ch1=-20\" --set 7=4; switches take on/off\n"
    "  --state-in FILE        start from a saved 140-byte state\n"
    "  --state-out FILE       save the state after processing\n"
    "  --report FILE.png      draw input and output levels, gain reduction and the static\n"
    "                         curve of the settings into a PNG picture\n"
    "  --block N              samples per process call, " +
    BlockRangeText() + " (default " + std::to_string(kBlockRange.fallback) +
    ")\n"
    "  --precision " +
    PrecisionsText("|") + "      sample size handed to the plug-in (default " +
    std::to_string(kDefaultPrecision) +
    ")\n"
    "  --bypass               bypass the plug-in (the output equals the input)\n"
    "  --module PATH          the .vst3 bundle to load (default: beside the tool, ~/.vst3,\n"
    "                         /usr/local/lib/vst3, /usr/lib/vst3" +
    // A distribution build has no build tree to fall back on.
    std::string(ORTEL_BUILD_BUNDLE[0] != '\0'
                    ? ", then, for the tool in its\n"
                      "                         build tree, that tree's bundle"
                    : "") +
    ")\n"
    "  --quiet, -q            no progress bar and no level report\n"
    "  --help, -h             this text\n"
    "  --version              the version\n"
    "\n"
    "The output format follows the output file's extension (.wav, .flac, .aif/.aiff).\n"
    "The input file is never overwritten.\n";

}  // namespace

const toolcli::Tool kOrtelProcessTool = {"ortel-process",
                                         "usage: ortel-process [options] [--] INPUT OUTPUT\n"
                                         "       ortel-process --list\n"
                                         "       ortel-process --list-presets\n",
                                         kHelp.c_str()};

Options ParseOptions(toolcli::Args& args) {
  Options o;
  std::vector<std::string> positional;
  while (args.Next()) {
    // Copied before the branches run, since Args::Value moves Current() on to the option's value.
    const std::string a = args.Current();
    if (args.Is("--list")) {
      o.list = true;
    } else if (args.Is("--list-presets")) {
      o.listPresets = true;
    } else if (args.Is("--preset")) {
      // Stores the spelling from the preset table, not the user's, as the lookup ignores case. An
      // unknown name throws here, before the later arguments are read.
      o.preset = toolcli::PresetNamed(args.Value("a preset's name")).name;
    } else if (args.Is("--bypass")) {
      o.bypass = true;
    } else if (args.Is("--quiet") || args.Is("-q")) {
      o.quiet = true;
    } else if (args.Is("--set")) {
      const char* v = args.Value("NAME=VALUE");
      // Only the presence of '=' is tested, so "=4" gets through; the name and the value are kept
      // unparsed in o.sets.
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
      // ParseInt may already have stored an out-of-range number such as 0 in o.block, but the
      // throw then discards the whole Options.
      if (!ParseInt(v, o.block) || o.block < kBlockRange.min || o.block > kBlockRange.max)
        throw toolcli::UsageError("--block must be a whole number from " + BlockRangeText() +
                                  ", got \"" + v + "\"");
    } else if (args.Is("--precision")) {
      // Named because Value receives a pointer into it and the message below uses it again.
      const std::string choices = PrecisionsText(" or ");
      const char* v = args.Value(choices.c_str());
      if (!ParseInt(v, o.precision) || std::find(std::begin(kPrecisions), std::end(kPrecisions),
                                                 o.precision) == std::end(kPrecisions))
        throw toolcli::UsageError("--precision must be " + choices + ", got \"" + v + "\"");
    } else if (args.IsOption()) {
      // Has to follow all the known names, or it would reject them too. A lone "-" is not an
      // option and goes on to the files.
      args.Unknown();
    } else {
      positional.push_back(a);
    }
  }
  // A listing needs no files, so this comes before the count of two and returns with input and
  // output empty. With both listing options given, the message names --list.
  if (o.list || o.listPresets) {
    if (!positional.empty())
      throw toolcli::UsageError(std::string(o.list ? "--list" : "--list-presets") +
                                " takes no files");
    return o;
  }
  if (positional.size() != 2)
    throw toolcli::UsageError(positional.size() < 2 ? "need an INPUT and an OUTPUT file"
                                                    : "too many files given");
  o.input = positional[0];
  o.output = positional[1];
  return o;
}
