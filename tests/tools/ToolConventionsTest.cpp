// Every tool keeps the same command-line conventions: --help and --version answer on stdout with
// exit code 0 and write nothing else, an unknown option or a missing operand is a usage error
// with exit code 2, and "--" ends the options.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Result {
  int code;
  std::string out, err;
};

class ToolConventions : public testing::Test {
protected:
  void SetUp() override {
    dir =
        fs::temp_directory_path() / ("ortel-tool-test-" + std::to_string(getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the tool in the test's folder, stdout and stderr apart.
  Result Run(const char* tool, const std::string& args) const {
    const fs::path err = dir / ".stderr";
    const std::string cmd =
        "cd '" + dir.string() + "' && '" + tool + "' " + args + " 2>'" + err.string() + "'";
    Result r{-1, {}, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* e = fopen(err.c_str(), "r")) {
      while (size_t n = fread(buf, 1, sizeof buf, e)) r.err.append(buf, n);
      fclose(e);
    }
    fs::remove(err);
    return r;
  }
  int FilesInFolder() const {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
  }
  fs::path dir;
};

struct ToolCase {
  const char* tool;
  const char* name;
  const char* tooMany;  // operands one more than the tool takes
};

const ToolCase kTools[] = {
    {ORTEL_PROCESS, "ortel-process", "a.wav b.wav c.wav"},
    {MAKE_TEST_SIGNAL, "make-test-signal", "a.wav b.wav"},
    {RENDER_EDITOR, "ortel-render-editor", "a.png b.png"},
    {MAKE_IMAGES, "ortel-make-images", "a b"},
    {GRAPH_DOT, "ortel-graph-dot", "a.dot b.dot"},
};

}  // namespace

TEST_F(ToolConventions, HelpAndVersionAnswerOnStdoutAndWriteNothing) {
  for (const auto& t : kTools) {
    for (const char* help : {"--help", "-h"}) {
      const Result r = Run(t.tool, help);
      EXPECT_EQ(r.code, 0) << t.name << " " << help << "\n" << r.err;
      EXPECT_EQ(r.out.rfind(std::string("usage: ") + t.name, 0), 0u) << t.name << "\n" << r.out;
      EXPECT_NE(r.out.find("--version"), std::string::npos) << t.name;
      EXPECT_EQ(r.err, "") << t.name;
    }
    const Result v = Run(t.tool, "--version");
    EXPECT_EQ(v.code, 0) << t.name << "\n" << v.err;
    EXPECT_EQ(v.out, std::string(t.name) + " (OrtelStereoCompressor) " ORTEL_VERSION "\n");
    EXPECT_EQ(FilesInFolder(), 0) << t.name;
  }
}

// An answer that never reached standard output is no success.
TEST_F(ToolConventions, AFailedWriteToStandardOutputFailsTheRun) {
  // A private copy of /dev/full; making it needs root, as the build machines run the tools.
  if (mknod((dir / "full").c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
    GTEST_SKIP() << "cannot make device nodes here";
  for (const auto& t : kTools)
    for (const char* args : {"--help >full", "--version >full"}) {
      const Result r = Run(t.tool, args);
      EXPECT_EQ(r.code, 1) << t.name << " " << args;
      EXPECT_EQ(r.err, std::string(t.name) + ": write error: No space left on device\n")
          << t.name << " " << args;
    }
  // What make-test-signal says of the file it wrote.
  const Result r = Run(MAKE_TEST_SIGNAL, "out.wav >full");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "make-test-signal: write error: No space left on device\n");
}

TEST_F(ToolConventions, UsageErrorsExitWithTwoAndWriteNothing) {
  for (const auto& t : kTools) {
    const struct {
      std::string args;
      const char* says;
    } cases[] = {
        {"--frobnicate out.x", "unknown option --frobnicate"},
        {"-z out.x", "unknown option -z"},
        {"", ""},
        {t.tooMany, ""},
    };
    for (const auto& c : cases) {
      const Result r = Run(t.tool, c.args);
      EXPECT_EQ(r.code, 2) << t.name << " " << c.args << "\n" << r.err;
      EXPECT_EQ(r.err.rfind(std::string(t.name) + ": " + c.says, 0), 0u)
          << t.name << " " << c.args << "\n"
          << r.err;
      EXPECT_NE(r.err.find(std::string("usage: ") + t.name), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "") << t.name << " " << c.args;
      EXPECT_EQ(FilesInFolder(), 0) << t.name << " " << c.args;
    }
  }
}

TEST_F(ToolConventions, DoubleDashEndsTheOptions) {
  Result r = Run(MAKE_TEST_SIGNAL, "-- --help");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(dir / "--help"));
  r = Run(RENDER_EDITOR, "-- -x.png");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(dir / "-x.png"));
  // A second "--" is an operand like any other.
  r = Run(MAKE_TEST_SIGNAL, "-- --");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(dir / "--"));
}

// A saved state is read only when it is one: exactly as long as the plug-in writes it.
TEST_F(ToolConventions, RenderEditorReadsOnlyWholeStates) {
  for (const size_t size : {0, 10, 139, 141, 146, 100000}) {
    std::ofstream(dir / "s.state", std::ios::binary) << std::string(size, '\x01');
    const Result r = Run(RENDER_EDITOR, "--state s.state out.png");
    EXPECT_EQ(r.code, 2) << size << "\n" << r.err;
    EXPECT_EQ(r.err.rfind("ortel-render-editor: s.state ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("; a saved state has 140"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.png")) << size;
  }
  // A state of the right size, but with a value that is not a number.
  std::string nan(140, '\0');
  const double value = std::nan("");
  std::memcpy(&nan[8 * 7], &value, sizeof value);
  std::ofstream(dir / "s.state", std::ios::binary) << nan;
  Result r = Run(RENDER_EDITOR, "--state s.state out.png");
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find("s.state: slot 7 (Ratio ch1) holds NaN"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "out.png"));

  std::ofstream(dir / "s.state", std::ios::binary) << std::string(140, '\0');
  r = Run(RENDER_EDITOR, "--state s.state out.png");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "out.png"));
}

// A preset is the same values wherever it is applied: the editor shows as ortel-process sets.
TEST_F(ToolConventions, RenderEditorShowsAPresetAsOrtelProcessSetsIt) {
  ASSERT_EQ(Run(MAKE_TEST_SIGNAL, "in.wav").code, 0);
  Result r = Run(ORTEL_PROCESS, "-q --preset 'peak catcher' in.wav out.wav --state-out p.state");
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(Run(RENDER_EDITOR, "--state p.state state.png").code, 0);
  ASSERT_EQ(Run(RENDER_EDITOR, "--preset 'Peak catcher' preset.png").code, 0);
  ASSERT_EQ(Run(RENDER_EDITOR, "plain.png").code, 0);
  const auto bytes = [this](const char* name) {
    std::ifstream f(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(bytes("preset.png"), bytes("state.png"));
  EXPECT_NE(bytes("preset.png"), bytes("plain.png"));

  r = Run(RENDER_EDITOR, "--preset Loud out.png");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(
      r.err.rfind("ortel-render-editor: unknown preset \"Loud\"; the presets are \"Default\", ", 0),
      0u)
      << r.err;
  EXPECT_FALSE(fs::exists(dir / "out.png"));
}
