// Parameter mapping, linked operation and sample-rate resets of the compressor.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "tests/framework/MemoryStreams.h"
#include "tests/plugin/PluginHarness.h"

// Settings that go through pow(10, x) are exact against glibc's correctly rounded pow; the
// Windows C runtime's pow can be a unit in the last place off, so that build passes a tolerance.
#ifndef ORTEL_POW_RELATIVE_TOLERANCE
#define ORTEL_POW_RELATIVE_TOLERANCE 0.0
#endif
// With the default tolerance of 0.0 this demands exact equality, since EXPECT_NEAR then accepts no
// difference at all. The tolerance is relative: a value of 100 with 1e-15 may be off by 1e-13. The
// expected expression is evaluated twice, so it must have no side effects.
#define EXPECT_POW_EQ(actual, expected) \
  EXPECT_NEAR(actual, expected, std::abs(expected) * (ORTEL_POW_RELATIVE_TOLERANCE))

namespace {

// Passing a start index leaves out the samples in which the gain is still settling. The index must
// be below the length of the vector: at the length itself the mean becomes 0/0, and beyond it the
// unsigned subtraction wraps.
double Rms(const std::vector<double>& v, size_t from = 0) {
  double sum = 0;
  for (size_t i = from; i < v.size(); ++i) sum += v[i] * v[i];
  return std::sqrt(sum / static_cast<double>(v.size() - from));
}

// Each test gets a freshly initialised plug-in, so no smoothing history or setting carries over
// from one test to the next. Several tests build further instances and feed them the same part of
// the signal, so that a difference in output can come from settings or history alone.
class Compressor : public ::testing::Test {
protected:
  void SetUp() override { plug.Initialize(); }
  InspectableCompressor plug;
  StereoSignal signal = MakeSignal(8192);
};

// A time in ms becomes exp(-1 / (seconds * rate)): 1 ms at 44100 Hz gives exp(-1/44.1) = 0.97758,
// and 10 ms at 48000 Hz gives exp(-1/480) = 0.99792. The attack parameter lands in the smoother's
// release factor and the release parameter in its attack factor, so each half also checks that the
// opposite factor stays put.
TEST_F(Compressor, TimesBecomeFactorsWithAttackOnTheReleaseSide) {
  const double attackBefore = plug.gain_smoother_ch1.get_attack_factor();
  SetParam(plug, ParamAttackCh1, 1.0);
  EXPECT_EQ(plug.gain_smoother_ch1.get_release_factor(), 0.9775794252591526);
  EXPECT_EQ(plug.gain_smoother_ch1.get_attack_factor(), attackBefore);
  SetParam(plug, ParamAttackCh2, 1.0);
  EXPECT_EQ(plug.gain_smoother_ch2.get_release_factor(), 0.9775794252591526);

  ASSERT_TRUE(plug.SetupProcessing(64, 48000.0, 512));
  // Read after the set-up, because the change to 48000 Hz recomputes the factors; a value taken
  // earlier would differ for that reason alone.
  const double releaseBefore = plug.gain_smoother_ch1.get_release_factor();
  SetParam(plug, ParamReleaseCh1, 10.0);
  EXPECT_EQ(plug.gain_smoother_ch1.get_attack_factor(), 0.9979188352992993);
  EXPECT_EQ(plug.gain_smoother_ch1.get_release_factor(), releaseBefore);
  SetParam(plug, ParamReleaseCh2, 10.0);
  EXPECT_EQ(plug.gain_smoother_ch2.get_attack_factor(), 0.9979188352992993);
}

// Threshold is a power level, so -20 dB is 10^(-20/10) = 0.01 and its reciprocal 100. Make-up is
// an amplitude gain, so 6 dB is 10^(6/20) = 1.9953. Softness is a bare exponent of ten, while
// ratio and dry/wet arrive unchanged.
TEST_F(Compressor, LevelsRatiosAndMixReachTheirFilters) {
  SetParam(plug, ParamThresholdCh1, -20.0);
  EXPECT_POW_EQ(plug.gain_computer_ch1.get_threshold_reciprocal(), 1.0 / 0.01);
  SetParam(plug, ParamSoftnessCh1, -2.0);
  EXPECT_POW_EQ(plug.gain_computer_ch1.get_softness(), 0.01);
  SetParam(plug, ParamMakeupGainCh1, 6.0);
  EXPECT_EQ(plug.makeup_ch1.get_volume(), 1.9952623149688795);
  SetParam(plug, ParamRatioCh1, 37.0);
  EXPECT_EQ(plug.gain_computer_ch1.get_ratio(), 37.0);

  SetParam(plug, ParamThresholdCh2, -20.0);
  EXPECT_POW_EQ(plug.gain_computer_ch2.get_threshold_reciprocal(), 1.0 / 0.01);
  SetParam(plug, ParamSoftnessCh2, -4.0);
  EXPECT_POW_EQ(plug.gain_computer_ch2.get_softness(), std::pow(10.0, -4.0));
  SetParam(plug, ParamMakeupGainCh2, 6.0);
  EXPECT_EQ(plug.makeup_ch2.get_volume(), 1.9952623149688795);
  SetParam(plug, ParamRatioCh2, 100.0);
  EXPECT_EQ(plug.gain_computer_ch2.get_ratio(), 100.0);
  SetParam(plug, ParamDryWet, 0.37);
  EXPECT_EQ(plug.dry_wet_mixer.get_dry_wet(), 0.37);

  // Channel 1's settings never leak into channel 2.
  EXPECT_EQ(plug.gain_computer_ch1.get_ratio(), 37.0);
  EXPECT_POW_EQ(plug.gain_computer_ch1.get_softness(), 0.01);
}

TEST_F(Compressor, InitialisationDeliversThePresetToEveryFilter) {
  InspectableCompressor fresh;
  // Before the host initialises, the curves are still the library's: nothing is compressed.
  EXPECT_EQ(fresh.gain_computer_ch1.get_ratio(), 1.0);
  // This is already the 1 ms factor at 44100 Hz, exp(-1/44.1): the power filter has its time
  // constant before initialisation, unlike the curves.
  EXPECT_EQ(fresh.power_ch1.get_memory_factor(), 0.9775794252591526);
  fresh.Initialize();
  EXPECT_EQ(fresh.gain_computer_ch1.get_ratio(), 2.0);
  EXPECT_POW_EQ(fresh.gain_computer_ch2.get_softness(), 0.01);
  // The preset's threshold is 0 dB, a power of 1, and its make-up is 0 dB, a gain of 1.
  EXPECT_EQ(fresh.gain_computer_ch1.get_threshold_reciprocal(), 1.0);
  EXPECT_EQ(fresh.makeup_ch2.get_volume(), 1.0);
  EXPECT_EQ(fresh.dry_wet_mixer.get_dry_wet(), 1.0);
  EXPECT_EQ(fresh.ms_encoder_volume.get_volume(), std::sqrt(0.5));
  EXPECT_EQ(fresh.ms_decoder_volume.get_volume(), std::sqrt(0.5));
}

TEST_F(Compressor, IndicesOutsideTheTableChangeNothing) {
  InspectableCompressor twin;
  twin.Initialize();
  // Valid indices run from 0 to 16, so 17 is the first one past the end and -1 the last one before
  // the start. The twin gets no such calls, and equal output shows that no setting moved.
  for (int idx : {-1, 17, 1000}) plug.OnParameterChange(idx);
  EXPECT_EQ(RunBlock(plug, signal, 0, 1024).left, RunBlock(twin, signal, 0, 1024).left);
}

// The right channel peaks at 0.01, which is -40 dB and so 10 dB under its threshold of -30 dB.
// Only linking, where the loud left channel also drives the right one's gain, can pull it down.
// The first 1024 samples are left out of the levels to let the gain settle.
TEST_F(Compressor, LinkedALeftSignalAloneTurnsTheRightDownToo) {
  StereoSignal leftLoud = signal;
  for (size_t i = 0; i < leftLoud.right.size(); ++i)
    leftLoud.right[i] = 0.01 * std::sin(0.05 * static_cast<double>(i));
  SetParam(plug, ParamThresholdCh1, -30.0);
  SetParam(plug, ParamThresholdCh2, -30.0);
  SetParam(plug, ParamRatioCh1, 10.0);
  const StereoOut unlinked = RunBlock(plug, leftLoud, 0, 4096);
  // A second instance is needed because the first already holds 4096 samples of history, and both
  // runs have to start from the same state.
  InspectableCompressor linkedPlug;
  linkedPlug.Initialize();
  SetParam(linkedPlug, ParamThresholdCh1, -30.0);
  SetParam(linkedPlug, ParamThresholdCh2, -30.0);
  SetParam(linkedPlug, ParamRatioCh1, 10.0);
  SetParam(linkedPlug, ParamLinkChannels, 1.0);
  const StereoOut linked = RunBlock(linkedPlug, leftLoud, 0, 4096);
  // The quiet right channel is below its own threshold, so alone it is hardly touched.
  EXPECT_GT(Rms(unlinked.right, 1024), 0.9 * Rms(leftLoud.right, 1024));
  EXPECT_LT(Rms(linked.right, 1024), 0.5 * Rms(unlinked.right, 1024));
}

// Linking adds the two channels' powers, so equal channels read 10*log10(2) = 3.01 dB higher. An
// unlinked run with its threshold at -23.01 dB should therefore reach the same level as a linked
// one at -20 dB. The last check makes sure that the 3 dB matter, as otherwise a link that did
// nothing could pass.
TEST_F(Compressor, LinkedTwoEqualChannelsActAsIfTheirPowerDoubled) {
  StereoSignal mono = signal;
  mono.right = mono.left;
  const auto run = [&](bool link, double threshold) {
    InspectableCompressor p;
    p.Initialize();
    SetParam(p, ParamRatioCh1, 8.0);
    SetParam(p, ParamThresholdCh1, threshold);
    SetParam(p, ParamLinkChannels, link ? 1.0 : 0.0);
    return RunBlock(p, mono, 0, 8192);
  };
  const StereoOut linked = run(true, -20.0);
  const StereoOut lowered = run(false, -20.0 - 10.0 * std::log10(2.0));
  const StereoOut plain = run(false, -20.0);
  EXPECT_EQ(linked.left, linked.right);
  EXPECT_NEAR(Rms(linked.left, 2048) / Rms(lowered.left, 2048), 1.0, 2e-3);
  EXPECT_LT(Rms(linked.left, 2048), 0.9 * Rms(plain.left, 2048));
}

// While linked, channel 2's own make-up is stored but not applied. The 20 dB set during the link
// shows up as a gain of 10 once the link is released, and until then channel 2 follows channel 1,
// from 6 dB to 3 dB.
TEST_F(Compressor, LinkedChannelTwoKeepsChannelOnesMakeup) {
  SetParam(plug, ParamMakeupGainCh1, 6.0);
  SetParam(plug, ParamMakeupGainCh2, 12.0);
  EXPECT_EQ(plug.makeup_ch2.get_volume(), std::pow(10.0, 12.0 / 20.0));
  SetParam(plug, ParamLinkChannels, 1.0);
  EXPECT_EQ(plug.makeup_ch2.get_volume(), std::pow(10.0, 6.0 / 20.0));
  SetParam(plug, ParamMakeupGainCh2, 20.0);
  EXPECT_EQ(plug.makeup_ch2.get_volume(), std::pow(10.0, 6.0 / 20.0));
  SetParam(plug, ParamMakeupGainCh1, 3.0);
  EXPECT_EQ(plug.makeup_ch2.get_volume(), std::pow(10.0, 3.0 / 20.0));
  SetParam(plug, ParamLinkChannels, 0.0);
  EXPECT_EQ(plug.makeup_ch2.get_volume(), 10.0);

  // A state saved while linked restores channel 1's make-up on channel 2.
  SetParam(plug, ParamLinkChannels, 1.0);
  // The saved state has to keep both facts apart: channel 2's stored 20 dB and the 3 dB in force
  // because of the link.
  MemorySink saved;
  ASSERT_TRUE(plug.SaveState(saved));
  InspectableCompressor restored;
  restored.Initialize();
  MemorySource source(saved.bytes);
  ASSERT_TRUE(restored.LoadState(source));
  EXPECT_EQ(restored.GetParamValue(ParamMakeupGainCh2), 20.0);
  EXPECT_EQ(restored.makeup_ch2.get_volume(), std::pow(10.0, 3.0 / 20.0));
}

TEST_F(Compressor, ChannelTwoSettingsWaitWhileLinkedAndApplyOnRelease) {
  InspectableCompressor twin;
  twin.Initialize();
  // Both instances get the same channel 1 settings and the link; the channel 2 settings that
  // follow go to one of them alone.
  for (IPlugBase* p : {static_cast<IPlugBase*>(&plug), static_cast<IPlugBase*>(&twin)}) {
    SetParam(*p, ParamThresholdCh1, -20.0);
    SetParam(*p, ParamLinkChannels, 1.0);
  }
  SetParam(plug, ParamAttackCh2, 50.0);
  SetParam(plug, ParamReleaseCh2, 2.0);
  SetParam(plug, ParamThresholdCh2, -35.0);
  SetParam(plug, ParamRatioCh2, 50.0);
  SetParam(plug, ParamSoftnessCh2, -0.5);
  const StereoOut a = RunBlock(plug, signal, 0, 2048);
  const StereoOut b = RunBlock(twin, signal, 0, 2048);
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.right, b.right);

  // Both are unlinked so that the channel 2 settings remain the one difference between them. The
  // 50 ms attack set during the link now appears in the release factor, as exp(-1/2205) at 44100
  // Hz.
  SetParam(plug, ParamLinkChannels, 0.0);
  SetParam(twin, ParamLinkChannels, 0.0);
  EXPECT_EQ(plug.gain_smoother_ch2.get_release_factor(),
            std::exp(-1.0 / ((50.0 * 0.001) * 44100.0)));
  EXPECT_EQ(plug.gain_computer_ch2.get_ratio(), 50.0);
  EXPECT_NE(RunBlock(plug, signal, 2048, 2048).right, RunBlock(twin, signal, 2048, 2048).right);
}

TEST_F(Compressor, ResetAtTheSameRateTouchesNothing) {
  InspectableCompressor twin;
  twin.Initialize();
  SetParam(plug, ParamThresholdCh1, -25.0);
  SetParam(twin, ParamThresholdCh1, -25.0);
  const StereoOut first = RunBlock(plug, signal, 0, 1000);
  EXPECT_EQ(first.left, RunBlock(twin, signal, 0, 1000).left);

  // A stored but undelivered attack would show if the reset recomputed the factors.
  plug.GetParam(ParamAttackCh1)->Set(80.0);
  const double release = plug.gain_smoother_ch1.get_release_factor();
  // The rate is the one already in use, so neither this call nor the reset may recompute factors
  // or clear histories.
  ASSERT_TRUE(plug.SetupProcessing(32, 44100.0, 512));
  plug.OnReset();
  EXPECT_EQ(plug.gain_smoother_ch1.get_release_factor(), release);
  plug.GetParam(ParamAttackCh1)->Set(10.0);
  // The smoothing carries on across both resets.
  EXPECT_EQ(RunBlock(plug, signal, 1000, 1000).left, RunBlock(twin, signal, 1000, 1000).left);
}

// The decision to reset compares whole-number rates, while the factors are computed from the exact
// rate. Going from 44100 to 44100.7 Hz therefore keeps exp(-1/44.1), but arriving from 48000 Hz
// yields exp(-1/44.1007).
TEST_F(Compressor, FractionalRateRunsTheGraphAtItsWholePartAndTheFactorsAtTheRate) {
  SetParam(plug, ParamThresholdCh1, -25.0);
  // From 44100 Hz the whole part does not change, so nothing is recomputed at all.
  ASSERT_TRUE(plug.SetupProcessing(64, 44100.7, 512));
  EXPECT_EQ(plug.power_ch1.get_memory_factor(), 0.9775794252591526);

  ASSERT_TRUE(plug.SetupProcessing(64, 48000.0, 512));
  RunBlock(plug, signal, 0, 777);  // history that the next reset has to clear
  ASSERT_TRUE(plug.SetupProcessing(64, 44100.7, 512));
  EXPECT_EQ(plug.pipeline.get_input_sampling_rate(), 44100);
  EXPECT_EQ(plug.power_ch1.get_output_sampling_rate(), 44100);
  EXPECT_EQ(plug.power_ch1.get_memory_factor(), std::exp(-1.0 / (0.001 * 44100.7)));
  EXPECT_EQ(plug.power_ch2.get_memory_factor(), std::exp(-1.0 / (0.001 * 44100.7)));
  EXPECT_EQ(plug.gain_smoother_ch1.get_release_factor(),
            std::exp(-1.0 / ((10.0 * 0.001) * 44100.7)));
  EXPECT_EQ(plug.gain_smoother_ch2.get_attack_factor(),
            std::exp(-1.0 / ((10.0 * 0.001) * 44100.7)));

  // The model starts without history at sample 777, so exact agreement also proves that the
  // plug-in's history was cleared. Its threshold has to be set as well, because the plug-in's
  // parameters survive a reset.
  ReferenceCompressor model(44100.7);
  model.value[ReferenceCompressor::ThresholdCh1] = -25.0;
  const StereoOut expected = RunModel(model, signal, 777, 2000);
  const StereoOut actual = RunBlock(plug, signal, 777, 2000);
  EXPECT_EQ(actual.left, expected.left);
  EXPECT_EQ(actual.right, expected.right);
}

// The memory factor becomes exp(-1/48), which is 1 ms at 48000 Hz. A model that has not heard the
// first 3000 samples matches exactly only if the plug-in has forgotten them.
TEST_F(Compressor, ANewRateRestartsEveryHistory) {
  RunBlock(plug, signal, 0, 3000);
  ASSERT_TRUE(plug.SetupProcessing(32, 48000.0, 512));
  EXPECT_EQ(plug.power_ch1.get_memory_factor(), 0.9793821813312401);
  ReferenceCompressor model(48000.0);
  const StereoOut expected = RunModel(model, signal, 3000, 1500);
  EXPECT_EQ(RunBlock(plug, signal, 3000, 1500).left, expected.left);
}

}  // namespace
