#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/IPlugBase.h"

// The host-independent half of the VST3 adapter. It knows nothing of COM: host/ translates
// every ABI call into one of these and maps the answers back to result codes.

constexpr uint32_t kPresetParamId = 1886548852;  // 'prst'
constexpr uint32_t kBypassParamId = 1651532147;  // 'bpas'

// Parameter flags as the host sees them.
constexpr int32_t kParamCanAutomate = 1;
constexpr int32_t kParamIsList = 1 << 3;
constexpr int32_t kParamIsProgramChange = 1 << 15;
constexpr int32_t kParamIsBypass = 1 << 16;

struct ExportedParameter {
  uint32_t id;
  std::string title;
  std::string units;
  int32_t stepCount;
  double defaultNormalized;
  int32_t flags;
  int32_t unitId;
  int32_t precision;
  std::vector<std::string> listTexts;  // texts of a list parameter in value order, else empty
};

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

class ByteSource {
public:
  virtual ~ByteSource() = default;
  virtual bool Read(void* dst, int32_t n, int32_t* bytesRead) = 0;
};

class ByteSink {
public:
  virtual ~ByteSink() = default;
  virtual bool Write(const void* src, int32_t n) = 0;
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
};

struct ProcessSetupCopy {
  int32_t processMode = 0;
  int32_t sampleSizeBits = 32;
  int32_t maxSamplesPerBlock = 0;
  double sampleRate = 44100.0;
};

class IPlugVST3 : public IPlugBase {
public:
  explicit IPlugVST3(const IPlugConfig& config);

  // Controller thread. Builds the exported list and restores preset 0; a second call on an
  // initialised instance answers false but restores preset 0 again.
  bool Initialize();
  void Terminate();
  bool IsInitialized() const { return mInitialized.load(); }
  bool SetActive(bool active);  // takes and releases the instance lock

  // Not on the audio thread. Refuses sample sizes other than 32/64 and a rate that is not a finite
  // positive 32-bit whole number of Hz after truncation. Stores rate and maximum block (the bypass
  // stays as it is), sizes the conversion buffers (default size for a maximum below 1), then
  // OnReset.
  bool SetupProcessing(int32_t sampleSizeBits, double sampleRate, int32_t maxSamplesPerBlock,
                       int32_t processMode);
  const ProcessSetupCopy& GetProcessSetup() const { return mSetup; }

  // Audio thread, takes the instance lock. Never throws, never allocates: on failure the outputs
  // are silenced and the answer is false.
  bool ProcessHostBlock(const HostBlock& block) noexcept;
  bool IsBypassed() const { return mBypass.load(std::memory_order_relaxed); }
  // A host that speaks in real values (LV2 ports): the same path as a normalised change in a
  // block, store (clamped, NaN keeps the value), bound control, OnParameterChange, without a
  // round trip through the normalised value. Takes the instance lock; call before the block.
  void ApplyPlainParameterChange(int paramIdx, double value);

  // Exported parameters: "Preset" (when there are presets), "Bypass", then the plug-in's own.
  int ExportedParameterCount() const;
  const ExportedParameter* ExportedParameterAt(int position) const;

  // Controller queries and conversions; no lock, they touch only stored values. "Bypass" is on
  // above 0.5 and reads as "off"/"on"; "Preset" reads as the preset's name.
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
  void BuildExportedParameters() const;
  void AllocateBuffers(int32_t frames);  // throws std::bad_alloc, leaving the old buffers
  double* InBuffer(int32_t channel);
  double* OutBuffer(int32_t channel);
  void DeliverParameterChanges(const HostBlock& block);
  void ApplyChange(const ParamChange& change);
  void ParameterStored(int paramIdx);  // bound control and OnParameterChange after a store
  void ProcessPieces(const HostBlock& block);
  void BypassCopy(const HostBlock& block) const;
  static void WriteSilence(const HostBlock& block) noexcept;
  int PresetIndexFor(double normalized) const;  // clamped into the presets; needs one
  const IParam* ParamForId(uint32_t id) const;
  IParam* ParamForId(uint32_t id);

  mutable std::once_flag mExportOnce;
  mutable std::vector<ExportedParameter> mExported;
  std::atomic<bool> mInitialized{false};
  std::atomic<bool> mBypass{false};
  ProcessSetupCopy mSetup;

  // Touched only under the instance lock once processing may run.
  int32_t mBufferFrames = 0;
  size_t mBufferStride = 0;
  std::vector<double> mBuffer;  // input channels, then output channels, mBufferStride apart
  std::vector<double*> mInPtrs;
  std::vector<double*> mOutPtrs;
  std::vector<float*> mOutPtrs32;
};
