#include "host/clap/ClapPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "framework/graphics/IGraphics.h"
#include "host/clap/ClapBoundary.h"
#include "host/clap/ClapNames.h"
#include "host/clap/ClapParameters.h"
#include "plugin/FactoryPresets.h"
#include "plugin/PluginConfig.h"

namespace claphost {

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr std::uint32_t kStateBypassBytes = 4;

// The host's streams seen as the framework's byte sink and source.
class StreamSink final : public ByteSink {
public:
  explicit StreamSink(const clap::ostream& stream) : mStream(stream) {}
  bool Write(const void* src, int32_t n) override {
    const auto* bytes = static_cast<const std::uint8_t*>(src);
    // A stream may take fewer bytes than offered; a refusal is a failed save.
    while (n > 0) {
      const std::int64_t written = mStream.write(&mStream, bytes, static_cast<std::uint64_t>(n));
      if (written <= 0 || written > n) return false;
      bytes += written;
      n -= static_cast<int32_t>(written);
    }
    return true;
  }

private:
  const clap::ostream& mStream;
};

// The first port each way, read in the output's sample size (the ports ask the host for one
// size for both).
HostBlock BlockOf(const clap::process& data) {
  const clap::audio_buffer* in = data.audio_inputs_count > 0 ? data.audio_inputs : nullptr;
  const clap::audio_buffer* out = data.audio_outputs_count > 0 ? data.audio_outputs : nullptr;
  const clap::audio_buffer* sized = out ? out : in;
  const bool dbl = sized && sized->data32 == nullptr && sized->data64 != nullptr;
  HostBlock block;
  block.numSamples = static_cast<int32_t>(
      std::min<std::uint32_t>(data.frames_count, std::numeric_limits<int32_t>::max()));
  block.doublePrecision = dbl;
  if (in && in->channel_count > 0) {
    block.numInputs = static_cast<int32_t>(in->channel_count);
    block.in32 = dbl ? nullptr : in->data32;
    block.in64 = dbl ? in->data64 : nullptr;
  }
  if (out && out->channel_count > 0) {
    block.numOutputs = static_cast<int32_t>(out->channel_count);
    block.out32 = dbl ? nullptr : out->data32;
    block.out64 = dbl ? out->data64 : nullptr;
  }
  return block;
}

}  // namespace

ClapPlugin::ClapPlugin(const clap::host* host, std::unique_ptr<IPlugAdapterCore> plug)
    : mPlugin(PluginFunctions()),
      mHost(host),
      mPlug(std::move(plug)),
      mPendingEdits(mPlug->NParams()),
      mLastValues(ParameterCount(*mPlug), kNone) {
  mPlugin.desc = &Descriptor();
  mPlugin.plugin_data = this;
}

ClapPlugin::~ClapPlugin() {
  mPlug->SetHostCallbacks(nullptr);
  mEditor.reset();
}

bool ClapPlugin::Init() {
  mMisuse.Connect(mHost);
  mPlug->Initialize();
  if (mHost && mHost->get_extension) {
    mHostParams =
        static_cast<const clap::host_params*>(mHost->get_extension(mHost, clap::kExtParams));
    for (const char* id : {clap::kExtPresetLoad, clap::kExtPresetLoadCompat})
      if (!mHostPresetLoad)
        mHostPresetLoad =
            static_cast<const clap::host_preset_load*>(mHost->get_extension(mHost, id));
  }
  mPlug->SetHostCallbacks(this);
  return true;
}

bool ClapPlugin::Activate(double sampleRate, std::uint32_t maxFrames) {
  if (mActive.load()) return false;
  const auto frames =
      static_cast<int32_t>(std::min<std::uint32_t>(maxFrames, std::numeric_limits<int32_t>::max()));
  // The processing set-up's sample size only names a default: each block brings its own.
  if (!mPlug->SetupProcessing(IPlugAdapterCore::kFloat32Bits, sampleRate, frames) ||
      !mPlug->SetActive(true))
    return false;
  mActive.store(true);
  return true;
}

void ClapPlugin::Deactivate() {
  mProcessing.store(false);
  mPlug->SetActive(false);
  mActive.store(false);
}

bool ClapPlugin::StartProcessing() {
  if (!mActive.load()) return false;
  mProcessing.store(true);
  return true;
}

void ClapPlugin::StopProcessing() {
  mProcessing.store(false);
  // Edits the last block did not report go out through a flush, which only the main thread may
  // ask for.
  if (mPendingEdits.Pending() && mHost && mHost->request_callback) mHost->request_callback(mHost);
}

void ClapPlugin::Reset() {
  // Before activation there is nothing to forget: activation sets the graph up afresh.
  if (mActive.load())
    mPlug->OnClearHistory();
  else
    mMisuse.Report(HostMisuse::kResetWhileInactive);
}

void ClapPlugin::BeforeDestroy() {
  if (!mActive.load()) return;
  mMisuse.Report(HostMisuse::kDestroyWhileActive);
  Deactivate();
}

void ClapPlugin::OnMainThread() {
  if (mPendingEdits.Pending()) RequestFlush();
}

clap::process_status ClapPlugin::Process(const clap::process& data) {
  // While active, served all the same.
  if (!mProcessing.load()) mMisuse.Report(HostMisuse::kProcessWithoutStart);
  if (!mActive.load()) {
    WriteSilence(data);
    return clap::kProcessError;
  }
  bool ok = false;
  {
    IPlugBase::ScopedLock lock(*mPlug);
    ApplyEvents(data.in_events);
    ok = mPlug->ProcessHostBlock(BlockOf(data));
  }
  if (data.audio_outputs_count > 0 && data.audio_outputs) data.audio_outputs[0].constant_mask = 0;
  if (data.out_events) mPendingEdits.Report(*mPlug, *data.out_events);
  return ok ? clap::kProcessContinue : clap::kProcessError;
}

void ClapPlugin::ApplyEvents(const clap::input_events* in) {
  if (in == nullptr || in->size == nullptr || in->get == nullptr) return;
  const std::uint32_t n = in->size(in);
  bool any = false;
  for (std::uint32_t k = 0; k < n; ++k) {
    const clap::event_header* h = in->get(in, k);
    if (h == nullptr || h->space_id != clap::kCoreEventSpaceId ||
        h->type != clap::kEventParamValue || h->size < sizeof(clap::event_param_value))
      continue;
    const auto& e = *reinterpret_cast<const clap::event_param_value*>(h);
    const int position = ParameterPosition(*mPlug, e.param_id);
    if (position < 0 || std::isnan(e.value)) continue;
    mLastValues[static_cast<std::size_t>(position)] = e.value;
    any = true;
  }
  if (!any) return;
  for (std::size_t position = 0; position < mLastValues.size(); ++position) {
    const double value = std::exchange(mLastValues[position], kNone);
    if (std::isnan(value)) continue;
    const int idx = static_cast<int>(position);
    if (const IParam* p = mPlug->GetParam(idx)) {
      const bool isSwitch = p->GetKind() == IParam::Kind::Switch;
      mPlug->ApplyPlainParameterChange(
          idx, isSwitch ? SteppedValue(std::clamp(value, p->GetMin(), p->GetMax())) : value);
    } else {
      // Its plain value is its normalised one, whole: on only from 1.
      mPlug->SetNormalized(IPlugAdapterCore::kBypassId, SteppedValue(std::clamp(value, 0.0, 1.0)));
    }
  }
}

void ClapPlugin::Flush(const clap::input_events* in, const clap::output_events* out) {
  if (mProcessing.load()) mMisuse.Report(HostMisuse::kFlushWhileProcessing);
  if (mActive.load())
    mMisuse.ExpectAudioThread(HostMisuse::kFlush);
  else
    mMisuse.ExpectMainThread(HostMisuse::kFlush);
  {
    IPlugBase::ScopedLock lock(*mPlug);
    ApplyEvents(in);
  }
  if (out) mPendingEdits.Report(*mPlug, *out);
}

bool ClapPlugin::AudioPortInfo(std::uint32_t index, bool isInput,
                               clap::audio_port_info& info) const {
  if (index != 0) return false;
  std::memset(&info, 0, sizeof info);
  info.port_id = 0;
  CopyName(isInput ? PluginConfig::kInputBusName : PluginConfig::kOutputBusName, info.name);
  info.flags = clap::kAudioPortIsMain | clap::kAudioPortSupports64Bits |
               clap::kAudioPortRequiresCommonSampleSize;
  info.channel_count = 2;
  info.port_type = clap::kPortStereo;
  info.in_place_pair = clap::kInvalidId;
  return true;
}

std::uint32_t ClapPlugin::Latency() const {
  return static_cast<std::uint32_t>(std::max(0, mPlug->GetLatency()));
}

std::uint32_t ClapPlugin::StateSize() const {
  return static_cast<std::uint32_t>(mPlug->NParams()) * sizeof(double) + kStateBypassBytes;
}

bool ClapPlugin::SaveState(const clap::ostream& stream) {
  if (stream.write == nullptr) return false;
  StreamSink sink(stream);
  return mPlug->SaveState(sink);
}

bool ClapPlugin::LoadState(const clap::istream& stream) {
  if (stream.read == nullptr) return false;
  // The whole state is read before anything is applied: a stream that fails or ends early
  // changes nothing. Bytes after the state are left unread.
  const std::uint32_t size = StateSize();
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t got = 0;
  while (got < size) {
    const std::int64_t n = stream.read(&stream, bytes.data() + got, size - got);
    if (n < 0 || n > static_cast<std::int64_t>(size - got)) return false;
    if (n == 0) break;
    got += static_cast<std::uint32_t>(n);
  }
  if (got < size) return false;
  // A switch holds whole steps only, as its events make them.
  for (int i = 0; i < mPlug->NParams(); ++i) {
    const IParam* p = mPlug->GetParam(i);
    if (p == nullptr || p->GetKind() != IParam::Kind::Switch) continue;
    std::uint8_t* slot = bytes.data() + static_cast<std::size_t>(i) * sizeof(double);
    double value = 0.0;
    std::memcpy(&value, slot, sizeof value);
    if (!std::isfinite(value)) continue;  // left for the framework to judge
    value = SteppedValue(std::clamp(value, p->GetMin(), p->GetMax()));
    std::memcpy(slot, &value, sizeof value);
  }
  ByteVectorSource source(bytes);
  return mPlug->LoadState(source);
}

bool ClapPlugin::LoadPreset(std::uint32_t locationKind, const char* location, const char* loadKey) {
  const FactoryPreset* preset = nullptr;
  if (locationKind == clap::kPresetLocationPlugin && location == nullptr && loadKey != nullptr)
    for (const FactoryPreset& p : kFactoryPresets)
      if (std::strcmp(p.id, loadKey) == 0) preset = &p;
  bool applied = false;
  if (preset != nullptr) {
    // The preset's values in the state the plug-in holds now, so that the bypass stays.
    ByteVectorSink sink;
    std::vector<std::uint8_t>& bytes = sink.bytes;
    if (mPlug->SaveState(sink) && bytes.size() == kPresetStateSize) {
      const std::vector<std::uint8_t> values = PresetState(*preset);
      std::copy(values.begin(), values.end() - kStateBypassBytes, bytes.begin());
      ByteVectorSource source(bytes);
      applied = mPlug->LoadState(source);
    }
  }
  if (!applied) {
    if (mHostPresetLoad && mHostPresetLoad->on_error)
      mHostPresetLoad->on_error(mHost, locationKind, location, loadKey, 0,
                                preset ? "the plug-in could not apply the preset"
                                       : "no such factory preset in OrtelStereoCompressor");
    return false;
  }
  // The host's copies of the values are stale now.
  if (mHostParams && mHostParams->rescan) mHostParams->rescan(mHost, clap::kParamRescanValues);
  if (mHostPresetLoad && mHostPresetLoad->loaded)
    mHostPresetLoad->loaded(mHost, locationKind, location, loadKey);
  return true;
}

bool ClapPlugin::CreateEditor(const char* api, bool isFloating) {
  if (mEditor || !ClapEditor::IsApiSupported(api, isFloating)) return false;
  IGraphics* graphics = GetEditor(*mPlug);
  if (graphics == nullptr) return false;
  mEditor = std::make_unique<ClapEditor>(*graphics, mHost);
  return true;
}

void ClapPlugin::DestroyEditor() {
  mEditor.reset();
}

void ClapPlugin::BeginEdit(int paramIdx) {
  mPendingEdits.Begin(paramIdx);
  RequestFlush();
}

void ClapPlugin::PerformEdit(int paramIdx, double) {
  mPendingEdits.Changed(paramIdx);
  RequestFlush();
}

void ClapPlugin::EndEdit(int paramIdx) {
  mPendingEdits.End(paramIdx);
  RequestFlush();
}

// CLAP hosts get no parameter menu from us: a right click does what it does without one.
bool ClapPlugin::PopupContextMenu(int, int, int) {
  return false;
}

// While processing, the next block reports the edits; otherwise the host is asked for a flush.
void ClapPlugin::RequestFlush() {
  if (!mProcessing.load() && mHostParams && mHostParams->request_flush)
    mHostParams->request_flush(mHost);
}

}  // namespace claphost
