#pragma once

#include <string>
#include <vector>

#include "tools/common/CommandLine.h"

// Command line of ortel-process.
struct Options {
  std::string input;
  std::string output;
  std::string module;             // bundle or .so; empty: search the usual places
  std::vector<std::string> sets;  // "Name=value" or "index=value", in order
  std::string stateIn;
  std::string stateOut;
  std::string report;  // PNG picture of levels and gain reduction; empty: none
  int block = 512;
  int precision = 64;
  bool bypass = false;
  bool list = false;
  bool quiet = false;
};

extern const toolcli::Tool kOrtelProcessTool;

// Reads the arguments; throws toolcli::UsageError with a one-line message on a mistake.
Options ParseOptions(toolcli::Args& args);
