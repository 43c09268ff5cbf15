#include "plugin/OrtelStereoCompressor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "plugin/EditorLayout.h"
#include "plugin/PluginConfig.h"

#include "dsp/TargetClones.h"

#include "framework/graphics/IControl.h"

namespace {

IPlugConfig MakeConfig() {
  return IPlugConfig{ParamCount,
                     PluginConfig::kPresetCount,
                     PluginConfig::kChannelIO,
                     PluginConfig::kLatency,
                     PluginConfig::kEffectName,
                     PluginConfig::kProductName,
                     PluginConfig::kVendorName,
                     PluginConfig::kVendorVersion,
                     PluginConfig::kUniqueCode,
                     PluginConfig::kManufacturerCode,
                     EditorLayout::kWidth,
                     EditorLayout::kHeight};
}

// Per-sample weight of the previous output of a one-pole smoother with time constant t ms.
double TimeToFactor(double timeMs, double rate) {
  return std::exp(-1.0 / ((timeMs * 0.001) * rate));
}

// The graph runs at the whole part of the rate; a rate that has none runs nothing.
int32_t WholeRate(double rate) {
  return rate >= 1.0 && rate < 2147483648.0 ? static_cast<int32_t>(rate) : 0;
}

}  // namespace

OrtelStereoCompressor::OrtelStereoCompressor()
    : IPlugAdapterCore(MakeConfig()),
      input_left(nullptr, 1, 0, false),
      input_right(nullptr, 1, 0, false),
      ms_encoder(),
      ms_encoder_volume(2),
      power_ch1(1),
      power_ch2(1),
      power_sum(),
      gain_smoother_ch1(1),
      gain_smoother_ch2(1),
      gain_computer_ch1(1),
      gain_computer_ch2(1),
      apply_gain(2),
      makeup_ch1(1),
      makeup_ch2(1),
      ms_decoder(),
      ms_decoder_volume(2),
      dry_wet_mixer(2),
      output_left(nullptr, 1, 0, false),
      output_right(nullptr, 1, 0, false),
      pipeline() {
  DefineParameters();
  // The editor is built and attached here, before the default preset, so that it starts from
  // the parameters' values.
  BuildEditor();
  StoreDefaultPreset();

  // The channels usually have the same curve: one table then serves both.
  gain_computer_ch2.share_table_of(&gain_computer_ch1);
  ms_encoder_volume.set_volume(kMiddleSideVolume);
  ms_decoder_volume.set_volume(kMiddleSideVolume);

  pipeline.add_filter(&output_left);
  pipeline.add_filter(&output_right);

  ConnectGraph();
  OnReset();
}

OrtelStereoCompressor::~OrtelStereoCompressor() = default;

void OrtelStereoCompressor::DefineParameters() {
  for (const ParameterDefinition& p : kParameterTable) {
    if (p.isSwitch) {
      DefineSwitchParameter(p.name, p.defaultValue >= 0.5);
    } else {
      DefineContinuousParameter(p.name, p.defaultValue, p.minValue, p.maxValue, p.step, p.label);
      SetParameterShape(p.shape);
    }
  }
}

void OrtelStereoCompressor::SetChannel2Grayed(bool grayed) {
  for (IControl* control : channel2_controls)
    if (control) control->SetGrayed(grayed);
}

void OrtelStereoCompressor::OnParameterChange(int paramIdx) {
  ScopedLock lock(*this);
  const auto on = [this](int idx) { return GetParamValue(idx) >= 0.5; };
  const auto value = [this](int idx) { return GetParamValue(idx); };
  const double r = GetSampleRate();

  switch (paramIdx) {
    // Middle/side on also rewires the decoder's inputs, which the enable switches feed.
    case ParamMiddleSide:
      if (on(ParamMiddleSide))
        Rewire({kPowerCh1, kPowerCh2, kWetCh1, kWetCh2, kSignalCh1, kSignalCh2, kDecoderCh1,
                kDecoderCh2});
      else
        Rewire({kPowerCh1, kPowerCh2, kSignalCh1, kSignalCh2, kWetCh1, kWetCh2});
      break;
    // Channel 2 takes channel 1's make-up while linked; only the make-up is re-applied.
    case ParamLinkChannels:
      Rewire({kDetectorCh1, kGainCh2});
      makeup_ch2.set_volume_db(
          value(on(ParamLinkChannels) ? ParamMakeupGainCh1 : ParamMakeupGainCh2));
      SetChannel2Grayed(on(ParamLinkChannels));
      break;
    case ParamEnableCh1:
      Rewire({kDecoderCh1, kWetCh1});
      break;
    case ParamEnableCh2:
      Rewire({kDecoderCh2, kWetCh2});
      break;

    // The smoother works on the gain, which falls as the signal rises: the compressor's attack is
    // the smoother's release factor and its release the smoother's attack factor.
    case ParamAttackCh1:
      gain_smoother_ch1.set_release_factor(TimeToFactor(value(ParamAttackCh1), r));
      break;
    case ParamReleaseCh1:
      gain_smoother_ch1.set_attack_factor(TimeToFactor(value(ParamReleaseCh1), r));
      break;
    // Thresholds are powers (the detector squares), hence / 10.
    case ParamThresholdCh1:
      gain_computer_ch1.set_threshold_factor(std::pow(10.0, value(ParamThresholdCh1) / 10.0));
      break;
    case ParamRatioCh1:
      gain_computer_ch1.set_ratio_factor(value(ParamRatioCh1));
      break;
    case ParamSoftnessCh1:
      gain_computer_ch1.set_softness_factor(std::pow(10.0, value(ParamSoftnessCh1)));
      break;
    case ParamMakeupGainCh1:
      makeup_ch1.set_volume_db(value(ParamMakeupGainCh1));
      if (on(ParamLinkChannels)) makeup_ch2.set_volume_db(value(ParamMakeupGainCh1));
      break;

    case ParamAttackCh2:
      gain_smoother_ch2.set_release_factor(TimeToFactor(value(ParamAttackCh2), r));
      break;
    case ParamReleaseCh2:
      gain_smoother_ch2.set_attack_factor(TimeToFactor(value(ParamReleaseCh2), r));
      break;
    case ParamThresholdCh2:
      gain_computer_ch2.set_threshold_factor(std::pow(10.0, value(ParamThresholdCh2) / 10.0));
      break;
    case ParamRatioCh2:
      gain_computer_ch2.set_ratio_factor(value(ParamRatioCh2));
      break;
    case ParamSoftnessCh2:
      gain_computer_ch2.set_softness_factor(std::pow(10.0, value(ParamSoftnessCh2)));
      break;
    // While linked channel 2 keeps channel 1's make-up until the link is released.
    case ParamMakeupGainCh2:
      if (!on(ParamLinkChannels)) makeup_ch2.set_volume_db(value(ParamMakeupGainCh2));
      break;

    case ParamDryWet:
      dry_wet_mixer.set_dry_wet(value(ParamDryWet));
      break;

    default:
      break;
  }
}

void OrtelStereoCompressor::OnReset() {
  ScopedLock lock(*this);
  const double r = GetSampleRate();
  const int32_t ri = WholeRate(r);
  const std::array<NamedFilter, 20> filters = Filters();
  // Every buffer is sized here for the longest piece the graph computes, so that no block
  // allocates; at the same rate the histories are kept while the buffers grow.
  const auto reserve = [&] {
    const int64_t frames = std::min<int64_t>(GetPieceFrames(), kGraphPieceFrames);
    for (const NamedFilter& f : filters) f.filter->reserve_block_size(frames);
  };
  // Already at this rate: keep every history and factor as it is.
  if (ri == pipeline.get_input_sampling_rate()) {
    reserve();
    return;
  }

  for (const NamedFilter& f : filters) {
    f.filter->set_input_sampling_rate(ri);
    f.filter->set_output_sampling_rate(ri);
  }
  reserve();
  // A compressor at rest applies no reduction: the smoothed gain starts at unity.
  gain_smoother_ch1.set_previous_output(1.0);
  gain_smoother_ch2.set_previous_output(1.0);

  // Factors from the unrounded rate; the detectors have a fixed 1 ms time constant.
  power_ch1.set_memory_factor(std::exp(-1.0 / (0.001 * r)));
  gain_smoother_ch1.set_release_factor(TimeToFactor(GetParamValue(ParamAttackCh1), r));
  gain_smoother_ch1.set_attack_factor(TimeToFactor(GetParamValue(ParamReleaseCh1), r));
  power_ch2.set_memory_factor(std::exp(-1.0 / (0.001 * r)));
  gain_smoother_ch2.set_release_factor(TimeToFactor(GetParamValue(ParamAttackCh2), r));
  gain_smoother_ch2.set_attack_factor(TimeToFactor(GetParamValue(ParamReleaseCh2), r));
}

void OrtelStereoCompressor::OnClearHistory() {
  ScopedLock lock(*this);
  for (const NamedFilter& f : Filters()) f.filter->clear_history();
  // As OnReset leaves them after a rate change.
  gain_smoother_ch1.set_previous_output(1.0);
  gain_smoother_ch2.set_previous_output(1.0);
  PublishGainReductionDb(0, 0.0);
  PublishGainReductionDb(1, 0.0);
}

template <class Sample>
void OrtelStereoCompressor::RunGraph(double** inputs, Sample** outputs, int nFrames) {
  const int64_t n = nFrames;
  input_left.set_pointer(inputs[0], n);
  output_left.set_pointer(outputs[0], n);
  input_right.set_pointer(inputs[1], n);
  output_right.set_pointer(outputs[1], n);
  gain_smoother_ch1.StartCall();
  gain_smoother_ch2.StartCall();
  // The pointer filters move on through the arrays piece by piece; an empty block still runs
  // the cycle once, as a single pass would.
  int64_t done = 0;
  do {
    const int64_t piece = std::min(n - done, kGraphPieceFrames);
    pipeline.process(piece);
    done += piece;
  } while (done < n);
  PublishGainReduction(n);
}

void OrtelStereoCompressor::ProcessBlock(double** inputs, double** outputs, int nFrames) {
  RunGraph(inputs, outputs, nFrames);
}

bool OrtelStereoCompressor::ProcessBlockNarrowing(double** inputs, float** outputs, int nFrames) {
  RunGraph(inputs, outputs, nFrames);
  return true;
}

namespace {

// Smallest gain of a block. Eight running minima keep the comparisons off one dependency chain;
// the vector type is one register in the AVX2 copy and a pair in the baseline one.
ORTEL_TARGET_CLONES
double LowestGain(const double* gain, int64_t n) {
  using Lanes = double __attribute__((vector_size(32)));
  Lanes low_a = {1.0, 1.0, 1.0, 1.0};
  Lanes low_b = low_a;
  int64_t j = 0;
  for (; j + 8 <= n; j += 8) {
    Lanes a;
    Lanes b;
    std::memcpy(&a, gain + j, sizeof a);
    std::memcpy(&b, gain + j + 4, sizeof b);
    // Lane by lane, exactly the scalar loop below (a NaN gain is passed over).
    low_a = a < low_a ? a : low_a;
    low_b = b < low_b ? b : low_b;
  }
  low_a = low_b < low_a ? low_b : low_a;
  double lowest = 1.0;
  for (int k = 0; k < 4; ++k) lowest = low_a[k] < lowest ? low_a[k] : lowest;
  for (; j < n; ++j) lowest = gain[j] < lowest ? gain[j] : lowest;
  return lowest;
}

}  // namespace

void GainSmoother::process_impl(int64_t size) {
  AttackReleaseFilter::process_impl(size);
  if (size <= 0) return;
  const double lowest = LowestGain(output_arrays[0], size);
  // As one pass over all the pieces would find it: NaN gains are passed over.
  if (lowest < mLowestGain) mLowestGain = lowest;
}

void OrtelStereoCompressor::PublishGainReduction(int64_t nFrames) {
  if (nFrames <= 0) return;
  const bool enabled1 = GetParamValue(ParamEnableCh1) >= 0.5;
  const bool enabled2 = GetParamValue(ParamEnableCh2) >= 0.5;
  const bool linked = GetParamValue(ParamLinkChannels) >= 0.5;
  // The same smoothers apply_gain reads: channel 2 takes channel 1's gain while linked.
  const double gain1 =
      enabled1 || (enabled2 && linked) ? gain_smoother_ch1.LowestGainOfLastBlock() : 1.0;
  double gain2 = 1.0;
  if (enabled2) gain2 = linked ? gain1 : gain_smoother_ch2.LowestGainOfLastBlock();
  PublishLowestGain(0, enabled1 ? gain1 : 1.0);
  PublishLowestGain(1, gain2);
}
