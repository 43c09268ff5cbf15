// jalv, a host someone else wrote, lists the factory presets and applies each: its console
// commands ("presets", "preset URI") on a JACK server of the test's own (the dummy driver, no
// sound card, no real-time scheduling).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/lv2/Lv2Ports.h"
#include "plugin/FactoryPresets.h"

extern char** environ;

namespace {

std::string PresetUri(const FactoryPreset& p) {
  return lv2host::kPluginUri + "#preset-" + p.id;
}

// A JACK server named for this process, for as long as the object lives. JACK runs at most
// eight servers on a machine at once and refuses a ninth at start-up; a server that ends while
// starting is therefore started again, until one answers or a minute has passed.
class JackServer {
public:
  JackServer() : mName("ortel-jalv-test-" + std::to_string(getpid())) {
    for (int tries = 0; !mReady && tries < 1200; ++tries) {
      if (mPid <= 0) Spawn();
      if (mPid <= 0) break;
      if (waitpid(mPid, nullptr, WNOHANG) == mPid) {
        mPid = -1;  // it ended: started again on the next round
      } else {
        // jack_wait's own waiting gives up when it asks while the server is still setting up.
        mReady = Running();
      }
      if (!mReady) usleep(50000);
    }
  }
  ~JackServer() {
    if (mPid > 0) {
      kill(mPid, SIGTERM);
      waitpid(mPid, nullptr, 0);
    }
  }
  bool Ready() const { return mReady; }
  bool Running() const {
    std::string answer;
    if (FILE* p = popen(("jack_wait -c -s '" + mName + "' 2>/dev/null").c_str(), "r")) {
      char buf[64];
      while (size_t n = fread(buf, 1, sizeof buf, p)) answer.append(buf, n);
      pclose(p);
    }
    return answer == "running\n";
  }
  const std::string& Name() const { return mName; }

private:
  void Spawn() {
    std::vector<std::string> args = {"jackd", "--no-realtime", "-d", "dummy",
                                     "-r",    "48000",         "-p", "512"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"JACK_DEFAULT_SERVER=" + mName};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&mPid, "jackd", &quiet, nullptr, argv.data(), envp.data()) != 0) mPid = -1;
    posix_spawn_file_actions_destroy(&quiet);
  }

  std::string mName;
  pid_t mPid = -1;
  bool mReady = false;
};

// Runs jalv on the plug-in with these console commands; its standard output, split at each
// prompt: [0] before the first command, then one answer per command.
std::vector<std::string> Jalv(const JackServer& jack, const std::vector<std::string>& commands) {
  const std::string input =
      ::testing::TempDir() + "ortel-jalv-commands-" + std::to_string(getpid());
  {
    std::ofstream f(input);
    for (const auto& c : commands) f << c << "\n";
  }
  const std::string cmd = "JACK_DEFAULT_SERVER='" + jack.Name() +
                          "' JACK_NO_START_SERVER=1 timeout 120 jalv -n ortel-jalv-test-" +
                          std::to_string(getpid()) + " '" + lv2host::kPluginUri + "' <'" + input +
                          "' 2>/dev/null";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  std::remove(input.c_str());
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = out.find("> ", start)) != std::string::npos; start = at + 2)
    parts.push_back(out.substr(start, at - start));
  parts.push_back(out.substr(start));
  return parts;
}

// "symbol = value" lines.
std::map<std::string, std::string> Controls(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find(" = ");
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 3);
  }
  return values;
}

std::string Printed(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

TEST(Jalv, ListsThePresetsAndAppliesEach) {
#if defined(ORTEL_SANITIZED)
  GTEST_SKIP() << "not in sanitizer builds: jalv cannot load a sanitized module";
#endif
  JackServer jack;
  ASSERT_TRUE(jack.Ready()) << "the JACK dummy server did not start";
  // jalv reads the presets' descriptions when it lists them; then the user's bypass, which no
  // preset may touch, and each preset in turn.
  std::vector<std::string> commands = {"presets", "set enabled 0"};
  for (const FactoryPreset& p : kFactoryPresets) commands.push_back("preset " + PresetUri(p));
  const std::vector<std::string> answers = Jalv(jack, commands);
  ASSERT_EQ(answers.size(), commands.size() + 2) << "jalv's output:\n"
                                                 << [&] {
                                                      std::string all;
                                                      for (const auto& a : answers) all += a;
                                                      return all;
                                                    }();

  // "URI (label)" per preset.
  std::set<std::string> listed, expected;
  std::istringstream lines(answers[1]);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) listed.insert(line);
  for (const FactoryPreset& p : kFactoryPresets)
    expected.insert(PresetUri(p) + " (" + p.name + ")");
  EXPECT_EQ(listed, expected);

  // After each preset jalv prints the controls: the table's values, the bypass still off.
  EXPECT_EQ(Controls(answers[2]), (std::map<std::string, std::string>{{"enabled", Printed(0)}}));
  for (std::size_t k = 0; k < kFactoryPresets.size(); ++k) {
    const FactoryPreset& p = kFactoryPresets[k];
    SCOPED_TRACE(p.name);
    std::map<std::string, std::string> want;
    for (int i = 0; i < ParamCount; ++i)
      want[kParameterTable[static_cast<std::size_t>(i)].symbol] =
          Printed(p.values[static_cast<std::size_t>(i)]);
    want["enabled"] = Printed(0.0);
    EXPECT_EQ(Controls(answers[k + 3]), want);
  }
}

}  // namespace
