#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OrtelStereoCompressor;

// What `--report` shows of a processed file: input and output levels over time, each channel's
// gain reduction, and the static curve of the settings used.
//
// The module is a black box behind its VST3 interfaces, and its exported parameters carry no
// meter. So the tool runs a twin: the plug-in class itself, built into the tool, started from
// the module's state and fed the same blocks the same way. Its gain reduction is the very
// measurement the editor's meter shows; its output is compared with the module's, so a module
// built from other sources is noticed instead of misreported.
class ReportRecorder {
public:
  // `state` as the module saves it, taken once every setting has reached it.
  ReportRecorder(const std::vector<uint8_t>& state, int precision, double sampleRate, int maxBlock);
  ~ReportRecorder();
  ReportRecorder(const ReportRecorder&) = delete;
  ReportRecorder& operator=(const ReportRecorder&) = delete;

  // One block as the module was given it and as it returned it.
  void AddBlock(const float* const* in, const float* const* out, int n);
  void AddBlock(const double* const* in, const double* const* out, int n);

  // False once the twin's output differed from the module's.
  bool TwinMatchesModule() const { return mMatches; }
  // Draws the picture: the bytes of a PNG file. Throws std::runtime_error when cairo fails.
  std::vector<uint8_t> Picture(const std::string& title) const;

  // Levels of one stretch of the file, both channels together (dB; -inf for silence), of its
  // finite samples; NaN and infinite ones are only counted.
  struct Window {
    double inPeak = 0, inSquares = 0, outPeak = 0, outSquares = 0;
    int64_t frames = 0;
    int64_t inNonFinite = 0, outNonFinite = 0;
    double reductionDb[2] = {0, 0};  // deepest of the blocks that overlap the stretch
  };
  // The file in 50 ms stretches so far.
  const std::vector<Window>& Windows() const { return mWindows; }

  // The settings a channel's static curve is drawn for.
  struct Curve {
    double thresholdDb, ratio, softness, makeupDb;
    bool enabled;
  };

private:
  // Runs the twin on the block, compares its output with the module's and adds the block's
  // levels and reduction to the stretches it covers.
  template <class T>
  void Record(const T* const* in, const T* const* out, int n, std::vector<T> (&scratch)[2]);

  std::unique_ptr<OrtelStereoCompressor> mTwin;
  double mRate;
  int64_t mWindowFrames;
  int64_t mFrames = 0;
  bool mMatches = true;
  std::vector<Window> mWindows;
  std::vector<float> mScratch32[2];
  std::vector<double> mScratch64[2];
};

// The static curve: output level over input level (dB of power) of one channel's gain stage,
// computed by the compressor's own gain filter.
std::vector<double> StaticCurveOutputDb(const ReportRecorder::Curve& curve,
                                        const std::vector<double>& inputDb);

// Draws the report picture (ReportPicture.cpp).
struct ReportData {
  std::string title;
  double sampleRate;
  int64_t windowFrames;
  const std::vector<ReportRecorder::Window>* windows;
  ReportRecorder::Curve curves[2];
  bool linked, middleSide, bypassed, twinMatches;
};
std::vector<uint8_t> DrawReport(const ReportData& data);
