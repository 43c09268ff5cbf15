// ortel-process: runs the OrtelStereoCompressor module on an audio file. It
// loads the module through its VST3 interfaces exactly as a host does.
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Options.h"
#include "OutputFile.h"
#include "Report.h"
#include "host/client/Vst3Client.h"
#include "plugin/FactoryPresets.h"
#include "tools/common/StateFile.h"

namespace fs = std::filesystem;
using namespace vst3;

namespace {

// The two ways a run ends early: a mistake in what the user asked for (exit code 2, with the
// usage lines) and work that cannot be done (exit code 1). toolcli::Run reports both.
using toolcli::UsageError;
using Failure = std::runtime_error;

std::string Quoted(const std::string& s) {
  return "\"" + s + "\"";
}

std::string Lower(std::string s) {
  // The lambda takes an unsigned char because std::tolower is undefined for the negative values
  // that bytes past ASCII have where char is signed.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  const auto e = s.find_last_not_of(" \t");
  // In a string of blanks both searches find nothing, so b and e hold no usable positions.
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string Number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// A tool run from the build tree it was built in (not an installed copy).
bool RunsFromItsBuildTree(const fs::path& exe) {
  std::error_code ec;
  const fs::path tree = fs::canonical(ORTEL_BUILD_TREE, ec);
  if (ec) return false;
  // The comparison goes by the text of the paths alone, so the tree is made canonical first, to
  // match the resolved path that /proc/self/exe gives. A tool outside the tree gets a relative
  // path that starts with "..".
  const fs::path relative = exe.lexically_relative(tree);
  return !relative.empty() && *relative.begin() != "..";
}

// In the order the README gives: beside an installed tool (its prefix's lib/vst3, or the release
// archive's plugins/vst3 for the tool run where it was unpacked), the user's and the system's
// VST3 folders; the build tree's bundle only for a tool run from that tree.
std::string FindModule(const Options& o) {
  if (!o.module.empty()) return o.module;
  std::vector<fs::path> candidates;
  const char* name = "OrtelStereoCompressor.vst3";
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path prefix = exe.parent_path().parent_path();
    candidates.push_back(prefix / "lib" / "vst3" / name);
    candidates.push_back(prefix / "plugins" / "vst3" / name);
  }
  if (const char* home = std::getenv("HOME")) candidates.push_back(fs::path(home) / ".vst3" / name);
  candidates.push_back(fs::path("/usr/local/lib/vst3") / name);
  candidates.push_back(fs::path("/usr/lib/vst3") / name);
  if (!ec && RunsFromItsBuildTree(exe)) candidates.emplace_back(ORTEL_BUILD_BUNDLE);
  for (const auto& c : candidates)
    if (fs::exists(c, ec)) return c.string();
  throw Failure(
      "cannot find OrtelStereoCompressor.vst3 beside the tool, in ~/.vst3, /usr/local/lib/vst3 or "
      "/usr/lib/vst3; install it there or name it with --module");
}

// The module and its one instance, which the session takes through the host's sequence.
struct Plugin {
  // Members are destroyed in reverse order, so the session goes while the module is still there.
  // Keep the module declared first.
  vst3client::Module module;
  vst3client::Session session{"ortel-process"};

  explicit Plugin(const std::string& path) {
    std::string error;
    if (!module.Load(path, error)) throw Failure(error);
    if (!session.Open(module.Factory(), error)) throw Failure(path + ": " + error);
  }
  IEditController& controller() { return session.Controller(); }
};

// What the module says of itself: the host's own parameters (bypass, program change) are not
// the plug-in's, and the state is as long as the module writes it.
bool IsHostParameter(const ParameterInfo& info) {
  return (info.flags & (ParameterInfo::kIsBypass | ParameterInfo::kIsProgramChange)) != 0;
}

// Returns the first parameter flagged as bypass. Having none is an error only when a bypass was
// asked for, so that is left to Prepare.
std::optional<ParamID> BypassId(Plugin& p) {
  const int32 n = p.controller().getParameterCount();
  for (int32 i = 0; i < n; ++i) {
    ParameterInfo info{};
    if (p.controller().getParameterInfo(i, info) == kResultOk &&
        (info.flags & ParameterInfo::kIsBypass) != 0)
      return info.id;
  }
  return std::nullopt;
}

// Saves a state just to measure it. Prepare checks the file given with --state-in against this
// length.
std::size_t StateSize(Plugin& p) {
  vst3client::MemoryStream s;
  if (p.controller().getState(&s) != kResultOk)
    throw Failure("the plug-in could not save its state");
  return s.Bytes().size();
}

struct ParamDesc {
  ParamID id;
  std::string name, units, defaultText;
  bool isSwitch;
  double min, max, defaultNormalized;
};

std::vector<ParamDesc> Describe(Plugin& p) {
  std::vector<ParamDesc> out;
  const int32 n = p.controller().getParameterCount();
  for (int32 i = 0; i < n; ++i) {
    ParameterInfo info{};
    if (p.controller().getParameterInfo(i, info) != kResultOk || IsHostParameter(info)) continue;
    ParamDesc d;
    d.id = info.id;
    d.name = vst3client::ToUtf8(info.title);
    d.units = vst3client::ToUtf8(info.units);
    // stepCount counts the steps between values, so 1 means a list of two.
    d.isSwitch = (info.flags & ParameterInfo::kIsList) != 0 && info.stepCount == 1;
    // The range in plain units comes from converting both ends of the normalized scale. List
    // prints it, and ParseSetting checks against it.
    d.min = p.controller().normalizedParamToPlain(info.id, 0.0);
    d.max = p.controller().normalizedParamToPlain(info.id, 1.0);
    d.defaultNormalized = info.defaultNormalizedValue;
    String128 text{};
    if (p.controller().getParamStringByValue(info.id, info.defaultNormalizedValue, text) ==
        kResultOk)
      d.defaultText = vst3client::ToUtf8(text);
    out.push_back(std::move(d));
  }
  return out;
}

void List(Plugin& p) {
  const auto params = Describe(p);
  std::printf("%3s  %-24s %-18s %-9s %s\n", "#", "Parameter", "Range", "Default", "Unit");
  for (const auto& d : params) {
    const std::string range = d.isSwitch ? "off | on" : Number(d.min) + " to " + Number(d.max);
    std::printf("%3u  %-24s %-18s %-9s %s\n", d.id, d.name.c_str(), range.c_str(),
                d.defaultText.c_str(), d.isSwitch ? "" : d.units.c_str());
  }
}

struct Setting {
  ParamID id;
  double normalized;
};

Setting ParseSetting(const std::string& assignment, const std::vector<ParamDesc>& params,
                     Plugin& p) {
  // The first '=' splits the text, so "3 = -20" gives the key "3" and the value "-20". A parameter
  // name that contains '=' can be reached only by its index.
  const auto eq = assignment.find('=');
  const std::string key = Trim(assignment.substr(0, eq));
  const std::string text = Trim(assignment.substr(eq + 1));
  const ParamDesc* found = nullptr;
  // The key is tried as an index, then as an exact name, then as a name in any case. Each later
  // pass acts only while nothing is found, so an exact name wins over one that differs in case. A
  // key of digits that matches no index is still tried as a name.
  if (!key.empty() &&
      std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isdigit(c); })) {
    const unsigned long index = std::strtoul(key.c_str(), nullptr, 10);
    for (const auto& d : params)
      if (d.id == index) found = &d;
  }
  for (const auto& d : params)
    if (!found && d.name == key) found = &d;
  for (const auto& d : params)
    if (!found && Lower(d.name) == Lower(key)) found = &d;
  if (!found)
    throw UsageError("unknown parameter " + Quoted(key) +
                     "; 'ortel-process --list' shows the names and indices");

  if (found->isSwitch) {
    const std::string v = Lower(text);
    if (v == "on" || v == "1" || v == "true") return {found->id, 1.0};
    if (v == "off" || v == "0" || v == "false") return {found->id, 0.0};
    throw UsageError(Quoted(found->name) + " is a switch: give on or off, not " + Quoted(text));
  }
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so end must reach the end of the text, and
  // "3dB" is refused. It also accepts "nan" and "inf". A NaN would slip through the range check
  // below, where both comparisons are false for it.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v))
    throw UsageError("value for " + Quoted(found->name) + " is not a number: " + Quoted(text));
  if (v < found->min || v > found->max)
    throw UsageError(Quoted(found->name) + " = " + text +
                     " is out of range: " + Number(found->min) + " to " + Number(found->max) +
                     (found->units.empty() || found->units == "-" ? "" : " " + found->units));
  // Settings are given in plain units, but parameter changes carry normalized values from 0 to 1.
  return {found->id, p.controller().plainParamToNormalized(found->id, v)};
}

// Two names of one file: an existing file however it is reached (links, hard links, /dev/stdout),
// or the same file not made yet, reached through links as an output follows them.
bool SamePath(const std::string& a, const std::string& b) {
  std::error_code ec;
  // When the two cannot be compared, for instance because neither exists yet, ec keeps this from
  // throwing and the names decide.
  if (fs::equivalent(a, b, ec)) return true;
  return WrittenPath(a) == WrittenPath(b);
}

// A WAV output is written as RF64, which libsndfile turns back into a plain WAV at the end when
// it stays under 4 GiB (SFC_RF64_AUTO_DOWNGRADE): a WAV's 32-bit sizes would wrap past that.
int OutputFormat(const std::string& path, int inputFormat) {
  const std::string ext = Lower(fs::path(path).extension().string());
  int major = 0;
  if (ext == ".wav")
    major = SF_FORMAT_RF64;
  else if (ext == ".flac")
    major = SF_FORMAT_FLAC;
  else if (ext == ".aif" || ext == ".aiff" || ext == ".aifc")
    major = SF_FORMAT_AIFF;
  else
    throw UsageError("cannot tell the output format from " + Quoted(path) +
                     ": use .wav, .flac or .aiff");
  SF_INFO probe{};
  probe.channels = 2;
  probe.samplerate = 48000;
  probe.format = major | (inputFormat & SF_FORMAT_SUBMASK);
  if (sf_format_check(&probe)) return probe.format;
  // Encodings RF64 lacks (ADPCM and the like) stay in a plain WAV.
  probe.format = SF_FORMAT_WAV | (inputFormat & SF_FORMAT_SUBMASK);
  if (major == SF_FORMAT_RF64 && sf_format_check(&probe)) return probe.format;
  return major | SF_FORMAT_PCM_24;
}

// The bytes of one stereo frame in this format; 0 where the encoding packs samples otherwise.
long long FrameBytes(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
      return 2;
    case SF_FORMAT_PCM_16:
      return 4;
    case SF_FORMAT_PCM_24:
      return 6;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      return 8;
    case SF_FORMAT_DOUBLE:
      return 16;
    default:
      return 0;
  }
}

// The most frames an output can hold: an AIFF file's sizes are 32-bit, so its samples (and the
// header's few hundred bytes, given room here) stay under 4 GiB. Other outputs have no limit.
long long MaxOutputFrames(int format) {
  constexpr long long kAiffSamplesBytes = 0xFFFFFFFFLL - 4096;
  const long long frameBytes = FrameBytes(format);
  if ((format & SF_FORMAT_TYPEMASK) != SF_FORMAT_AIFF || frameBytes == 0) return LLONG_MAX;
  return kAiffSamplesBytes / frameBytes;
}

std::string AiffTooSmall(const std::string& path, long long maxFrames) {
  return "cannot write " + path + ": an AIFF file holds at most " + std::to_string(maxFrames) +
         " frames in this sample format (4 GiB); write a .wav or .flac file instead";
}

// A pipe or socket can only be written from start to end: WAV and AIFF go back to the header to
// write the sizes when the samples are done, FLAC does not need to.
void CheckStreamable(const std::string& path, int format) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) return;
  if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) return;
  throw UsageError("the output " + Quoted(path) +
                   " is a pipe; only FLAC can be streamed, a WAV or AIFF file needs a file it can "
                   "go back in");
}

// Peak and RMS; a NaN sample leaves the peak to the others and makes the RMS NaN.
struct Levels {
  double peak = 0.0;
  double sumSquares = 0.0;
  long long samples = 0;
  void Add(double v) {
    peak = std::max(peak, std::fabs(v));
    sumSquares += v * v;
    ++samples;
  }
  double PeakDb() const { return peak > 0.0 ? 20.0 * std::log10(peak) : -INFINITY; }
  double RmsDb() const {
    // Without this check a NaN sum would fail the comparison below and read as silence. An empty
    // file has a sum of 0 and gives -inf without dividing by its zero samples.
    if (std::isnan(sumSquares)) return NAN;  // a NaN sample in it
    return sumSquares > 0.0 ? 10.0 * std::log10(sumSquares / static_cast<double>(samples))
                            : -INFINITY;
  }
};

struct Measured {
  Levels in, out;                               // the input, and the output as written
  long long inNonFinite = 0, outNonFinite = 0;  // NaN and infinite samples, out of the plug-in
  // Written to an integer format: samples past full scale, clipped to it, and the output's peak
  // before.
  long long clipped = 0;
  double unclippedPeak = 0.0;
};

// The bits of an integer sample format; 0 for floating point.
int IntegerBits(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return 8;
    case SF_FORMAT_PCM_16:
      return 16;
    case SF_FORMAT_PCM_24:
      return 24;
    case SF_FORMAT_PCM_32:
      return 32;
    default:
      return 0;
  }
}

// The fixed texts are six characters wide, as "%6.2f" is for ordinary levels, so the columns of
// the summary line up.
std::string FormatDb(double db) {
  if (std::isnan(db)) return "   nan";
  if (std::isinf(db)) return db > 0 ? "  +inf" : "  -inf";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%6.2f", db);
  return buf;
}

class Progress {
public:
  // A total of zero or less hides the bar, which also keeps Update from dividing by it. It is
  // hidden as well when stderr is not a terminal, where each redraw would add to a log.
  Progress(long long total, bool show)
      : mTotal(total), mShow(show && total > 0 && isatty(STDERR_FILENO)) {}
  void Update(long long done) {
    if (!mShow) return;
    // The bar is redrawn only when the whole percentage changes, not for every block. At 45
    // percent it has 45 * 40 / 100 = 18 marks.
    const int percent = static_cast<int>(100 * done / mTotal);
    if (percent == mLast) return;
    mLast = percent;
    const int width = 40;
    const int filled = percent * width / 100;
    std::fprintf(stderr, "\r  [%s%s] %3d%%",
                 std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(width - filled), ' ').c_str(), percent);
    std::fflush(stderr);
  }
  void Finish() {
    // Overwrites the bar, at most 49 characters wide, with blanks and returns to the start of the
    // line.
    if (mShow) std::fprintf(stderr, "\r%60s\r", "");
  }

private:
  long long mTotal;
  bool mShow;
  int mLast = -1;
};

// Why libsndfile failed: the system's reason when a system call failed (errno as it was left).
std::string SndfileReason(SNDFILE* f, int error) {
  // The caller passes errno on because later calls may change it before the message is built.
  return sf_error(f) == SF_ERR_SYSTEM && error != 0 ? std::strerror(error) : sf_strerror(f);
}

// Closes the handle on every way out. Whoever closes it earlier must set f to null, as ProcessAll
// does, or it would be closed twice.
struct SndFile {
  SNDFILE* f = nullptr;
  ~SndFile() {
    if (f) sf_close(f);
  }
};

template <class T>
void ProcessFile(Plugin& p, SNDFILE* in, SNDFILE* out, const std::string& outPath,
                 long long totalFrames, long long maxFrames, int block, bool quiet,
                 bool integerOutput, Measured& m, ReportRecorder* report) {
  std::vector<T> interleaved(static_cast<std::size_t>(block) * 2);
  std::vector<T> planarIn(static_cast<std::size_t>(block) * 2),
      planarOut(static_cast<std::size_t>(block) * 2);
  T* ip[2] = {planarIn.data(), planarIn.data() + block};
  T* op[2] = {planarOut.data(), planarOut.data() + block};
  AudioBusBuffers inBus = vst3client::BusOf(ip, 2), outBus = vst3client::BusOf(op, 2);
  Progress progress(totalFrames, !quiet);
  long long done = 0;
  for (;;) {
    sf_count_t n;
    if constexpr (sizeof(T) == 8)
      n = sf_readf_double(in, interleaved.data(), block);
    else
      n = sf_readf_float(in, interleaved.data(), block);
    if (n <= 0) break;
    // An input of unknown length may still outgrow the output.
    if (n > maxFrames - done) throw Failure(AiffTooSmall(outPath, maxFrames));
    for (sf_count_t i = 0; i < n; ++i) {
      ip[0][i] = interleaved[static_cast<std::size_t>(2 * i)];
      ip[1][i] = interleaved[static_cast<std::size_t>(2 * i + 1)];
      for (int c = 0; c < 2; ++c) {
        m.in.Add(ip[c][i]);
        if (!std::isfinite(ip[c][i])) ++m.inNonFinite;
      }
    }
    ProcessData d{};
    d.processMode = kOffline;
    d.symbolicSampleSize = sizeof(T) == 8 ? kSample64 : kSample32;
    d.numSamples = static_cast<int32>(n);
    d.numInputs = 1;
    d.numOutputs = 1;
    d.inputs = &inBus;
    d.outputs = &outBus;
    if (p.session.Process(d) != kResultOk) throw Failure("the plug-in failed to process a block");
    if (report) report->AddBlock(ip, op, static_cast<int>(n));
    for (sf_count_t i = 0; i < n; ++i)
      for (int c = 0; c < 2; ++c) {
        T v = op[c][i];
        if (!std::isfinite(v)) ++m.outNonFinite;
        // An integer file holds full scale at most (libsndfile clips there, SFC_SET_CLIPPING),
        // and no NaN: that is written as silence.
        if (integerOutput && std::isnan(v)) v = T(0);
        if (integerOutput && std::fabs(v) > T(1)) {
          m.unclippedPeak = std::max(m.unclippedPeak, static_cast<double>(std::fabs(v)));
          ++m.clipped;
          v = std::copysign(T(1), v);
        }
        interleaved[static_cast<std::size_t>(2 * i + c)] = v;
        m.out.Add(v);
      }
    sf_count_t written;
    if constexpr (sizeof(T) == 8)
      written = sf_writef_double(out, interleaved.data(), n);
    else
      written = sf_writef_float(out, interleaved.data(), n);
    if (written != n) throw Failure("cannot write " + outPath + ": " + SndfileReason(out, errno));
    done += n;
    progress.Update(done);
  }
  progress.Finish();
  if (sf_error(in) != SF_ERR_NO_ERROR)
    throw Failure(std::string("cannot read the input: ") + sf_strerror(in));
}

// The run's steps, in order. A step ends the run by throwing UsageError or Failure.

// Files first: the most common mistakes need no plug-in to report.
void CheckPaths(const Options& o) {
  std::error_code ec;
  if (!fs::exists(o.input, ec)) throw Failure("no such file: " + o.input);
  if (fs::is_directory(o.input, ec))
    throw Failure("cannot read " + o.input + ": " + std::strerror(EISDIR));
  struct Named {
    const char* what;
    const std::string& path;
  };
  const Named inputs[] = {{"the input", o.input}, {"--state-in", o.stateIn}};
  const Named outputs[] = {
      {"the output", o.output}, {"--state-out", o.stateOut}, {"--report", o.report}};
  const auto same = [](const Named& a, const Named& b) {
    return !a.path.empty() && !b.path.empty() && SamePath(a.path, b.path);
  };
  for (const Named& out : outputs)
    for (const Named& in : inputs)
      if (same(out, in))
        throw UsageError(std::string(out.what) + " " + Quoted(out.path) + " is the same file as " +
                         in.what + " " + Quoted(in.path) +
                         "; ortel-process never overwrites its input");
  for (auto a = std::begin(outputs); a != std::end(outputs); ++a)
    for (auto b = a + 1; b != std::end(outputs); ++b)
      if (same(*a, *b))
        throw UsageError(std::string(b->what) + " " + Quoted(b->path) + " is the same file as " +
                         a->what + " " + Quoted(a->path) + "; each output needs a file of its own");
}

struct Input {
  SndFile sound;
  SF_INFO info{};
};

// The frames a WAV file's header claims (its data chunk's size over the frame size); nothing for
// another kind of file, or a length left open (0 or all ones, as streaming writers leave it).
std::optional<long long> WavClaimedFrames(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  const auto u32 = [](const unsigned char* b) {
    return static_cast<uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16)) |
           (static_cast<uint32_t>(b[3]) << 24);
  };
  unsigned char riff[12];
  if (!f.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    return std::nullopt;
  uint32_t blockAlign = 0;
  unsigned char chunk[8];
  while (f.read(reinterpret_cast<char*>(chunk), 8)) {
    const uint32_t size = u32(chunk + 4);
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (blockAlign == 0 || size == 0 || size == 0xFFFFFFFFu) return std::nullopt;
      return size / blockAlign;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      unsigned char fmt[16];
      if (!f.read(reinterpret_cast<char*>(fmt), 16)) return std::nullopt;
      blockAlign = static_cast<uint32_t>(fmt[12] | (fmt[13] << 8));
      f.seekg(size - 16 + (size & 1), std::ios::cur);
    } else {
      f.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return std::nullopt;
}

void OpenInput(const Options& o, Input& in) {
  in.sound.f = sf_open(o.input.c_str(), SFM_READ, &in.info);
  if (!in.sound.f) throw Failure("cannot read " + o.input + ": " + sf_strerror(nullptr));
  if (in.info.channels != 2)
    throw UsageError(o.input + " has " + std::to_string(in.info.channels) +
                     (in.info.channels == 1 ? " channel" : " channels") +
                     "; ortel-process supports stereo (2-channel) files only");
  // libsndfile reads what a cut-off file holds without a word; the user should hear of the rest.
  std::error_code ec;
  if ((in.info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && fs::is_regular_file(o.input, ec))
    if (const auto claimed = WavClaimedFrames(o.input); claimed && *claimed > in.info.frames)
      std::fprintf(stderr,
                   "ortel-process: warning: %s is cut short: its header claims %lld frames, the "
                   "file holds %lld; %lld frames are missing\n",
                   o.input.c_str(), *claimed, static_cast<long long>(in.info.frames),
                   *claimed - static_cast<long long>(in.info.frames));
}

// A state is read whole before the plug-in is loaded; its size is checked against the module's.
constexpr std::size_t kStateReadLimit = 65536;

// nullopt means that no state was asked for, and Prepare then leaves the plug-in with the state it
// starts in.
std::optional<std::vector<uint8_t>> ReadStateIn(const Options& o) {
  if (o.stateIn.empty()) return std::nullopt;
  std::error_code ec;
  if (!fs::exists(o.stateIn, ec)) throw Failure("no such file: " + o.stateIn);
  return toolcli::ReadStateFile(o.stateIn, kStateReadLimit);
}

// A preset reaches the plug-in as a host loads a preset file: as a state, its values exact. The
// bypass stays as it was.
void ApplyPreset(Plugin& p, const FactoryPreset& preset) {
  vst3client::MemoryStream current;
  if (p.controller().getState(&current) != kResultOk)
    throw Failure("the plug-in could not save its state");
  std::vector<uint8_t> bytes = current.Bytes();
  const std::vector<uint8_t> values = PresetState(preset);
  if (bytes.size() < values.size()) throw Failure("the plug-in's state is shorter than a preset");
  std::copy(values.begin(), values.end() - 4, bytes.begin());
  vst3client::MemoryStream s(bytes);
  if (p.controller().setState(&s) != kResultOk)
    throw Failure("the plug-in refused the preset " + Quoted(preset.name));
}

// Takes the plug-in through the host's set-up: the saved state first, the settings on top of it.
void Prepare(Plugin& p, const Options& o, const std::optional<std::vector<uint8_t>>& stateIn,
             const ProcessSetup& setup) {
  if (stateIn) toolcli::CheckStateSize(o.stateIn, *stateIn, StateSize(p), kStateReadLimit);
  const auto params = Describe(p);
  if (stateIn) {
    // The state starts with the parameters' values in the order of their ids.
    std::vector<std::string> slots;
    for (const auto& d : params) {
      if (d.id >= stateIn->size() / sizeof(double)) continue;
      if (slots.size() <= d.id) slots.resize(d.id + 1);
      slots[d.id] = d.name;
    }
    toolcli::CheckStateValues(o.stateIn, *stateIn, slots);
  }
  std::vector<Setting> settings;
  for (const auto& s : o.sets) settings.push_back(ParseSetting(s, params, p));
  std::optional<ParamID> bypassId;
  if (o.bypass && !(bypassId = BypassId(p))) throw Failure("the plug-in has no bypass parameter");

  std::string error;
  if (!p.session.Start(setup, error))
    throw Failure(error + ": " + Number(setup.sampleRate) + " Hz, " + std::to_string(o.precision) +
                  "-bit, blocks of " + std::to_string(o.block));
  if (stateIn) {
    vst3client::MemoryStream s(*stateIn);
    if (p.session.Plugin().component->setState(&s) != kResultOk)
      throw Failure("the plug-in refused the state in " + o.stateIn);
  }
  if (!o.preset.empty()) ApplyPreset(p, *FindFactoryPreset(o.preset));
  // Settings reach the plug-in the way host automation does: in a block of no samples.
  vst3client::ParameterChanges changes;
  for (const auto& s : settings) changes.Set(s.id, s.normalized);
  if (bypassId) changes.Set(*bypassId, 1.0);
  if (changes.getParameterCount() > 0) {
    ProcessData flush{};
    flush.processMode = kOffline;
    flush.symbolicSampleSize = setup.symbolicSampleSize;
    flush.inputParameterChanges = &changes;
    if (p.session.Process(flush) != kResultOk) throw Failure("the plug-in refused the settings");
  }
}

// The files the run writes, each created (as a temporary file beside it) before processing so
// that one that cannot be written fails the run at once; all are complete before any replaces an
// old file.
struct Outputs {
  OutputFile audio;
  SndFile sound;
  std::optional<OutputFile> state, report;
  int format;
  Outputs(const Options& o, const SF_INFO& in, int audioFormat)
      : audio(o.output), format(audioFormat) {
    if (!o.stateOut.empty()) state.emplace(o.stateOut);
    if (!o.report.empty()) report.emplace(o.report);
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = in.samplerate;
    info.format = audioFormat;
    sound.f = sf_open_fd(audio.Fd(), SFM_WRITE, &info, SF_FALSE);
    if (!sound.f) throw Failure("cannot write " + o.output + ": " + sf_strerror(nullptr));
    sf_command(sound.f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if ((audioFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64)
      sf_command(sound.f, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  }
  void Commit() {
    for (OutputFile* f : {&audio, state ? &*state : nullptr, report ? &*report : nullptr})
      if (f) f->Commit();
  }
};

// The report's twin starts from the state the module holds now, settings included.
std::unique_ptr<ReportRecorder> StartReport(Plugin& p, const Options& o, const SF_INFO& in) {
  if (o.report.empty()) return nullptr;
  // Must run after Prepare and before the first block of audio, so that the twin and the module
  // start level. The state is the component's, the same kind that Prepare loads.
  vst3client::MemoryStream s;
  if (p.session.Plugin().component->getState(&s) != kResultOk)
    throw Failure("the plug-in could not save its state for the report");
  return std::make_unique<ReportRecorder>(s.Bytes(), o.precision, in.samplerate, o.block);
}

Measured ProcessAll(Plugin& p, const Options& o, Input& in, Outputs& out, ReportRecorder* report) {
  Measured m;
  const bool integer = IntegerBits(out.format) > 0;
  const long long maxFrames = MaxOutputFrames(out.format);
  if (o.precision == 64)
    ProcessFile<double>(p, in.sound.f, out.sound.f, o.output, in.info.frames, maxFrames, o.block,
                        o.quiet, integer, m, report);
  else
    ProcessFile<float>(p, in.sound.f, out.sound.f, o.output, in.info.frames, maxFrames, o.block,
                       o.quiet, integer, m, report);
  const int closed = sf_close(out.sound.f);
  const int error = errno;
  out.sound.f = nullptr;
  if (closed != 0)
    throw Failure("cannot write " + o.output + ": " +
                  (closed == SF_ERR_SYSTEM ? std::strerror(error) : sf_error_number(closed)));
  out.audio.Close();
  return m;
}

void SaveState(Plugin& p, Outputs& out) {
  if (!out.state) return;
  vst3client::MemoryStream s;
  if (p.controller().getState(&s) != kResultOk)
    throw Failure("the plug-in could not save its state");
  // The state is taken after the audio has been processed, with the loaded state and the settings
  // in it.
  out.state->Write(s.Bytes().data(), s.Bytes().size());
  out.state->Close();
}

void WriteReport(const Options& o, const ReportRecorder& report, Outputs& out) {
  const std::vector<uint8_t> png =
      report.Picture(fs::path(o.input).filename().string() + " through OrtelStereoCompressor");
  // The file is there whenever a recorder is, since Outputs and StartReport both go by the same
  // option.
  out.report->Write(png.data(), png.size());
  out.report->Close();
  // A mismatch does not fail the run, because the audio came from the module itself. The picture
  // carries the same warning.
  if (!report.TwinMatchesModule())
    std::fprintf(stderr,
                 "ortel-process: the module's output differs from this tool's own copy of the "
                 "compressor; the report's gain reduction may not be the module's\n");
}

void PrintSummary(const std::string& modulePath, const Measured& m, int format) {
  std::printf("module: %s\n", modulePath.c_str());
  std::printf("input:  peak %s dBFS   RMS %s dBFS\n", FormatDb(m.in.PeakDb()).c_str(),
              FormatDb(m.in.RmsDb()).c_str());
  std::printf("output: peak %s dBFS   RMS %s dBFS\n", FormatDb(m.out.PeakDb()).c_str(),
              FormatDb(m.out.RmsDb()).c_str());
  const auto samples = [](long long n) {
    return std::to_string(n) + (n == 1 ? " sample" : " samples");
  };
  if (m.inNonFinite > 0)
    std::printf("input:  %s not finite (NaN or infinite)\n", samples(m.inNonFinite).c_str());
  if (m.outNonFinite > 0)
    std::printf("output: %s not finite (NaN or infinite)%s\n", samples(m.outNonFinite).c_str(),
                IntegerBits(format) > 0 ? ", written as silence (NaN) or full scale" : "");
  // At least one sample exceeded full scale here, so the peak is above 1 and its level positive:
  // 1.41 prints as 2.98.
  if (m.clipped > 0)
    std::printf(
        "clipped: %lld of %lld samples, at full scale in the %d-bit output; before, the "
        "output peaked at %s dBFS\n",
        m.clipped, m.out.samples, IntegerBits(format),
        FormatDb(20.0 * std::log10(m.unclippedPeak)).c_str());
  // Silence has a level of -inf, and the difference of two such levels would be NaN, so the line
  // is left out unless both RMS values are finite. A finite RMS also means a peak above zero.
  if (std::isfinite(m.in.RmsDb()) && std::isfinite(m.out.RmsDb()))
    std::printf("change: peak %+.2f dB   RMS %+.2f dB\n", m.out.PeakDb() - m.in.PeakDb(),
                m.out.RmsDb() - m.in.RmsDb());
}

void ListPresets() {
  for (const FactoryPreset& p : kFactoryPresets) std::printf("%-26s %s\n", p.name, p.description);
}

int Main(toolcli::Args& args) {
  const Options o = ParseOptions(args);
  if (o.listPresets) {
    ListPresets();
    return 0;
  }
  const std::string modulePath = FindModule(o);
  if (o.list) {
    Plugin p(modulePath);
    List(p);
    return 0;
  }
  CheckPaths(o);
  Input in;
  OpenInput(o, in);
  const int format = OutputFormat(o.output, in.info.format);
  CheckStreamable(o.output, format);
  // Refused before anything is written: the input's length is known (or checked as it is read).
  if (in.info.frames > MaxOutputFrames(format) && in.info.frames != SF_COUNT_MAX)
    throw Failure(AiffTooSmall(o.output, MaxOutputFrames(format)));
  const auto stateIn = ReadStateIn(o);

  Plugin p(modulePath);
  const ProcessSetup setup{kOffline, o.precision == 64 ? kSample64 : kSample32, o.block,
                           static_cast<double>(in.info.samplerate)};
  Prepare(p, o, stateIn, setup);
  Outputs out(o, in.info, format);
  const auto report = StartReport(p, o, in.info);
  const Measured measured = ProcessAll(p, o, in, out, report.get());
  SaveState(p, out);
  if (report) WriteReport(o, *report, out);
  out.Commit();
  if (!o.quiet) {
    if (report) std::printf("report: %s\n", o.report.c_str());
    PrintSummary(modulePath, measured, out.format);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return toolcli::Run(kOrtelProcessTool, argc, argv, Main);
}
