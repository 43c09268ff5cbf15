#pragma once

#include <array>
#include <cmath>
#include <cstdint>

// The compressor written out sample by sample from its formulas, without the signal library,
// so the plug-in's graph can be checked against it bit for bit. It also models which filters
// the graph leaves idle in each routing, since an idle filter keeps its history.
class ReferenceCompressor {
public:
  enum {
    MiddleSide,
    Link,
    EnableCh1,
    EnableCh2,
    AttackCh1,
    ReleaseCh1,
    ThresholdCh1,
    RatioCh1,
    SoftnessCh1,
    MakeupCh1,
    AttackCh2,
    ReleaseCh2,
    ThresholdCh2,
    RatioCh2,
    SoftnessCh2,
    MakeupCh2,
    DryWet,
    Count
  };

  explicit ReferenceCompressor(double rate)
      : value{0, 0, 1, 1, 10, 10, 0, 2, -2, 0, 10, 10, 0, 2, -2, 0, 1} {
    Reset(rate);
  }

  // A new whole rate restarts every history; the smoothed gains start at unity.
  void Reset(double rate) {
    r = rate;
    power = {0, 0};
    smoothed = {1, 1};
  }

  void Process(const double* inL, const double* inR, double* outL, double* outR, int64_t n) {
    constexpr double K = 0.7071067811865476;
    const bool ms = value[MiddleSide] >= 0.5, link = value[Link] >= 0.5;
    const bool e1 = value[EnableCh1] >= 0.5, e2 = value[EnableCh2] >= 0.5;
    // The gain stage is computed, both channels at once, whenever either channel uses it.
    const bool compressing = e1 || e2;
    const double m = std::exp(-1.0 / (0.001 * r));
    const double makeup1 = std::pow(10.0, value[MakeupCh1] / 20.0);
    const double makeup2 = std::pow(10.0, (link ? value[MakeupCh1] : value[MakeupCh2]) / 20.0);
    const double dw = value[DryWet];
    lowestGain = {1.0, 1.0};

    for (int64_t j = 0; j < n; ++j) {
      const double L = inL[j], R = inR[j];
      const double c1 = ms ? K * (L + R) : L;
      const double c2 = ms ? K * (L - R) : R;
      double d0 = c1, d1 = c2;
      if (compressing) {
        power[0] = ((1 - m) * c1) * c1 + m * power[0];
        power[1] = ((1 - m) * c2) * c2 + m * power[1];
        double g1, g2;
        if (link) {
          g1 = g2 = Smooth(0, CurveGain(0, power[0] + power[1]));
        } else {
          g1 = Smooth(0, CurveGain(0, power[0]));
          g2 = Smooth(1, CurveGain(1, power[1]));
        }
        if (e1) d0 = makeup1 * (g1 * c1);
        if (e2) d1 = makeup2 * (g2 * c2);
        if (e1 && g1 < lowestGain[0]) lowestGain[0] = g1;
        if (e2 && g2 < lowestGain[1]) lowestGain[1] = g2;
      }
      const double w1 = ms ? K * (d0 + d1) : d0;
      const double w2 = ms ? K * (d0 - d1) : d1;
      outL[j] = dw * w1 + (1 - dw) * L;
      outR[j] = dw * w2 + (1 - dw) * R;
    }
  }

  // Gain reduction of the last Process call per processed channel, in dB (0 for none).
  double ReductionDb(int ch) const {
    const double g = lowestGain[static_cast<size_t>(ch)];
    return g < 1.0 ? -20.0 * std::log10(g) : 0.0;
  }

  std::array<double, Count> value;

private:
  static int Offset(int ch) { return ch == 0 ? 0 : AttackCh2 - AttackCh1; }

  static double TimeFactor(double ms, double rate) {
    return std::exp(-1.0 / ((ms * 0.001) * rate));
  }

  // Soft-knee curve looked up at the power relative to the threshold in steps of 1/64.
  double CurveGain(int ch, double x) const {
    const int o = Offset(ch);
    const double reciprocal = 1 / std::pow(10.0, value[ThresholdCh1 + o] / 10.0);
    const double ratio = value[RatioCh1 + o];
    const double softness = std::pow(10.0, value[SoftnessCh1 + o]);
    const double v = (reciprocal * x) * 64;
    int64_t k = std::isnan(v) || !(v > -1.0 && v < 131072.0) ? 131071 : static_cast<int64_t>(v);
    if (k == 0) return 1.0;
    const double level = 10 * std::log10(static_cast<double>(k) * 0.015625);
    const double knee = std::sqrt(level * level + softness);
    const double exponent = (((knee + level) / -40) * (ratio - 1)) / ratio;
    return std::pow(10.0, exponent);
  }

  // The attack time sets the factor used while the gain falls, the release time the other one.
  double Smooth(int ch, double x) {
    const int o = Offset(ch);
    const double falling = TimeFactor(value[AttackCh1 + o], r);
    const double rising = TimeFactor(value[ReleaseCh1 + o], r);
    const double k = smoothed[ch] > x ? falling : rising;
    smoothed[ch] = (1 - k) * x + k * smoothed[ch];
    return smoothed[ch];
  }

  double r = 44100.0;
  std::array<double, 2> power{};
  std::array<double, 2> smoothed{};
  std::array<double, 2> lowestGain{1.0, 1.0};
};
