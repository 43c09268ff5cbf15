#pragma once

#include <stdexcept>
#include <string>

// The command-line conventions every tool here shares: --help and --version print to stdout and
// exit 0, "--" ends the options, and a usage error (an unknown option, a missing value or
// operand) prints the message and the usage lines to stderr and exits with code 2.
namespace toolcli {

struct Tool {
  const char* name;   // as the messages name it
  const char* usage;  // the "usage: ..." lines, each ending in a newline
  const char* help;   // what --help prints after the usage lines
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Walks the arguments in order. --help (or -h) and --version are answered inside Next().
class Args {
public:
  Args(const Tool& tool, int argc, char** argv) : mTool(tool), mArgc(argc), mArgv(argv) {}

  // Moves to the next argument; false when there is none left.
  bool Next();
  const char* Current() const { return mArgv[mIndex]; }
  // An option: starts with '-', is not "-" alone, and no "--" came before it.
  bool IsOption() const;
  bool Is(const char* name) const;
  // The current option's value, the argument after it.
  const char* Value(const char* what);
  [[noreturn]] void Unknown() const;

private:
  const Tool& mTool;
  int mArgc;
  char** mArgv;
  int mIndex = 0;
  bool mOptionsEnded = false;
};

// The one operand of a tool that takes no options of its own, named `what` in the usage errors.
std::string OnlyOperand(Args& args, const std::string& what);

// What Run needs of its own.
struct Finished {
  int code;
};
int ReportUsageError(const Tool& tool, const std::string& message);
int ReportFailure(const Tool& tool, const std::string& message);
// The exit code once standard output is flushed: a write that failed there (a full disk, a closed
// pipe) turns a success into a failure with "name: write error" on stderr.
int FlushStandardOutput(const Tool& tool, int code);

// Runs body(args) with the shared exits: 0 after --help or --version, 2 after a UsageError
// (thrown by Args or by body), 1 after any other exception, each with "name: message" on stderr;
// 1 also when what the tool printed did not reach standard output.
template <class Body>
int Run(const Tool& tool, int argc, char** argv, Body body) {
  int code;
  try {
    Args args(tool, argc, argv);
    code = body(args);
  } catch (const Finished& f) {
    code = f.code;
  } catch (const UsageError& e) {
    code = ReportUsageError(tool, e.what());
  } catch (const std::exception& e) {
    code = ReportFailure(tool, e.what());
  }
  return FlushStandardOutput(tool, code);
}

}  // namespace toolcli
