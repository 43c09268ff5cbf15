#pragma once

#include <optional>
#include <string>
#include <vector>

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
  bool help = false;
  bool quiet = false;
};

// Parses argv; on failure returns nothing and sets error to a one-line message.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
const char* UsageText();
