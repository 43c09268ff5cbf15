#include "framework/IPlugAdapterCore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dsp/DenormalGuard.h"
#include "dsp/TargetClones.h"

namespace {

constexpr int32_t kDefaultBufferFrames = 512;  // until the host sets processing up
constexpr int32_t kStateBypassBytes = 4;
constexpr const char* kBypassTexts[2] = {"off", "on"};

// The sample-size conversions at the edge of every block, compiled for AVX2 too.
ORTEL_TARGET_CLONES
void Widen(const float* __restrict in, double* __restrict out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = in[i];
}

ORTEL_TARGET_CLONES
void Narrow(const double* __restrict in, float* __restrict out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(in[i]);
}

}  // namespace

IPlugAdapterCore::IPlugAdapterCore(const IPlugConfig& config) : IPlugBase(config) {
  mInPtrs.resize(static_cast<size_t>(NInChannels()));
  mOutPtrs.resize(static_cast<size_t>(NOutChannels()));
  mOutPtrs32.resize(static_cast<size_t>(NOutChannels()));
  AllocateBuffers(kDefaultBufferFrames);
}

void IPlugAdapterCore::AllocateBuffers(int32_t frames) {
  const auto n = static_cast<size_t>(std::min(frames, kMaxPieceFrames));
  // One allocation for every channel. Channel starts a whole number of 4 KiB apart make the
  // copies in and out of these buffers stall on 4K aliasing, so the stride is padded off it.
  size_t stride = n + 8;
  if ((stride * sizeof(double)) % 4096 == 0) stride += 8;
  std::vector<double> buffer(stride * static_cast<size_t>(NInChannels() + NOutChannels()));
  ScopedLock lock(*this);
  mBuffer.swap(buffer);
  mBufferStride = stride;
  mBufferFrames = static_cast<int32_t>(n);
}

double* IPlugAdapterCore::InBuffer(int32_t c) {
  return mBuffer.data() + static_cast<size_t>(c) * mBufferStride;
}

double* IPlugAdapterCore::OutBuffer(int32_t c) {
  return mBuffer.data() + static_cast<size_t>(NInChannels() + c) * mBufferStride;
}

bool IPlugAdapterCore::Initialize() {
  const bool first = !mInitialized.exchange(true);
  RestorePreset(0);
  return first;
}

void IPlugAdapterCore::Terminate() {
  mInitialized.store(false);
}

bool IPlugAdapterCore::SetActive(bool /*active*/) {
  // Nothing to start or stop; taking the lock lets a processing call still running finish first.
  ScopedLock lock(*this);
  return true;
}

bool IPlugAdapterCore::SetupProcessing(int32_t sampleSizeBits, double sampleRate,
                                       int32_t maxSamplesPerBlock) {
  if (sampleSizeBits != kFloat32Bits && sampleSizeBits != kFloat64Bits) return false;
  // The graph runs at the truncated rate; anything that does not truncate to a positive int32
  // would make every later block fail.
  if (!std::isfinite(sampleRate) || sampleRate < 1.0 || sampleRate >= 2147483648.0) return false;
  try {
    // A host that announces no usable maximum still gets working conversion buffers; longer
    // blocks are cut into pieces of their size.
    AllocateBuffers(maxSamplesPerBlock > 0 ? maxSamplesPerBlock : kDefaultBufferFrames);
    {
      // The bypass stays: hosts set processing up right after restoring a session.
      ScopedLock lock(*this);
      SetSampleRate(sampleRate);
      SetBlockSize(maxSamplesPerBlock);
      mSetup = {sampleSizeBits, maxSamplesPerBlock, sampleRate};
    }
    OnReset();
  } catch (...) {
    return false;
  }
  return true;
}

const IParam* IPlugAdapterCore::ParamForId(uint32_t id) const {
  return id < static_cast<uint32_t>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
}

IParam* IPlugAdapterCore::ParamForId(uint32_t id) {
  return id < static_cast<uint32_t>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
}

double IPlugAdapterCore::GetNormalized(uint32_t id) const {
  if (const IParam* p = ParamForId(id)) return p->GetNormalized();
  if (id == kBypassId) return IsBypassed() ? 1.0 : 0.0;
  return 0.0;
}

bool IPlugAdapterCore::SetNormalized(uint32_t id, double normalized) {
  if (std::isnan(normalized)) return false;
  if (id == kBypassId) {
    mBypass.store(normalized > 0.5);  // as the processing call reads it
    return true;
  }
  IParam* p = ParamForId(id);
  if (!p) return false;
  p->SetNormalized(normalized);
  // The bound control follows, as it does for changes that come with processing.
  if (IEditorSurface* surface = GetEditorSurface())
    surface->SetParameterFromPlug(static_cast<int>(id), p->GetNormalized());
  return true;
}

bool IPlugAdapterCore::NormalizedToText(uint32_t id, double normalized, std::string& text) const {
  if (std::isnan(normalized)) return false;
  if (id == kBypassId) {
    text = normalized > 0.5 ? kBypassTexts[1] : kBypassTexts[0];
    return true;
  }
  const IParam* p = ParamForId(id);
  if (!p) return false;
  // Same mapping as setting the value, switch snapping included, so the text shows what it sets.
  text = p->GetDisplayTextFor(p->FromNormalized(normalized));
  return true;
}

bool IPlugAdapterCore::TextToNormalized(uint32_t id, const char* text, double& normalized) const {
  if (!text) return false;
  if (id == kBypassId) {
    for (int i = 0; i < 2; ++i) {
      if (std::strcmp(text, kBypassTexts[i]) == 0) {
        normalized = i;
        return true;
      }
    }
    return false;
  }
  const IParam* p = ParamForId(id);
  if (!p) return false;
  // A switch's own texts read back as the values they name.
  double v = 0.0;
  if (!p->MapDisplayText(text, v)) {
    char* end = nullptr;
    v = std::strtod(text, &end);
    if (end == text || std::isnan(v)) return false;
  }
  normalized = p->ToNormalized(v);
  return true;
}

double IPlugAdapterCore::NormalizedToPlain(uint32_t id, double normalized) const {
  if (const IParam* p = ParamForId(id)) return p->FromNormalized(normalized);
  return normalized;
}

double IPlugAdapterCore::PlainToNormalized(uint32_t id, double plain) const {
  if (const IParam* p = ParamForId(id)) return p->ToNormalized(plain);
  return plain;
}

bool IPlugAdapterCore::ProcessHostBlock(const HostBlock& block) noexcept {
  Ortel::DenormalGuard flushDenormals;  // decaying envelopes must not crawl through subnormals
  try {
    ScopedLock lock(*this);
    DeliverParameterChanges(block);
    if (block.numSamples < 0) return false;
    if (block.numSamples == 0) return true;
    if (IsBypassed()) {
      BypassCopy(block);
      PublishGainReductionDb(0, 0.0);  // nothing is reduced while bypassed
      PublishGainReductionDb(1, 0.0);
    } else
      ProcessPieces(block);
    return true;
  } catch (...) {
    WriteSilence(block);
    return false;
  }
}

void IPlugAdapterCore::DeliverParameterChanges(const HostBlock& block) {
  if (block.changes)
    for (int32_t k = 0; k < block.numChanges; ++k) ApplyChange(block.changes[k]);
  if (const ParamChangeSource* source = block.changeSource) {
    const int32_t n = source->Count();
    ParamChange change{};
    for (int32_t k = 0; k < n; ++k)
      if (source->Get(k, change)) ApplyChange(change);
  }
}

void IPlugAdapterCore::ApplyChange(const ParamChange& change) {
  if (std::isnan(change.value)) return;
  if (change.id == kBypassId) {
    mBypass.store(change.value > 0.5);
  } else if (change.id == kPresetId) {
    const double index = std::trunc(change.value * NPresets());
    if (index >= 0.0 && index < NPresets()) RestorePreset(static_cast<int>(index));
  } else if (IParam* p = ParamForId(change.id)) {
    p->SetNormalized(change.value);
    ParameterStored(static_cast<int>(change.id));
  }
}

void IPlugAdapterCore::ParameterStored(int paramIdx) {
  // The stored value's own normalised form, so a snapped switch shows its real state.
  if (IEditorSurface* surface = GetEditorSurface())
    surface->SetParameterFromPlug(paramIdx, GetParam(paramIdx)->GetNormalized());
  OnParameterChange(paramIdx);
}

void IPlugAdapterCore::ApplyPlainParameterChange(int paramIdx, double value) {
  IParam* p = GetParam(paramIdx);
  if (!p || std::isnan(value)) return;
  ScopedLock lock(*this);
  p->Set(value);
  ParameterStored(paramIdx);
}

void IPlugAdapterCore::ProcessPieces(const HostBlock& block) {
  const int32_t nIn = NInChannels();
  const int32_t nOut = NOutChannels();
  const bool dbl = block.doublePrecision;
  const bool haveIn = block.numInputs > 0 && (dbl ? block.in64 != nullptr : block.in32 != nullptr);
  const bool haveOut = block.outputActive && block.numOutputs > 0 &&
                       (dbl ? block.out64 != nullptr : block.out32 != nullptr);

  const HostBlockMeasurement measurement(*this);
  for (int32_t offset = 0; offset < block.numSamples; offset += mBufferFrames) {
    const int32_t n = std::min(block.numSamples - offset, mBufferFrames);
    for (int32_t c = 0; c < nIn; ++c) {
      double* own = InBuffer(c);
      const bool present = haveIn && c < block.numInputs &&
                           (dbl ? block.in64[c] != nullptr : block.in32[c] != nullptr);
      if (present && dbl) {
        // The plug-in only reads its inputs.
        mInPtrs[c] = const_cast<double*>(block.in64[c] + offset);
      } else if (present) {
        Widen(block.in32[c] + offset, own, n);
        mInPtrs[c] = own;
      } else {
        std::fill(own, own + n, 0.0);
        mInPtrs[c] = own;
      }
    }
    // 32-bit outputs the host gives for every channel: the plug-in may narrow as it writes.
    bool narrowed = false;
    if (haveOut && !dbl && block.numOutputs >= nOut) {
      bool every = true;
      for (int32_t c = 0; c < nOut; ++c) {
        every = every && block.out32[c] != nullptr;
        mOutPtrs32[c] = every ? block.out32[c] + offset : nullptr;
      }
      narrowed = every && ProcessBlockNarrowing(mInPtrs.data(), mOutPtrs32.data(), n);
    }
    if (narrowed) continue;

    for (int32_t c = 0; c < nOut; ++c) {
      const bool write = haveOut && c < block.numOutputs && dbl && block.out64[c] != nullptr;
      mOutPtrs[c] = write ? block.out64[c] + offset : OutBuffer(c);
    }

    ProcessBlock(mInPtrs.data(), mOutPtrs.data(), n);

    if (haveOut && !dbl) {
      for (int32_t c = 0; c < std::min(nOut, block.numOutputs); ++c) {
        if (!block.out32[c]) continue;
        const double* own = OutBuffer(c);
        Narrow(own, block.out32[c] + offset, n);
      }
    }
  }

  // Host channels the plug-in has no output for get silence rather than stale samples.
  if (haveOut) {
    for (int32_t c = nOut; c < block.numOutputs; ++c) {
      if (dbl && block.out64[c]) std::fill(block.out64[c], block.out64[c] + block.numSamples, 0.0);
      if (!dbl && block.out32[c])
        std::fill(block.out32[c], block.out32[c] + block.numSamples, 0.0f);
    }
  }
}

void IPlugAdapterCore::BypassCopy(const HostBlock& block) const {
  const bool dbl = block.doublePrecision;
  if (!block.outputActive || block.numOutputs <= 0 ||
      (dbl ? block.out64 == nullptr : block.out32 == nullptr))
    return;
  const bool haveIn = block.numInputs > 0 && (dbl ? block.in64 != nullptr : block.in32 != nullptr);
  const auto n = static_cast<size_t>(block.numSamples);
  for (int32_t c = 0; c < block.numOutputs; ++c) {
    if (dbl) {
      double* out = block.out64[c];
      const double* in = haveIn && c < block.numInputs ? block.in64[c] : nullptr;
      if (!out) continue;
      if (!in)
        std::fill(out, out + n, 0.0);
      else if (in != out)
        std::memmove(out, in, n * sizeof(double));
    } else {
      float* out = block.out32[c];
      const float* in = haveIn && c < block.numInputs ? block.in32[c] : nullptr;
      if (!out) continue;
      if (!in)
        std::fill(out, out + n, 0.0f);
      else if (in != out)
        std::memmove(out, in, n * sizeof(float));
    }
  }
}

void IPlugAdapterCore::WriteSilence(const HostBlock& block) noexcept {
  const bool dbl = block.doublePrecision;
  if (!block.outputActive || block.numSamples <= 0 || block.numOutputs <= 0) return;
  if (dbl ? block.out64 == nullptr : block.out32 == nullptr) return;
  const auto n = static_cast<size_t>(block.numSamples);
  for (int32_t c = 0; c < block.numOutputs; ++c) {
    if (dbl && block.out64[c]) std::fill(block.out64[c], block.out64[c] + n, 0.0);
    if (!dbl && block.out32[c]) std::fill(block.out32[c], block.out32[c] + n, 0.0f);
  }
}

bool IPlugAdapterCore::SaveState(ByteSink& sink) {
  try {
    ScopedLock lock(*this);
    ByteChunk chunk;
    if (!SerializeParams(chunk)) return false;
    ByteChunk bypass;
    bypass.PutInt32(IsBypassed() ? 1 : 0);
    // A write the stream refuses is a failed save, not a success with a truncated state.
    if (chunk.Size() > 0 && !sink.Write(chunk.Data(), chunk.Size())) return false;
    return sink.Write(bypass.Data(), bypass.Size());
  } catch (...) {
    return false;
  }
}

bool IPlugAdapterCore::LoadState(ByteSource& source) {
  try {
    ScopedLock lock(*this);
    // The whole stream is read before anything is applied, so a stream that fails part-way
    // leaves values, bypass and editor as they were.
    ByteChunk chunk;
    if (!SerializeParams(chunk)) return false;
    const int32_t length = chunk.Size();
    std::vector<uint8_t> read(static_cast<size_t>(length));
    int32_t got = 0;
    while (got < length) {
      int32_t n = 0;
      const bool ok = source.Read(read.data() + got, length - got, &n);
      if (!ok) return false;
      if (n <= 0) break;
      got += std::min(n, length - got);
    }
    uint8_t bytes[kStateBypassBytes] = {0, 0, 0, 0};
    int32_t n = 0;
    if (!source.Read(bytes, kStateBypassBytes, &n)) return false;

    // Bytes the stream does not deliver keep the current values; a value delivered only in
    // part would be spliced from old and new bytes, so it is kept whole as well.
    const int32_t whole = got - got % static_cast<int32_t>(sizeof(double));
    if (whole > 0) std::memcpy(chunk.Data(), read.data(), static_cast<size_t>(whole));
    // A value that is not a number or infinite cannot be clamped into meaning: applying the
    // rest would leave a mix of this state and the one before, so the state is refused whole.
    for (int32_t pos = 0; pos < whole; pos += static_cast<int32_t>(sizeof(double))) {
      double v = 0.0;
      chunk.GetDouble(v, pos);
      if (!std::isfinite(v)) return false;
    }
    UnserializeParams(chunk, 0);
    ByteChunk bypass;
    bypass.PutBytes(bytes, kStateBypassBytes);
    int32_t flag = 0;
    bypass.GetInt32(flag, 0);
    mBypass.store(flag != 0);
    RefreshEditorFromParams();
    return true;
  } catch (...) {
    return false;
  }
}
