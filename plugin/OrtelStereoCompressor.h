#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "dsp/ApplyGainFilter.h"
#include "dsp/AttackReleaseFilter.h"
#include "dsp/DryWetFilter.h"
#include "dsp/GainCompressorFilter.h"
#include "dsp/InPointerFilter.h"
#include "dsp/MiddleSideFilter.h"
#include "dsp/OutPointerFilter.h"
#include "dsp/PipelineGlobalSinkFilter.h"
#include "dsp/PowerFilter.h"
#include "dsp/SumFilter.h"
#include "dsp/VolumeFilter.h"
#include "framework/IPlugAdapterCore.h"
#include "plugin/ParameterTable.h"

class IControl;

// The gain smoother, which also finds the smallest gain of each block it computes, for the
// gain-reduction measurement: right after the block, while the gains are still in the cache.
class GainSmoother : public Ortel::AttackReleaseFilter {
public:
  using Ortel::AttackReleaseFilter::AttackReleaseFilter;
  // The lowest gain of the blocks computed since the last StartCall(): a processing call may run
  // the graph in several pieces.
  double LowestGainOfLastBlock() const { return mLowestGain; }
  void StartCall() { mLowestGain = 1.0; }

protected:
  void process_impl(int64_t size) override;

private:
  double mLowestGain = 1.0;
};

// Stereo compressor: two detector/gain-curve/smoother chains, optionally on middle/side, optionally
// linked to one detector, each switchable, with make-up gain and a dry/wet mix. The framework owns
// the parameter values; the graph below is rewired and retuned from them under the instance lock.
class OrtelStereoCompressor : public IPlugAdapterCore {
public:
  OrtelStereoCompressor();
  ~OrtelStereoCompressor() override;

  void OnReset() override;
  void OnParameterChange(int paramIdx) override;
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
  bool ProcessBlockNarrowing(double** inputs, float** outputs, int nFrames) override;
  void OnClearHistory() override;

  // The middle/side encoder and decoder each scale by this, so the round trip has unit gain.
  static constexpr double kMiddleSideVolume = 0.7071067811865476;  // sqrt(0.5)
  // The longest piece the graph computes at once; a processing call runs longer blocks piece by
  // piece. The twelve double-precision buffers of a short piece keep a session's round of many
  // instances in the caches; each piece also costs the graph's per-block bookkeeping, which an
  // instance alone pays in full. 256 keeps one instance as fast as whole blocks did.
  static constexpr int64_t kGraphPieceFrames = 256;

  // The graph as Graphviz dot: every filter, every fixed connection as the filters hold it, and
  // each rewired port's sources from the routing table, labelled with the switch settings that
  // select them (docs/graph.svg is drawn from it). Changes nothing; not on the audio thread.
  std::string GraphDot();

protected:
  // The input ports the four switches rewire; OrtelStereoCompressorRouting.cpp has the table of
  // their sources in every routing.
  enum RoutedPort {
    kPowerCh1,     // power_ch1.0: the detector's signal
    kPowerCh2,     // power_ch2.0
    kSignalCh1,    // apply_gain.1: the signal the gain applies to
    kSignalCh2,    // apply_gain.3
    kWetCh1,       // dry_wet_mixer.0: the processed signal
    kWetCh2,       // dry_wet_mixer.2
    kDecoderCh1,   // ms_decoder.0
    kDecoderCh2,   // ms_decoder.1
    kDetectorCh1,  // gain_computer_ch1.0
    kGainCh2,      // apply_gain.2: channel 2's gain
  };
  static constexpr int kRoutedPortCount = kGainCh2 + 1;
  struct Port {
    Ortel::BaseFilter* filter;
    int32_t index;
  };
  struct Connection {
    Port input;
    Port source;
  };
  struct Routing {
    bool middleSide;
    bool linked;
    bool enabled1;
    bool enabled2;
  };

  void DefineParameters();
  struct NamedFilter {
    Ortel::BaseFilter* filter;
    const char* name;
  };
  // Every filter of the graph in the order the default routing computes them, the middle/side
  // filters and the driver last: OnReset sizes their buffers in this order, so that the buffers
  // a block writes one after another lie one after another.
  std::array<NamedFilter, 20> Filters();
  void ConnectGraph();  // OrtelStereoCompressorRouting.cpp, as the five below
  Routing CurrentRouting() const;
  Connection Route(RoutedPort port, const Routing& routing);
  static void Connect(const Connection& connection);
  void Rewire(std::initializer_list<RoutedPort> ports);  // in this order, for the current switches
  void BuildEditor();                                    // OrtelStereoCompressorEditor.cpp
  void SetChannel2Grayed(bool grayed);
  // One block through the graph into the host's arrays (double, or float narrowed by the sinks).
  template <class Sample>
  void RunGraph(double** inputs, Sample** outputs, int nFrames);
  // The deepest reduction of the block just processed, per channel after the routing.
  void PublishGainReduction(int64_t nFrames);

  // Declaration order is construction order; destruction runs the other way, driver first.
  Ortel::InPointerFilter input_left;
  Ortel::InPointerFilter input_right;
  Ortel::MiddleSideFilter ms_encoder;
  Ortel::VolumeFilter ms_encoder_volume;
  Ortel::PowerFilter power_ch1;
  Ortel::PowerFilter power_ch2;
  Ortel::SumFilter power_sum;
  GainSmoother gain_smoother_ch1;
  GainSmoother gain_smoother_ch2;
  Ortel::GainCompressorFilter gain_computer_ch1;
  Ortel::GainCompressorFilter gain_computer_ch2;
  Ortel::ApplyGainFilter apply_gain;
  Ortel::VolumeFilter makeup_ch1;
  Ortel::VolumeFilter makeup_ch2;
  Ortel::MiddleSideFilter ms_decoder;
  Ortel::VolumeFilter ms_decoder_volume;
  Ortel::DryWetFilter dry_wet_mixer;
  Ortel::OutPointerFilter output_left;
  Ortel::OutPointerFilter output_right;
  Ortel::PipelineGlobalSinkFilter pipeline;
  // Editor knobs of parameters 10 to 15, greyed while the channels are linked. Owned by the
  // editor surface; null while no editor has been built.
  std::array<IControl*, 6> channel2_controls{};
};
