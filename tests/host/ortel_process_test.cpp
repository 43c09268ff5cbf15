// ortel-process run as a user runs it: its error paths and what it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Result {
  int code;
  std::string output;  // stdout and stderr together
};

Result Shell(const std::string& cmd) {
  Result r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

Result Tool(const std::string& args) {
  return Shell(std::string("'") + ORTEL_PROCESS + "' --module '" + ORTEL_BUNDLE_DIR + "' " + args +
               " 2>&1");
}

// The signals the tool answers by removing its temporary files.
constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The tool started on its own; its stdout and stderr together come through a pipe, which a
// file-size limit does not apply to.
struct Child {
  pid_t pid;
  int output;
};

// Starts the tool with the signals as a fresh shell leaves them (whatever this test was started
// with), no core files, and optionally a file-size limit (bytes) and variables added to the
// environment.
Child Spawn(const std::vector<std::string>& args, rlim_t fileSizeLimit = 0,
            const std::vector<std::string>& environment = {}) {
  std::vector<std::string> all = {ORTEL_PROCESS, "--module", ORTEL_BUNDLE_DIR};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {-1, -1};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    close(pipeFds[1]);
    for (int s : kFatalSignals) signal(s, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (fileSizeLimit > 0) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    for (auto& e : env) putenv(e.data());
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  return {pid, pipeFds[0]};
}

// True once the child has ended, without collecting it.
bool HasEnded(const Child& child) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == child.pid;
}

struct Ended {
  int status;
  std::string output;
};

// Reads what the child says until it ends.
Ended Wait(const Child& child) {
  Ended e{0, {}};
  char buf[4096];
  ssize_t n;
  while ((n = read(child.output, buf, sizeof buf)) != 0)
    if (n > 0)
      e.output.append(buf, static_cast<size_t>(n));
    else if (errno != EINTR)
      break;
  close(child.output);
  waitpid(child.pid, &e.status, 0);
  return e;
}

std::vector<float> Frames(int channels, int frames) {
  std::vector<float> v(static_cast<size_t>(channels * frames));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      v[static_cast<size_t>(i * channels + c)] = static_cast<float>(
          (0.3 + 0.6 * std::fabs(std::sin(i * 0.0004))) * std::sin(i * (0.03 + 0.01 * c)));
  return v;
}

void WriteAudio(const fs::path& path, int channels, int frames,
                int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = 48000;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  const auto data = Frames(channels, frames);
  sf_writef_float(f, data.data(), frames);
  sf_close(f);
}

// A float WAV of these interleaved stereo samples.
void WriteSamples(const fs::path& path, const std::vector<float>& samples) {
  SF_INFO info{};
  info.channels = 2;
  info.samplerate = 48000;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
  sf_close(f);
}

// Read to the end: a streamed FLAC file does not say its length.
std::vector<float> ReadAudio(const fs::path& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<float> v, block(static_cast<size_t>(4096 * info.channels));
  while (const sf_count_t n = sf_readf_float(f, block.data(), 4096))
    v.insert(v.end(), block.begin(), block.begin() + n * info.channels);
  sf_close(f);
  return v;
}

std::vector<char> Bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class OrtelProcess : public testing::Test {
protected:
  void SetUp() override {
    dir =
        fs::temp_directory_path() / ("ortel-process-test-" + std::to_string(getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    stereo = dir / "in.wav";
    WriteAudio(stereo, 2, 24000);
  }
  void TearDown() override { fs::remove_all(dir); }
  // A file of this test's folder, quoted for the shell.
  std::string P(const char* name) const {
    std::string quoted(1, '\'');
    quoted += (dir / name).string();
    quoted += '\'';
    return quoted;
  }
  fs::path dir, stereo;
};

}  // namespace

TEST_F(OrtelProcess, RefusesWithAClearMessageAndNonZeroExit) {
  WriteAudio(dir / "mono.wav", 1, 1000);
  WriteAudio(dir / "six.wav", 6, 1000);
  std::ofstream(dir / "junk.wav") << "this is not audio";
  std::ofstream(dir / "short.state") << "0123456789";
  std::ofstream(dir / "empty.state").flush();
  std::ofstream(dir / "long.state") << std::string(146, 'x');
  std::ofstream(dir / "huge.state") << std::string(70000, 'x');
  const struct {
    std::string args;
    int code;
    const char* says;
  } cases[] = {
      {P("missing.wav") + " " + P("out.wav"), 1, "no such file"},
      {P(".") + " " + P("out.wav"), 1, "/.: Is a directory"},
      {P("junk.wav") + " " + P("out.wav"), 1, "cannot read"},
      {P("in.wav") + " " + P("out.wav") + " --set 'Loudness=3'", 2,
       "unknown parameter \"Loudness\""},
      {P("in.wav") + " " + P("out.wav") + " --set 17=3", 2, "unknown parameter"},
      {P("in.wav") + " " + P("out.wav") + " --set 'Threshold ch1=5'", 2,
       "out of range: -40 to 0 dB"},
      {P("in.wav") + " " + P("out.wav") + " --set 'Attack ch1=0.5'", 2,
       "out of range: 1 to 100 ms"},
      {P("in.wav") + " " + P("out.wav") + " --set 'Ratio ch1=loud'", 2, "not a number"},
      {P("in.wav") + " " + P("out.wav") + " --set 'Link channels=maybe'", 2, "give on or off"},
      {P("mono.wav") + " " + P("out.wav"), 2,
       "has 1 channel; ortel-process supports stereo (2-channel) files only"},
      {P("six.wav") + " " + P("out.wav"), 2, "has 6 channels"},
      {P("in.wav") + " " + P("in.wav"), 2, "never overwrites its input"},
      {P("in.wav") + " '" + (dir / "." / "in.wav").string() + "'", 2, "never overwrites its input"},
      {P("in.wav") + " " + P("out.mp3"), 2, "use .wav, .flac or .aiff"},
      {P("in.wav") + " " + P("out.wav") + " --state-in " + P("short.state"), 2,
       "holds 10 bytes; a saved state has 140"},
      {P("in.wav") + " " + P("out.wav") + " --state-in " + P("empty.state"), 2,
       "empty.state is empty; a saved state has 140"},
      {P("in.wav") + " " + P("out.wav") + " --state-in " + P("long.state"), 2,
       "holds 146 bytes; a saved state has 140"},
      {P("in.wav") + " " + P("out.wav") + " --state-in " + P("huge.state"), 2,
       "holds more than 65536 bytes; a saved state has 140"},
      {P("in.wav") + " " + P("out.wav") + " --state-in " + P("."), 1, "Is a directory"},
      {P("in.wav") + " " + P("out.wav") + " --state-in " + P("none.state"), 1, "no such file"},
      {P("in.wav") + " " + P("out.wav") + " --block 0", 2, "--block must be"},
      {P("in.wav") + " " + P("out.wav") + " --precision 48", 2, "--precision must be 32 or 64"},
      {P("in.wav"), 2, "need an INPUT and an OUTPUT"},
      {P("in.wav") + " " + P("out.wav") + " --frobnicate", 2, "unknown option"},
  };
  const auto before = Bytes(stereo);
  for (const auto& c : cases) {
    const auto r = Tool(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    // A usage error, found by the parser or later, ends with the usage lines; a failure does not.
    EXPECT_EQ(r.output.find("usage: ortel-process") != std::string::npos, c.code == 2)
        << c.args << "\n"
        << r.output;
    EXPECT_FALSE(fs::exists(dir / "out.wav")) << c.args;
  }
  EXPECT_EQ(Bytes(stereo), before);
}

// A state of the right size with a value that is not finite is refused before anything is
// written, and the message says which value it is.
TEST_F(OrtelProcess, AStateWithAValueThatIsNotFiniteIsRefusedNamingTheSlot) {
  const struct {
    int slot;
    double value;
    const char* says;
  } cases[] = {{6, std::nan(""), "slot 6 (Threshold ch1) holds NaN"},
               {16, HUGE_VAL, "slot 16 (Dry/Wet) holds +infinity"},
               {0, -HUGE_VAL, "slot 0 (Middle/Side processing) holds -infinity"}};
  for (const auto& c : cases) {
    std::string bytes(140, '\0');
    std::memcpy(&bytes[static_cast<size_t>(c.slot) * 8], &c.value, sizeof c.value);
    std::ofstream(dir / "bad.state", std::ios::binary) << bytes;
    const auto r = Tool(P("in.wav") + " " + P("out.wav") + " --state-in " + P("bad.state"));
    EXPECT_EQ(r.code, 2) << c.says << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir / "out.wav")) << c.says;
  }
}

TEST_F(OrtelProcess, ListsTheSeventeenParameters) {
  const auto r = Tool("--list");
  ASSERT_EQ(r.code, 0) << r.output;
  for (const char* name :
       {"Middle/Side processing", "Attack ch1", "Threshold ch1", "Makeup Gain ch2", "Dry/Wet"})
    EXPECT_NE(r.output.find(name), std::string::npos) << name;
  EXPECT_NE(r.output.find("-40 to 0"), std::string::npos);
  EXPECT_EQ(r.output.find("Bypass"), std::string::npos);
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 18);
}

TEST_F(OrtelProcess, ListsThePresetsWithoutAModule) {
  const auto r =
      Shell(std::string("'") + ORTEL_PROCESS + "' --module /nonexistent --list-presets 2>&1");
  ASSERT_EQ(r.code, 0) << r.output;
  for (const char* line : {"Default ", "Vocal leveller ", "Parallel drums ", "Side leveller "})
    EXPECT_NE(("\n" + r.output).find(std::string("\n") + line), std::string::npos)
        << line << r.output;
  EXPECT_NE(r.output.find("New York compression"), std::string::npos);
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 11);
}

// Little-endian doubles of a saved state.
std::vector<double> StateValues(const fs::path& path) {
  const std::vector<char> bytes = Bytes(path);
  std::vector<double> values(bytes.size() / 8);
  std::memcpy(values.data(), bytes.data(), values.size() * 8);
  return values;
}

TEST_F(OrtelProcess, PresetIsAppliedAfterTheStateAndBeforeTheSettings) {
  // A state with every value off its default, and bypass on.
  auto r = Tool(P("in.wav") + " " + P("a.wav") +
                " --set 'Threshold ch1=-30' --set 'Attack ch2=50' --bypass --state-out " +
                P("start.state"));
  ASSERT_EQ(r.code, 0) << r.output;
  r = Tool(P("in.wav") + " " + P("out.wav") + " --state-in " + P("start.state") +
           " --preset 'Bass tamer' --set 'Ratio ch1=9' --state-out " + P("end.state"));
  ASSERT_EQ(r.code, 0) << r.output;
  const std::vector<double> expected = {0, 1,  1,  1,   15, 80,   -20, 9, -1.5,
                                        3, 15, 80, -20, 5,  -1.5, 3,   1};
  const std::vector<double> values = StateValues(dir / "end.state");
  ASSERT_EQ(values.size(), 17u);  // 140 bytes: the bypass word is left over
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(values[i], expected[i], i == 7 ? 1e-9 : 0.0) << "parameter " << i;
  // The state's bypass stays: the output is the input.
  EXPECT_EQ(ReadAudio(dir / "out.wav"), ReadAudio(stereo));

  // Without the state the preset compresses.
  r = Tool(P("in.wav") + " " + P("preset.wav") + " --preset 'bass tamer'");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(ReadAudio(dir / "preset.wav"), ReadAudio(stereo));
}

TEST_F(OrtelProcess, UnknownPresetIsAUsageErrorNamingEveryPreset) {
  const auto r = Tool(P("in.wav") + " " + P("out.wav") + " --preset 'Vocal'");
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("unknown preset \"Vocal\"; the presets are \"Default\", \"Vocal "
                          "leveller\""),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("\"Centre leveller\""), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("usage: ortel-process"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(dir / "out.wav"));
}

TEST_F(OrtelProcess, BypassWritesTheInputUnchangedInEitherPrecision) {
  for (const char* precision : {"32", "64"}) {
    const auto r = Tool(P("in.wav") + " " + P("out.wav") + " --bypass --precision " + precision);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(ReadAudio(dir / "out.wav"), ReadAudio(stereo)) << precision;
    EXPECT_NE(r.output.find("input:  peak"), std::string::npos);
    EXPECT_NE(r.output.find("change: peak +0.00 dB"), std::string::npos) << r.output;
  }
}

TEST_F(OrtelProcess, SettingsCompressAndTheSavedStateReproducesThem) {
  const auto set = Tool(P("in.wav") + " " + P("set.flac") +
                        " --set 'Threshold ch1=-20' --set 'threshold ch2=-20'" +
                        " --set 7=8 --set 13=8 --block 100 --state-out " + P("s.state"));
  ASSERT_EQ(set.code, 0) << set.output;
  EXPECT_EQ(fs::file_size(dir / "s.state"), 140u);
  const auto plain = Tool(P("in.wav") + " " + P("plain.flac"));
  ASSERT_EQ(plain.code, 0) << plain.output;
  EXPECT_NE(ReadAudio(dir / "set.flac"), ReadAudio(dir / "plain.flac"));
  // The state alone gives the same sound, whatever the block size.
  const auto again =
      Tool(P("in.wav") + " " + P("again.flac") + " --state-in " + P("s.state") + " --block 333");
  ASSERT_EQ(again.code, 0) << again.output;
  EXPECT_EQ(ReadAudio(dir / "again.flac"), ReadAudio(dir / "set.flac"));
  // FLAC holds integers: the tool fell back to 24-bit for the float input.
  SF_INFO info{};
  SNDFILE* f = sf_open((dir / "set.flac").c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  sf_close(f);
  EXPECT_EQ(info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
}

TEST_F(OrtelProcess, AiffInAndOut) {
  WriteAudio(dir / "in.aiff", 2, 5000, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
  const auto r = Tool(P("in.aiff") + " " + P("out.aif") + " --set 'Dry/Wet=0.5'");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(ReadAudio(dir / "out.aif").size(), 10000u);
}

// Devices and FIFOs are written in place and never renamed over; links are followed. Only private
// nodes in the test's folder are used: a test must never touch the machine's own devices.
TEST_F(OrtelProcess, DevicesAndFifosAreWrittenInPlaceAndLinksAreFollowed) {
  fs::create_directories(dir / "real");
  std::ofstream(dir / "real" / "target.wav") << "old";
  fs::create_symlink("real/target.wav", dir / "link.wav");
  fs::create_symlink("real/s.state", dir / "link.state");  // its target does not exist yet
  auto r = Tool(P("in.wav") + " " + P("link.wav") + " --state-out " + P("link.state"));
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.state"));
  EXPECT_EQ(ReadAudio(dir / "real" / "target.wav").size(), 48000u);
  EXPECT_EQ(fs::file_size(dir / "real" / "s.state"), 140u);
  EXPECT_EQ(Names(dir / "real"), (std::vector<std::string>{"s.state", "target.wav"}));

  ASSERT_EQ(mkfifo((dir / "state.fifo").c_str(), 0600), 0);
  std::vector<char> fromFifo;
  std::thread reader([&] { fromFifo = Bytes(dir / "state.fifo"); });
  r = Tool(P("in.wav") + " " + P("out.wav") + " --state-out " + P("state.fifo"));
  reader.join();
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(fromFifo.size(), 140u);
  EXPECT_TRUE(fs::is_fifo(dir / "state.fifo"));

  // Private copies of /dev/null and /dev/full; making them needs root, as the build machines
  // run the tool.
  if (mknod((dir / "null.wav").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0 ||
      mknod((dir / "full.wav").c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0 ||
      mknod((dir / "full.state").c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
    GTEST_SKIP() << "cannot make device nodes here";
  r = Tool(P("in.wav") + " " + P("null.wav"));
  EXPECT_EQ(r.code, 0) << r.output;
  for (const auto& [args, file] :
       {std::pair{P("in.wav") + " " + P("full.wav"), "full.wav"},
        std::pair{P("in.wav") + " " + P("out.wav") + " --state-out " + P("full.state"),
                  "full.state"}}) {
    r = Tool(args);
    EXPECT_EQ(r.code, 1) << args << "\n" << r.output;
    EXPECT_NE(r.output.find("No space left on device"), std::string::npos) << r.output;
  }
  for (const char* node : {"null.wav", "full.wav", "full.state"})
    EXPECT_TRUE(fs::is_character_file(dir / node)) << node;
}

// An output that cannot be written (here: past a file-size limit, as on a full disk) fails the run
// with the system's reason and leaves the old files as they were, whichever output it is.
TEST_F(OrtelProcess, AnOutputPastTheFileSizeLimitFailsAndKeepsTheOldFiles) {
  WriteAudio(dir / "tiny.wav", 2, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);     // 116 bytes out
  WriteAudio(dir / "long.wav", 2, 1000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);  // 4044 bytes out
  const std::vector<char> oldState(140, '\x5a');
  const struct {
    const char* input;
    rlim_t limit;
    const char* failing;
  } cases[] = {
      {"tiny.wav", 139, "s.state"},
      {"long.wav", 1000, "out.wav"},
  };
  for (const auto& c : cases) {
    std::ofstream(dir / "s.state", std::ios::binary).write(oldState.data(), 140);
    std::ofstream(dir / "out.wav") << "old";
    const auto before = Names(dir);
    const auto e = Wait(Spawn({(dir / c.input).string(), (dir / "out.wav").string(), "--state-out",
                               (dir / "s.state").string()},
                              c.limit));
    ASSERT_TRUE(WIFEXITED(e.status)) << c.failing << "\n" << e.output;
    EXPECT_EQ(WEXITSTATUS(e.status), 1) << e.output;
    EXPECT_NE(e.output.find("cannot write " + (dir / c.failing).string() + ": File too large"),
              std::string::npos)
        << e.output;
    EXPECT_EQ(Bytes(dir / "s.state"), oldState) << c.failing;
    EXPECT_EQ(fs::file_size(dir / "out.wav"), 3u) << c.failing;
    EXPECT_EQ(Names(dir), before) << c.failing;
  }
}

// The temporary names fit wherever the final names fit: 255 bytes is the longest file name.
TEST_F(OrtelProcess, OutputNamesOfTheLongestLengthAreWritten) {
  const std::string audio = std::string(251, 'a') + ".wav", state = std::string(255, 's');
  const auto r = Tool(P("in.wav") + " '" + (dir / audio).string() + "' --state-out '" +
                      (dir / state).string() + "'");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(ReadAudio(dir / audio).size(), 48000u);
  EXPECT_EQ(fs::file_size(dir / state), 140u);
  EXPECT_EQ(Names(dir).size(), 3u);
}

// Interrupted while it waits for more input (a FIFO the test holds open), the tool removes its
// temporary output and dies of the signal.
TEST_F(OrtelProcess, AnInterruptedRunRemovesItsTemporaryFile) {
  const auto wav = Bytes(stereo);
  for (const int sig : kFatalSignals) {
    const fs::path fifo = dir / "in.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Read and write ends both held here, so opening never blocks; the header and a part of the
    // frames fit the pipe.
    const int fd = open(fifo.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, wav.data(), 20000), 20000);
    const auto before = Names(dir);
    const Child child = Spawn({fifo.string(), (dir / "out.wav").string()});
    // However slowly the tool starts, it either creates its temporary output or ends.
    bool started = false;
    while (!started && !HasEnded(child)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      started = Names(dir).size() > before.size();
    }
    if (started) kill(child.pid, sig);
    const auto e = Wait(child);
    close(fd);
    EXPECT_TRUE(started) << sig << "\n" << e.output;
    EXPECT_TRUE(WIFSIGNALED(e.status) && WTERMSIG(e.status) == sig) << sig << "\n" << e.output;
    EXPECT_EQ(Names(dir), before) << sig;
    fs::remove(fifo);
  }
}

// A signal that lands just after the first temporary file is created (raised there by a preloaded
// library) finds that file in the handler's list.
TEST_F(OrtelProcess, ASignalRightAfterTheFirstTemporaryFileRemovesIt) {
  const auto before = Names(dir);
  for (const int sig : kFatalSignals) {
    const auto e = Wait(Spawn({stereo.string(), (dir / "out.wav").string()}, 0,
                              {std::string("LD_PRELOAD=") + SIGNAL_AFTER_CREATE,
                               "ORTEL_TEST_RAISE_AFTER_CREATE=" + std::to_string(sig),
                               // the sanitizer runtimes need not come first in the preload list
                               "ASAN_OPTIONS=verify_asan_link_order=0"}));
    EXPECT_TRUE(WIFSIGNALED(e.status) && WTERMSIG(e.status) == sig) << sig << "\n" << e.output;
    EXPECT_EQ(Names(dir), before) << sig;
  }
}

// Without --module: beside the installed tool (lib/vst3, then the release archive's
// plugins/vst3), then ~/.vst3, then the system folders; the build tree's own bundle only for the
// tool in that build tree.
TEST_F(OrtelProcess, TheModuleIsSearchedInTheReadmesOrder) {
  const fs::path prefix = dir / "prefix", home = dir / "home";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "lib" / "vst3");
  fs::create_directories(home / ".vst3");
  fs::copy_file(ORTEL_PROCESS, prefix / "bin" / "ortel-process");
  const fs::path beside = prefix / "lib" / "vst3" / "OrtelStereoCompressor.vst3";
  const fs::path user = home / ".vst3" / "OrtelStereoCompressor.vst3";
  auto run = [&](const fs::path& tool) {
    return Shell("HOME='" + home.string() + "' '" + tool.string() + "' " + P("in.wav") + " " +
                 P("out.wav") + " 2>&1");
  };
  const fs::path installed = prefix / "bin" / "ortel-process";

  fs::create_directory_symlink(ORTEL_BUNDLE_DIR, user);
  auto r = run(installed);
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("module: " + user.string() + "\n"), std::string::npos) << r.output;

  // The archive's own layout, run where it was unpacked: bin/ beside plugins/vst3/.
  fs::create_directories(prefix / "plugins" / "vst3");
  const fs::path archive = prefix / "plugins" / "vst3" / "OrtelStereoCompressor.vst3";
  fs::create_directory_symlink(ORTEL_BUNDLE_DIR, archive);
  r = run(installed);
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("module: " + archive.string() + "\n"), std::string::npos) << r.output;

  fs::create_directory_symlink(ORTEL_BUNDLE_DIR, beside);
  r = run(installed);
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("module: " + beside.string() + "\n"), std::string::npos) << r.output;

  fs::remove(beside);
  fs::remove(archive);
  fs::remove(user);
  const bool systemBundle = fs::exists("/usr/local/lib/vst3/OrtelStereoCompressor.vst3") ||
                            fs::exists("/usr/lib/vst3/OrtelStereoCompressor.vst3");
  r = run(installed);
  EXPECT_EQ(r.output.find(ORTEL_BUNDLE_DIR), std::string::npos) << r.output;
  if (!systemBundle) {
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("cannot find OrtelStereoCompressor.vst3"), std::string::npos)
        << r.output;
    r = run(ORTEL_PROCESS);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find(std::string("module: ") + ORTEL_BUNDLE_DIR + "\n"), std::string::npos)
        << r.output;
  }
}

// A file far below the threshold comes out as it went in from its very first sample: the
// compressor starts at rest instead of fading the start in.
TEST_F(OrtelProcess, QuietFileIsNotFadedIn) {
  SF_INFO info{};
  info.channels = 2;
  info.samplerate = 48000;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  {
    SNDFILE* f = sf_open((dir / "quiet.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<float> v(2 * 4800);
    for (int i = 0; i < 4800; ++i)
      for (int c = 0; c < 2; ++c)
        v[static_cast<size_t>(2 * i + c)] =
            static_cast<float>(0.1 * std::sin(2 * M_PI * 1000.0 * i / 48000.0 + c));
    sf_writef_float(f, v.data(), 4800);
    sf_close(f);
  }
  const auto r = Tool(P("quiet.wav") + " " + P("out.wav") + " --set 'Release ch1=100'" +
                      " --set 'Release ch2=100'");
  ASSERT_EQ(r.code, 0) << r.output;
  const auto in = ReadAudio(dir / "quiet.wav");
  const auto out = ReadAudio(dir / "out.wav");
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i)
    ASSERT_NEAR(out[i], in[i], 1e-6 * std::fabs(in[i]) + 1e-9) << "sample " << i;
}

// --report: a PNG of the agreed size in either precision, its twin agreeing with the module, and
// never over one of the run's audio files.
TEST_F(OrtelProcess, ReportDrawsAPictureFromATwinThatAgreesWithTheModule) {
  for (const char* precision : {"32", "64"}) {
    const auto r = Tool(P("in.wav") + " " + P("out.wav") + " --set 'Threshold ch1=-20' --report " +
                        P("report.png") + " --block 300 --precision " + precision);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find("differs"), std::string::npos) << r.output;
    const std::vector<char> png = Bytes(dir / "report.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(std::string(png.data() + 1, 3), "PNG");
    const auto be32 = [&](size_t at) {
      return (static_cast<uint8_t>(png[at]) << 24) | (static_cast<uint8_t>(png[at + 1]) << 16) |
             (static_cast<uint8_t>(png[at + 2]) << 8) | static_cast<uint8_t>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 1000);
    EXPECT_EQ(be32(20), 940);
    fs::remove(dir / "report.png");
  }
  const auto same = Tool(P("in.wav") + " " + P("out.wav") + " --report " + P("in.wav"));
  EXPECT_EQ(same.code, 2);
  EXPECT_NE(same.output.find("--report"), std::string::npos) << same.output;
}

// A report that cannot be written fails the run before anything is processed, naming the path and
// the system's reason, and every old output stays as it was.
TEST_F(OrtelProcess, AReportThatCannotBeWrittenFailsBeforeAnyOutputIsReplaced) {
  std::ofstream(dir / "a-file") << "not a folder";
  fs::create_directory(dir / "a-folder.png");
  const struct {
    fs::path report;
    const char* reason;
  } cases[] = {
      {dir / "missing" / "report.png", "No such file or directory"},
      {dir / "a-file" / "report.png", "Not a directory"},
      {dir / "a-folder.png", "Is a directory"},
  };
  const std::vector<char> oldState(140, '\x5a');
  for (const auto& c : cases) {
    std::ofstream(dir / "s.state", std::ios::binary).write(oldState.data(), 140);
    std::ofstream(dir / "out.wav") << "old";
    const auto before = Names(dir);
    const auto r = Tool(P("in.wav") + " " + P("out.wav") + " --state-out " + P("s.state") +
                        " --report '" + c.report.string() + "'");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("cannot write " + c.report.string() + ": " + c.reason),
              std::string::npos)
        << r.output;
    EXPECT_EQ(Bytes(dir / "s.state"), oldState) << c.report;
    EXPECT_EQ(fs::file_size(dir / "out.wav"), 3u) << c.report;
    EXPECT_EQ(Names(dir), before) << c.report;
  }
}

// No output may be an input or another output, however the two are named: links (also ones to a
// file not made yet), hard links and "." are seen through.
TEST_F(OrtelProcess, RefusesAnOutputThatIsAnInputOrAnotherOutput) {
  const std::vector<char> state(140, '\0');
  std::ofstream(dir / "s.state", std::ios::binary).write(state.data(), 140);
  fs::create_directory(dir / "real");
  fs::create_symlink("in.wav", dir / "in-link.wav");
  fs::create_hard_link(stereo, dir / "in-hard.wav");
  fs::create_symlink("s.state", dir / "state-link");
  fs::create_symlink("real/x", dir / "x-link1");  // both lead to a file not made yet
  fs::create_symlink("real/x", dir / "x-link2");
  const std::string run = P("in.wav") + " " + P("out.wav");
  const struct {
    std::string args;
    const char* says;
  } cases[] = {
      {P("in.wav") + " " + P("in-link.wav"), "the output"},
      {P("in.wav") + " " + P("in-hard.wav"), "the output"},
      {run + " --state-out " + P("in-link.wav"), "--state-out"},
      {run + " --report " + P("in.wav"), "--report"},
      {run + " --state-in " + P("s.state") + " --state-out " + P("state-link"), "--state-out"},
      {run + " --state-in " + P("state-link") + " --report " + P("s.state"), "--report"},
      {run + " --state-out " + P("out.wav"), "--state-out"},
      {run + " --report " + P("out.wav"), "--report"},
      {run + " --state-out " + P("x.png") + " --report " + P("x.png"), "--report"},
      {run + " --state-out " + P("x-link1") + " --report " + P("x-link2"), "--report"},
      {run + " --state-out " + P("x-link1") + " --report " + P("real/x"), "--report"},
      {run + " --state-out " + P("real/../x.png") + " --report " + P("x.png"), "--report"},
  };
  const auto before = Names(dir);
  for (const auto& c : cases) {
    const auto r = Tool(c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
    EXPECT_EQ(r.output.rfind(std::string("ortel-process: ") + c.says, 0), 0u) << c.args << "\n"
                                                                              << r.output;
    EXPECT_NE(r.output.find(" is the same file as "), std::string::npos) << r.output;
    EXPECT_EQ(Names(dir), before) << c.args;
    EXPECT_TRUE(fs::is_empty(dir / "real")) << c.args;
  }
  EXPECT_EQ(Bytes(dir / "s.state"), state);
}

// Samples past full scale are clipped in an integer file: the run says how many and what the
// output peaked at before, and the level it prints is that of the file written.
TEST_F(OrtelProcess, ClippingIntoAnIntegerFileIsReported) {
  std::vector<float> samples(2000, 0.25f);
  samples[10] = 2.0f;
  samples[11] = -1.5f;
  samples[500] = 1.25f;
  WriteSamples(dir / "loud.wav", samples);
  const struct {
    const char* output;
    const char* peak;
    const char* clipped;  // empty: none
  } cases[] = {
      {"out.flac", "output: peak   0.00 dBFS",
       "clipped: 3 of 2000 samples, at full scale in the 24-bit output; before, the output peaked "
       "at   6.02 dBFS\n"},
      {"out.wav", "output: peak   6.02 dBFS", ""},  // floating point holds them
  };
  for (const auto& c : cases) {
    const auto r = Tool(P("loud.wav") + " " + P(c.output) + " --bypass");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find(c.peak), std::string::npos) << r.output;
    if (*c.clipped)
      EXPECT_NE(r.output.find(c.clipped), std::string::npos) << r.output;
    else
      EXPECT_EQ(r.output.find("clipped"), std::string::npos) << r.output;
  }
  const auto flac = ReadAudio(dir / "out.flac");
  ASSERT_EQ(flac.size(), samples.size());
  EXPECT_NEAR(flac[10], 1.0f, 1e-6);
  EXPECT_NEAR(flac[11], -1.0f, 1e-6);
}

// NaN and infinite samples are counted, and the levels they make are printed as they are.
TEST_F(OrtelProcess, NonFiniteSamplesAreCountedAndTheirLevelsPrintedAsTheyAre) {
  const float inf = INFINITY, nan = NAN;
  const struct {
    std::vector<float> odd;  // the samples put into a quiet file
    const char* output;
    std::vector<std::string> says;
  } cases[] = {
      {{inf},
       "out.wav",
       {"input:  peak   +inf dBFS   RMS   +inf dBFS\n",
        "input:  1 sample not finite (NaN or infinite)\n",
        "output: 1 sample not finite (NaN or infinite)\n"}},
      {{-inf}, "out.wav", {"input:  peak   +inf dBFS"}},
      {{nan, nan}, "out.wav", {"RMS    nan dBFS\n", "input:  2 samples not finite"}},
      {{inf, -inf, nan},
       "out.flac",
       {"input:  3 samples not finite",
        "output: 3 samples not finite (NaN or infinite), written as silence (NaN) or full scale\n",
        "output: peak   0.00 dBFS"}},
  };
  for (const auto& c : cases) {
    std::vector<float> samples(2000, 0.25f);
    std::copy(c.odd.begin(), c.odd.end(), samples.begin() + 100);
    WriteSamples(dir / "odd.wav", samples);
    const auto r = Tool(P("odd.wav") + " " + P(c.output) + " --bypass");
    EXPECT_EQ(r.code, 0) << r.output;
    for (const auto& text : c.says) EXPECT_NE(r.output.find(text), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("change:"), std::string::npos) << r.output;
  }
}

// A file that cannot hold the samples is refused before anything is written, and a WAV that would
// outgrow its 32-bit sizes is begun as RF64.
TEST_F(OrtelProcess, OutputsPast4GiBAreRf64OrRefused) {
  // A small WAV output stays a plain WAV; the room left for RF64's 64-bit sizes (a JUNK chunk
  // first) shows it was begun as RF64 and would have stayed one past 4 GiB.
  const auto r = Tool(P("in.wav") + " " + P("out.wav") + " --bypass");
  ASSERT_EQ(r.code, 0) << r.output;
  const std::vector<char> wav = Bytes(dir / "out.wav");
  ASSERT_GT(wav.size(), 16u);
  EXPECT_EQ(std::string(wav.data(), 4), "RIFF");
  EXPECT_EQ(std::string(wav.data() + 8, 8), "WAVEJUNK");
  EXPECT_EQ(ReadAudio(dir / "out.wav"), ReadAudio(stereo));

  // A 16-bit WAV input near its own 4 GiB limit, sparse so that it takes no room: as AIFF its
  // samples and header do not fit. The file-size limit keeps a tool that tried anyway short.
  {
    const uint32_t dataBytes = 0xFFFFFFCCu;  // 1073741811 frames
    const auto le32 = [](std::string& s, uint32_t v) {
      for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string header = "RIFF";
    le32(header, dataBytes + 36);
    header += "WAVEfmt ";
    le32(header, 16);
    header += std::string("\x01\x00\x02\x00", 4);  // PCM, 2 channels
    le32(header, 48000);
    le32(header, 48000 * 4);
    header += std::string("\x04\x00\x10\x00", 4);  // 4 bytes a frame, 16 bits
    header += "data";
    le32(header, dataBytes);
    std::ofstream(dir / "long.wav", std::ios::binary) << header;
    fs::resize_file(dir / "long.wav", 44 + static_cast<uintmax_t>(dataBytes));
  }
  for (const char* out : {"out.aiff", "out.aif"}) {
    const auto before = Names(dir);
    const auto e = Wait(Spawn({(dir / "long.wav").string(), (dir / out).string()}, 1 << 20));
    ASSERT_TRUE(WIFEXITED(e.status)) << e.output;
    EXPECT_EQ(WEXITSTATUS(e.status), 1) << e.output;
    EXPECT_NE(e.output.find("cannot write " + (dir / out).string() +
                            ": an AIFF file holds at most 1073740799 frames"),
              std::string::npos)
        << e.output;
    EXPECT_EQ(Names(dir), before);
  }
  fs::remove(dir / "long.wav");
}

// A WAV whose header claims more than the file holds is processed as far as it goes, with a
// warning of what was missing.
TEST_F(OrtelProcess, ACutShortWavIsProcessedWithAWarning) {
  WriteAudio(dir / "cut.wav", 2, 1000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  fs::resize_file(dir / "cut.wav", 44 + 400 * 4);
  auto r = Tool(P("cut.wav") + " " + P("out.wav") + " --quiet");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("warning: " + (dir / "cut.wav").string() +
                          " is cut short: its header claims 1000 frames, the file holds 400; 600 "
                          "frames are missing\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(ReadAudio(dir / "out.wav").size(), 800u);
  r = Tool(P("in.wav") + " " + P("out.wav"));
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("warning"), std::string::npos) << r.output;
}

// Only FLAC is written from start to end: a WAV or AIFF output into a pipe is refused before a
// byte goes into it, and a FLAC one streams.
TEST_F(OrtelProcess, OnlyFlacIsStreamedIntoAPipe) {
  WriteAudio(dir / "tiny.wav", 2, 10);
  for (const char* name : {"out.wav", "out.aiff"}) {
    const fs::path fifo = dir / name;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Both ends held here: the tool never waits to open it, and what it wrote stays readable.
    const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const auto r = Tool(P("tiny.wav") + " '" + fifo.string() + "'");
    EXPECT_EQ(r.code, 2) << name << "\n" << r.output;
    EXPECT_NE(r.output.find(" is a pipe; only FLAC can be streamed"), std::string::npos)
        << r.output;
    char byte;
    EXPECT_EQ(read(fd, &byte, 1), -1) << name << ": something was written";
    close(fd);
    fs::remove(fifo);
  }

  const fs::path fifo = dir / "out.flac";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<char> streamed;
  std::thread reader([&] { streamed = Bytes(fifo); });
  const auto r = Tool(P("in.wav") + " " + P("out.flac"));
  reader.join();
  ASSERT_EQ(r.code, 0) << r.output;
  fs::remove(fifo);
  std::ofstream(dir / "streamed.flac", std::ios::binary)
      .write(streamed.data(), std::ssize(streamed));
  EXPECT_EQ(ReadAudio(dir / "streamed.flac").size(), 48000u);
}

// A pipe whose reader goes away fails the run as any write does: the temporary files are removed
// and the reason is given, instead of the tool dying of SIGPIPE with them left behind.
TEST_F(OrtelProcess, APipeClosedByItsReaderFailsTheRunAndLeavesNoFiles) {
  // Noise, which FLAC cannot pack into the pipe's buffer.
  std::vector<float> noise(2 * 200000);
  uint32_t x = 12345;
  for (float& v : noise) {
    x = x * 1664525u + 1013904223u;
    v = static_cast<float>(x >> 8) / 16777216.0f - 0.5f;
  }
  WriteSamples(dir / "noise.wav", noise);
  const fs::path fifo = dir / "out.flac";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto before = Names(dir);
  // The reader leaves once the samples flow: past what the FLAC header can fill, so that the
  // tool is processing when its writes begin to fail.
  std::thread reader([&] {
    const int fd = open(fifo.c_str(), O_RDONLY);
    if (fd < 0) return;
    char buffer[4096];
    ssize_t n = 0;
    for (size_t total = 0; total < 65536 && (n = read(fd, buffer, sizeof buffer)) > 0;)
      total += static_cast<size_t>(n);
    close(fd);
  });
  const auto e =
      Wait(Spawn({(dir / "noise.wav").string(), fifo.string(), "--state-out",
                  (dir / "s.state").string(), "--report", (dir / "report.png").string()}));
  // A reader still waiting (the tool never opened the pipe) is let go.
  if (const int w = open(fifo.c_str(), O_WRONLY | O_NONBLOCK); w >= 0) close(w);
  reader.join();
  ASSERT_TRUE(WIFEXITED(e.status)) << "signal " << WTERMSIG(e.status) << "\n" << e.output;
  EXPECT_EQ(WEXITSTATUS(e.status), 1) << e.output;
  EXPECT_NE(e.output.find("cannot write " + fifo.string() + ": Broken pipe"), std::string::npos)
      << e.output;
  EXPECT_EQ(Names(dir), before);
}

// What the tool prints must reach standard output: a listing or level report lost on a full disk
// fails the run.
TEST_F(OrtelProcess, AFailedWriteToStandardOutputFailsTheRun) {
  // A private copy of /dev/full; making it needs root, as the build machines run the tool.
  if (mknod((dir / "full").c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
    GTEST_SKIP() << "cannot make device nodes here";
  for (const std::string& args : {std::string("--list"), P("in.wav") + " " + P("out.wav")}) {
    // stderr into the pipe, stdout into the full device
    const auto r = Shell(std::string("'") + ORTEL_PROCESS + "' --module '" + ORTEL_BUNDLE_DIR +
                         "' " + args + " 2>&1 >" + P("full"));
    EXPECT_EQ(r.code, 1) << args;
    EXPECT_EQ(r.output, "ortel-process: write error: No space left on device\n") << args;
  }
}

// Infinite samples, or an output that overflows, still give a picture: its scales come from the
// finite levels. A picture that never ended would eat memory and time: limits end such a run
// (a working one needs a fraction of either; the sanitizers need their address space unlimited).
TEST_F(OrtelProcess, AReportOfNonFiniteSamplesIsDrawn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const std::string limit = "ulimit -t 300; ";
#else
  const std::string limit = "ulimit -t 300; ulimit -v 1000000; ";
#endif
  std::vector<float> infinite(2000, 0.25f), huge(2000, 3e38f);
  infinite[101] = INFINITY;
  WriteSamples(dir / "infinite.wav", infinite);
  WriteSamples(dir / "huge.wav", huge);
  const struct {
    const char* input;
    std::string options;
    const char* says;
  } cases[] = {
      {"infinite.wav", "", "input:  1 sample not finite"},
      {"huge.wav", "--precision 32 --set 'Makeup Gain ch1=40' --set 'Makeup Gain ch2=40'",
       "output: 2000 samples not finite"},
  };
  for (const auto& c : cases) {
    const auto r =
        Shell(limit + "'" + ORTEL_PROCESS + "' --module '" + ORTEL_BUNDLE_DIR + "' " + P(c.input) +
              " " + P("out.wav") + " --report " + P("report.png") + " " + c.options + " 2>&1");
    EXPECT_EQ(r.code, 0) << c.input << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    const std::vector<char> png = Bytes(dir / "report.png");
    ASSERT_GT(png.size(), 24u) << c.input;
    EXPECT_EQ(std::string(png.data() + 1, 3), "PNG");
    fs::remove(dir / "report.png");
  }
}
