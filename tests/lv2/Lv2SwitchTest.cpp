// The LV2 plug-in's switches as a lilv host drives them: toggled ports and the enabled port read
// as LV2 defines them, and a change of the enabled port crossfades instead of clicking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Lv2Rig.h"

using lv2rig::Audio;

namespace {

constexpr int kRate = 48000;
// The crossfade's length at the test rate, as the README states it.
const int kFade = static_cast<int>(std::lround(lv2host::kEnabledFadeMs * 0.001 * kRate));

// Heavy compression with make-up, so that the processed signal is far from the input.
lv2rig::Settings Squashing() {
  lv2rig::Settings s = lv2rig::DefaultSettings();
  for (int c = 0; c < 2; ++c) {
    s.values[c ? ParamThresholdCh2 : ParamThresholdCh1] = -30.0f;
    s.values[c ? ParamRatioCh2 : ParamRatioCh1] = 10.0f;
    s.values[c ? ParamMakeupGainCh2 : ParamMakeupGainCh1] = 6.0f;
    s.values[c ? ParamAttackCh2 : ParamAttackCh1] = 2.0f;
  }
  return s;
}

// Two steady tones, one a channel, each at its peak every 320 and 480 frames (so at the frames
// the tests switch at): there a hard switch would jump by most of the level the compression
// takes away.
const Audio& Signal() {
  static const Audio signal = [] {
    Audio a(kRate);
    for (int i = 0; i < kRate; ++i) {
      a.ch[0][static_cast<size_t>(i)] = static_cast<float>(0.8 * std::cos(2.0 * M_PI * i / 320.0));
      a.ch[1][static_cast<size_t>(i)] = static_cast<float>(0.6 * std::cos(2.0 * M_PI * i / 480.0));
    }
    return a;
  }();
  return signal;
}

// The signal in runs of `run` frames; before the run at each frame `f` where `at(f)` answers a
// value, the enabled port takes it.
Audio RunLv2(const lv2rig::Settings& settings, const Audio& in, int run,
             const std::function<float(int)>& at) {
  lv2rig::Instance inst(kRate);
  inst.Apply(settings);
  Audio out(in.frames());
  for (int offset = 0; offset < in.frames(); offset += run) {
    const float value = at(offset);
    if (!std::isnan(value)) inst.Control(lv2host::kPortEnabled) = value;
    inst.Run(in, out, offset, std::min(run, in.frames() - offset));
  }
  return out;
}

std::function<float(int)> Steady(float value) {
  return [value](int offset) { return offset == 0 ? value : NAN; };
}

// The same signal from `from` on through a fresh instance, enabled: what the processing makes of
// it when it starts there, placed at the same frames.
Audio ProcessedFrom(const lv2rig::Settings& s, const Audio& in, int from) {
  Audio tail(in.frames() - from);
  for (int c = 0; c < 2; ++c)
    std::copy(in.ch[c].begin() + from, in.ch[c].end(), tail.ch[c].begin());
  const Audio done = RunLv2(s, tail, 64, Steady(1.0f));
  Audio placed(in.frames());
  for (int c = 0; c < 2; ++c)
    std::copy(done.ch[c].begin(), done.ch[c].end(), placed.ch[c].begin() + from);
  return placed;
}

double LargestStep(const Audio& a, int from, int to) {
  double largest = 0.0;
  for (const auto& ch : a.ch)
    for (int i = std::max(from, 1); i < to; ++i)
      largest = std::max(largest, std::fabs(static_cast<double>(ch[i]) - ch[i - 1]));
  return largest;
}

bool SameFrames(const Audio& a, const Audio& b, int from, int to) {
  for (int c = 0; c < 2; ++c)
    if (!std::equal(a.ch[c].begin() + from, a.ch[c].begin() + to, b.ch[c].begin() + from))
      return false;
  return true;
}

// Every frame of [from, to) lies between the processed and the unprocessed signal, and no step
// around it is larger than the larger of their own steps there: a crossfade, not a jump. The
// processed signal may start at `from`.
void ExpectCrossfade(const Audio& out, const Audio& wet, const Audio& dry, int from, int to) {
  for (int c = 0; c < 2; ++c)
    for (int i = from; i < to; ++i) {
      const float lo = std::min(wet.ch[c][i], dry.ch[c][i]);
      const float hi = std::max(wet.ch[c][i], dry.ch[c][i]);
      ASSERT_GE(out.ch[c][i], lo - 1e-6f) << "channel " << c << " frame " << i;
      ASSERT_LE(out.ch[c][i], hi + 1e-6f) << "channel " << c << " frame " << i;
    }
  const int a = std::max(from - 8, 1), b = std::min(to + 8, out.frames());
  const double own = std::max(LargestStep(wet, from + 1, b), LargestStep(dry, a, b));
  EXPECT_LE(LargestStep(out, a, b), own);
}

TEST(Lv2Switches, ToggledPortsAndEnabledAreOnForAnyValueAboveZero) {
  const Audio& in = Signal();
  const lv2rig::Settings base = Squashing();
  const float values[] = {
      0.3f, 1e-6f, std::numeric_limits<float>::denorm_min(), 0.5f, 0.7f, -1e-6f, -1.0f, 0.0f};
  for (int param : {ParamMiddleSide, ParamLinkChannels, ParamEnableCh1, ParamEnableCh2}) {
    lv2rig::Settings on = base, off = base;
    on.values[param] = 1.0f;
    off.values[param] = 0.0f;
    const Audio onOut = lv2rig::ProcessLv2(on, in, 512);
    const Audio offOut = lv2rig::ProcessLv2(off, in, 512);
    ASSERT_NE(onOut.ch, offOut.ch) << kParameterTable[param].symbol;
    for (float v : values) {
      SCOPED_TRACE(std::string(kParameterTable[param].symbol) + " at " + std::to_string(v));
      lv2rig::Settings s = base;
      s.values[param] = v;
      EXPECT_EQ(lv2rig::ProcessLv2(s, in, 512).ch, (v > 0.0f ? onOut : offOut).ch);
    }
  }
  const Audio processed = RunLv2(base, in, 512, Steady(1.0f));
  ASSERT_NE(processed.ch, in.ch);
  for (float v : values) {
    SCOPED_TRACE("enabled at " + std::to_string(v));
    EXPECT_EQ(RunLv2(base, in, 512, Steady(v)).ch, (v > 0.0f ? processed : in).ch);
  }
}

// Switched off and on at a run boundary, the output is exact up to the switch and from one
// crossfade's length after it, and a crossfade between the two in that time.
TEST(Lv2Switches, EnabledCrossfadesInBothDirections) {
  const Audio& in = Signal();
  const lv2rig::Settings s = Squashing();
  constexpr int kAt = 24000;
  for (int run : {64, 1000, 4096 + 37}) {
    SCOPED_TRACE("runs of " + std::to_string(run));
    const int at = kAt - kAt % run;

    const Audio steady = RunLv2(s, in, run, Steady(1.0f));
    const Audio off = RunLv2(s, in, run, [at](int f) {
      return f == 0 ? 1.0f : f == at ? 0.0f : NAN;
    });
    EXPECT_TRUE(SameFrames(off, steady, 0, at));
    EXPECT_TRUE(SameFrames(off, in, at + kFade, in.frames()));
    EXPECT_FALSE(SameFrames(off, in, at + kFade / 2, at + kFade / 2 + 1));
    ExpectCrossfade(off, steady, in, at, at + kFade);

    const Audio on = RunLv2(s, in, run, [at](int f) {
      return f == 0 ? 0.0f : f == at ? 1.0f : NAN;
    });
    const Audio processed = ProcessedFrom(s, in, at);
    EXPECT_TRUE(SameFrames(on, in, 0, at));
    EXPECT_TRUE(SameFrames(on, processed, at + kFade, in.frames()));
    EXPECT_FALSE(SameFrames(on, processed, at + kFade / 2, at + kFade / 2 + 1));
    ExpectCrossfade(on, processed, in, at, at + kFade);
  }
}

// Switched back half-way through a crossfade, the fade turns round where it is: after as long
// again the output is the unprocessed signal, with no jump on the way.
TEST(Lv2Switches, ASwitchBackMidCrossfadeTurnsTheFadeRound) {
  const Audio& in = Signal();
  const lv2rig::Settings s = Squashing();
  constexpr int kRun = 40;
  constexpr int kAt = 600 * kRun;
  const int back = kAt + (kFade / 2 / kRun) * kRun;
  const Audio out = RunLv2(s, in, kRun, [&](int f) {
    return f == 0 ? 0.0f : f == kAt ? 1.0f : f == back ? 0.0f : NAN;
  });
  const Audio processed = ProcessedFrom(s, in, kAt);
  EXPECT_TRUE(SameFrames(out, in, 0, kAt));
  ExpectCrossfade(out, processed, in, kAt, back + (back - kAt));
  EXPECT_TRUE(SameFrames(out, in, back + (back - kAt), in.frames()));
  EXPECT_FALSE(SameFrames(out, in, back - 1, back));
}

// Toggled again and again, faster than a crossfade and slower, in runs of changing length: no
// jump anywhere, every sample finite, and the unprocessed signal exactly once it has settled.
TEST(Lv2Switches, RepeatedTogglesNeverJump) {
  const Audio& in = Signal();
  const lv2rig::Settings s = Squashing();
  lv2rig::Instance inst(kRate);
  inst.Apply(s);
  Audio out(in.frames());
  constexpr int kLastToggle = 40000;
  int offset = 0;
  bool enabled = true;
  for (int k = 0; offset < in.frames(); ++k) {
    const int run = 17 + (k * 37) % 300;
    if (offset < kLastToggle && k % (1 + k % 5) == 0) enabled = !enabled;
    if (offset >= kLastToggle) enabled = false;
    inst.Control(lv2host::kPortEnabled) = enabled ? 1.0f : 0.0f;
    inst.Run(in, out, offset, std::min(run, in.frames() - offset));
    offset += run;
  }
  for (const auto& ch : out.ch)
    for (float v : ch) ASSERT_TRUE(std::isfinite(v));
  const Audio steady = RunLv2(s, in, 256, Steady(1.0f));
  const double own = std::max(LargestStep(steady, 1, in.frames()), LargestStep(in, 1, in.frames()));
  EXPECT_LE(LargestStep(out, 1, in.frames()), own);
  EXPECT_TRUE(SameFrames(out, in, kLastToggle + 400 + kFade, in.frames()));
}

}  // namespace
