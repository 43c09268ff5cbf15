#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/ByteStreams.h"
#include "framework/IPlugBase.h"

// What every format's adapter drives: the block path, parameter changes, bypass, value texts and
// the saved state. It knows no plug-in format: host/ translates each format's calls into these
// and maps the answers back. Parameters are named by their index; the bypass and a preset
// restore have ids of their own beside them.

struct ParamChange {  // last point of one host queue
  uint32_t id;
  double value;
};

// A host's parameter queues read where they are, so that any number of them applies in the
// host's order without being copied first.
class ParamChangeSource {
public:
  virtual int32_t Count() const = 0;
  // The change of queue `index`; false for a queue that carries none.
  virtual bool Get(int32_t index, ParamChange& change) const = 0;

protected:
  ~ParamChangeSource() = default;
};

struct HostBlock {
  int32_t numSamples = 0;
  bool doublePrecision = false;  // from the set-up's sample size
  // First input bus; null = no input.
  int32_t numInputs = 0;
  const float* const* in32 = nullptr;
  const double* const* in64 = nullptr;
  // First output bus; null = no output.
  int32_t numOutputs = 0;
  float* const* out32 = nullptr;
  double* const* out64 = nullptr;
  bool outputActive = true;
  const ParamChange* changes = nullptr;
  int32_t numChanges = 0;
  const ParamChangeSource* changeSource = nullptr;  // applied after `changes`

  // Both buses in the sample type T (float or double), which also sets the precision.
  template <class T>
  void SetBuses(const T* const* in, int32_t nIn, T* const* out, int32_t nOut) {
    doublePrecision = sizeof(T) == sizeof(double);
    numInputs = nIn;
    numOutputs = nOut;
    if constexpr (sizeof(T) == sizeof(double)) {
      in64 = in;
      out64 = out;
    } else {
      in32 = in;
      out32 = out;
    }
  }
};

struct ProcessingSetup {
  int32_t sampleSizeBits = 32;
  int32_t maxSamplesPerBlock = 0;
  double sampleRate = 44100.0;
};

class IPlugAdapterCore : public IPlugBase {
public:
  // Ids beside the parameter indices. The bypass is on above 0.5 and reads as "off"/"on"; a
  // preset change restores the preset its value names (value × number of presets, truncated).
  static constexpr uint32_t kBypassId = 0xFFFFFFFFu;
  static constexpr uint32_t kPresetId = 0xFFFFFFFEu;
  // Sample sizes, in bits, that processing can be set up for.
  static constexpr int32_t kFloat32Bits = 32;
  static constexpr int32_t kFloat64Bits = 64;

  explicit IPlugAdapterCore(const IPlugConfig& config);

  // Controller thread. Restores preset 0; a second call on an initialised instance answers false
  // but restores preset 0 again.
  bool Initialize();
  void Terminate();
  bool IsInitialized() const { return mInitialized.load(); }
  bool SetActive(bool active);  // takes and releases the instance lock

  // Not on the audio thread. Refuses sample sizes other than 32/64 and a rate that is not a finite
  // positive 32-bit whole number of Hz after truncation. Stores rate and maximum block (the bypass
  // stays as it is), sizes the conversion buffers (default size for a maximum below 1), then
  // OnReset.
  bool SetupProcessing(int32_t sampleSizeBits, double sampleRate, int32_t maxSamplesPerBlock);
  const ProcessingSetup& GetProcessSetup() const { return mSetup; }

  // Audio thread, takes the instance lock. Never throws, never allocates: on failure the outputs
  // are silenced and the answer is false.
  bool ProcessHostBlock(const HostBlock& block) noexcept;
  bool IsBypassed() const { return mBypass.load(std::memory_order_relaxed); }
  // A host that speaks in real values (LV2 ports): the same path as a normalised change in a
  // block, store (clamped, NaN keeps the value), bound control, OnParameterChange, without a
  // round trip through the normalised value. Takes the instance lock; call before the block.
  void ApplyPlainParameterChange(int paramIdx, double value);

  // Controller queries and conversions by parameter index or kBypassId; no lock, they touch only
  // stored values.
  double GetNormalized(uint32_t id) const;
  bool SetNormalized(uint32_t id,
                     double normalized);  // no notification but to the editor; NaN refused
  bool NormalizedToText(uint32_t id, double normalized, std::string& text) const;  // UTF-8
  bool TextToNormalized(uint32_t id, const char* text, double& normalized) const;
  double NormalizedToPlain(uint32_t id, double normalized) const;
  double PlainToNormalized(uint32_t id, double plain) const;

  // Any thread, takes the instance lock. The state is the SerializeParams block, then an int32
  // bypass. A restore reads the whole stream first: a read that fails, or a value that is not
  // finite, changes nothing and answers false; a short stream sets only the whole values it
  // delivers.
  bool SaveState(ByteSink& sink);
  bool LoadState(ByteSource& source);

  // Longest piece handed to ProcessBlock: longer blocks are cut, so conversion buffers stay
  // bounded.
  static constexpr int32_t kMaxPieceFrames = 16384;
  // Length of the pieces ProcessBlock is handed at most, from the last processing set-up.
  int32_t GetPieceFrames() const { return mBufferFrames; }

private:
  void AllocateBuffers(int32_t frames);  // throws std::bad_alloc, leaving the old buffers
  double* InBuffer(int32_t channel);
  double* OutBuffer(int32_t channel);
  void DeliverParameterChanges(const HostBlock& block);
  void ApplyChange(const ParamChange& change);
  void ParameterStored(int paramIdx);  // bound control and OnParameterChange after a store
  void ProcessPieces(const HostBlock& block);
  void BypassCopy(const HostBlock& block) const;
  static void WriteSilence(const HostBlock& block) noexcept;
  const IParam* ParamForId(uint32_t id) const;
  IParam* ParamForId(uint32_t id);

  std::atomic<bool> mInitialized{false};
  std::atomic<bool> mBypass{false};
  ProcessingSetup mSetup;

  // Touched only under the instance lock once processing may run.
  int32_t mBufferFrames = 0;
  size_t mBufferStride = 0;
  std::vector<double> mBuffer;  // input channels, then output channels, mBufferStride apart
  std::vector<double*> mInPtrs;
  std::vector<double*> mOutPtrs;
  std::vector<float*> mOutPtrs32;
};
