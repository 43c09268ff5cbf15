#include "tools/common/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#ifndef ORTEL_VERSION
#error "ORTEL_VERSION must name the project's version"
#endif

namespace toolcli {

bool Args::Next() {
  while (++mIndex < mArgc) {
    if (!mOptionsEnded && std::strcmp(Current(), "--") == 0) {
      mOptionsEnded = true;
      continue;
    }
    if (Is("--help") || Is("-h")) {
      std::fputs(mTool.usage, stdout);
      std::fputs(mTool.help, stdout);
      throw Finished{0};
    }
    if (Is("--version")) {
      std::printf("%s (OrtelStereoCompressor) %s\n", mTool.name, ORTEL_VERSION);
      throw Finished{0};
    }
    return true;
  }
  return false;
}

bool Args::IsOption() const {
  const char* a = Current();
  return !mOptionsEnded && a[0] == '-' && a[1] != '\0';
}

bool Args::Is(const char* name) const {
  return IsOption() && std::strcmp(Current(), name) == 0;
}

const char* Args::Value(const char* what) {
  const std::string option = Current();
  if (mIndex + 1 >= mArgc) throw UsageError(option + " needs " + what);
  return mArgv[++mIndex];
}

void Args::Unknown() const {
  throw UsageError(std::string("unknown option ") + Current());
}

std::string OnlyOperand(Args& args, const std::string& what) {
  std::vector<std::string> operands;
  while (args.Next()) {
    if (args.IsOption()) args.Unknown();
    operands.emplace_back(args.Current());
  }
  if (operands.size() != 1)
    throw UsageError(operands.empty() ? "no " + what + " given" : "one " + what + " only");
  return operands[0];
}

int ReportUsageError(const Tool& tool, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n%s(see %s --help)\n", tool.name, message.c_str(), tool.usage,
               tool.name);
  return 2;
}

int ReportFailure(const Tool& tool, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", tool.name, message.c_str());
  return 1;
}

int FlushStandardOutput(const Tool& tool, int code) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (flushed && !std::ferror(stdout)) return code;
  // An earlier failed write leaves only the flag, not its reason.
  std::fprintf(stderr, "%s: write error%s%s\n", tool.name, error != 0 ? ": " : "",
               error != 0 ? std::strerror(error) : "");
  return code == 0 ? 1 : code;
}

}  // namespace toolcli
