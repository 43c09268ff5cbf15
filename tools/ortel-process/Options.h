#pragma once

#include <string>
#include <vector>

#include "tools/common/CommandLine.h"

// The ranges of the numeric options, read by the parser and the help text alike.
struct IntRange {
  int min, max, fallback;
};
constexpr IntRange kBlockRange{1, 65536, 512};  // samples per process call
constexpr int kPrecisions[] = {32, 64};         // the sample sizes VST3 knows, in bits
constexpr int kDefaultPrecision = 64;

// Command line of ortel-process.
struct Options {
  std::string input;
  std::string output;
  std::string module;             // bundle or .so; empty: search the usual places
  std::string preset;             // a factory preset's name, applied before the sets
  std::vector<std::string> sets;  // "Name=value" or "index=value", in order
  std::string stateIn;
  std::string stateOut;
  std::string report;  // PNG picture of levels and gain reduction; empty: none
  int block = kBlockRange.fallback;
  int precision = kDefaultPrecision;
  bool bypass = false;
  bool list = false;
  bool listPresets = false;
  bool quiet = false;
};

extern const toolcli::Tool kOrtelProcessTool;

// Reads the arguments; throws toolcli::UsageError with a one-line message on a mistake.
Options ParseOptions(toolcli::Args& args);
