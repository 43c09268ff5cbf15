// libFuzzer target: a random host. Each input is a little program of host
// calls on a fresh instance made by the module's factory: state restores from
// random streams, processing set-ups with odd rates and block sizes, process
// calls with random buffers, channel counts and parameter queues, value and
// text conversions, bus requests and lifecycle changes. Sanitizers catch
// memory and undefined-behaviour faults; an exception leaving an entry point
// terminates through noexcept; the checks below catch wrong answers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/client/Vst3Client.h"
#include "host/vst3/Vst3Factory.h"

using namespace vst3;

namespace {

// A cursor over the fuzzer's bytes, which it borrows and never copies. Reading past the end yields
// zeros instead of failing, so a step that has begun can finish on a short input and the same
// bytes give the same program.
class Input {
public:
  Input(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  bool Empty() const { return mPos >= mSize; }
  uint8_t Byte() { return mPos < mSize ? mData[mPos++] : 0; }
  // The first byte read is the highest, and a missing tail counts as zeros: 01 02 followed by the
  // end gives 0x01020000.
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return v;
  }
  // Takes any bit pattern, so NaN, infinities and denormals come up; memcpy turns the bits into a
  // double without breaking the aliasing rules.
  double Double() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | Byte();
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  // Mostly sensible values, sometimes anything at all.
  double Normalised() {
    // Kinds 0 to 199 map onto 0..1 with both ends reachable, as 199 / 199.0 is 1; the other 56
    // kinds read eight more bytes as a raw double.
    const uint8_t kind = Byte();
    if (kind < 200) return kind / 199.0;
    return Double();
  }
  std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i < n && !Empty(); ++i) v.push_back(Byte());
    return v;
  }

private:
  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
};

// Aborts so that libFuzzer keeps the input as a crash, and does so with NDEBUG defined too, unlike
// assert.
void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}

bool KnownResult(tresult r) {
  return r >= kNoInterface && r <= kOutOfMemory;
}

// 170 of the 256 byte values give the ids 0 to 16, ten values each; the two large ids get 30
// values each and the last 26 lead to a random 32-bit id.
ParamID PickId(Input& in) {
  const uint8_t k = in.Byte();
  if (k < 170) return k % 17;
  if (k < 200) return 1886548852;  // 'prst'
  if (k < 230) return 1651532147;  // 'bpas'
  return in.U32();
}

struct Session {
  vst3client::Instance inst;
  vst3client::HostApplication app;
  int bits = 32;
};

// T is chosen by the step, not by the accepted set-up, so a call in the wrong sample size is a
// normal case here and must still return a known code.
template <class T>
void Process(Session& s, Input& in) {
  const int32 n = static_cast<int32>(in.Byte()) * 8 + in.Byte() % 8;  // 0..2047, odd sizes included
  const int inChannels = in.Byte() % 4;
  const int outChannels = in.Byte() % 4;
  // One bit per distortion: 1 and 2 null the channel pointers of input and output, 4 and 8 the
  // arrays holding them, 16 makes the frame count zero or negative, 32 and 64 drop the buses, 128
  // drops the parameter changes.
  const uint8_t flags = in.Byte();
  std::vector<std::vector<T>> inBuf(static_cast<size_t>(inChannels),
                                    std::vector<T>(static_cast<size_t>(n)));
  std::vector<std::vector<T>> outBuf(static_cast<size_t>(outChannels),
                                     std::vector<T>(static_cast<size_t>(n), T(9)));
  // The seed shifts the sine and picks a level of 0, 0.25, 0.5, 0.75 or 1, so the input never
  // exceeds 1 in magnitude.
  const uint8_t seed = in.Byte();
  for (auto& ch : inBuf)
    for (int32 i = 0; i < n; ++i)
      ch[static_cast<size_t>(i)] = static_cast<T>(std::sin(0.01 * (i + seed)) * ((seed % 5) / 4.0));
  std::vector<T*> ip, op;
  for (auto& ch : inBuf) ip.push_back((flags & 1) && !ch.empty() ? nullptr : ch.data());
  for (auto& ch : outBuf) op.push_back((flags & 2) && !ch.empty() ? nullptr : ch.data());
  AudioBusBuffers inBus{inChannels, in.Byte(), {nullptr}},
      outBus{outChannels, in.Byte(), {nullptr}};
  if constexpr (sizeof(T) == 8) {
    inBus.channelBuffers64 = (flags & 4) ? nullptr : ip.data();
    outBus.channelBuffers64 = (flags & 8) ? nullptr : op.data();
  } else {
    inBus.channelBuffers32 = (flags & 4) ? nullptr : reinterpret_cast<float**>(ip.data());
    outBus.channelBuffers32 = (flags & 8) ? nullptr : reinterpret_cast<float**>(op.data());
  }
  vst3client::ParameterChanges changes;
  const int queues = in.Byte() % 24;
  for (int q = 0; q < queues; ++q) {
    // Ids may repeat across queues, and points take offsets 0 to 255 in no order, possibly past
    // the end of the block.
    auto& queue = changes.Add(PickId(in));
    const int points = in.Byte() % 4;
    for (int p = 0; p < points; ++p) queue.AddPoint(static_cast<int32>(in.Byte()), in.Normalised());
  }
  ProcessData d{};
  d.processMode = kRealtime;
  d.symbolicSampleSize = sizeof(T) == 8 ? kSample64 : kSample32;
  d.numSamples = (flags & 16) ? -static_cast<int32>(in.Byte()) : n;
  d.numInputs = (flags & 32) ? 0 : 1;
  d.numOutputs = (flags & 64) ? 0 : 1;
  d.inputs = d.numInputs ? &inBus : nullptr;
  d.outputs = d.numOutputs ? &outBus : nullptr;
  d.inputParameterChanges = (flags & 128) ? nullptr : &changes;
  const tresult r = s.inst.processor->process(d);
  Check(KnownResult(r), "process result code");
  // Output is inspected only if the call succeeded in the accepted sample size, without nulled
  // input channel pointers and with at least two input channels; an output left untouched passes,
  // as its fill value 9 is finite.
  const bool matches = (s.bits == 64) == (sizeof(T) == 8);
  if (r == kResultOk && matches && !(flags & 1) && inChannels >= 2) {
    for (auto& ch : outBuf)
      for (T v : ch) Check(std::isfinite(v), "finite output for bounded input");
  }
}

void Run(Input& in) {
  Session s;
  std::string error;
  IPluginFactory* factory = vst3host::Vst3Factory::Acquire();
  Check(s.inst.Create(factory, error), "create instance");
  // One first byte in eight skips initialize, so the steps also reach an instance that was never
  // initialised.
  if (in.Byte() % 8 != 0) s.inst.component->initialize(&s.app);

  for (int steps = 0; steps < 64 && !in.Empty(); ++steps) {
    switch (in.Byte() % 13) {
      case 0: {  // restore from a random stream, through either interface
        const bool component = in.Byte() & 1;
        vst3client::MemoryStream stream(in.Bytes(in.Byte() % 160));
        const tresult r =
            component ? s.inst.component->setState(&stream) : s.inst.controller->setState(&stream);
        Check(KnownResult(r), "setState result");
        break;
      }
      case 1: {  // save: always the full state, and it reads back
        vst3client::MemoryStream stream;
        if (s.inst.controller->getState(&stream) == kResultOk) {
          Check(stream.Bytes().size() == 140, "state is 140 bytes");
          // Back to the start, so the component reads what the controller just wrote.
          stream.Rewind();
          Check(s.inst.component->setState(&stream) == kResultOk, "saved state restores");
        }
        break;
      }
      case 2: {  // processing set-up
        const uint8_t k = in.Byte();
        // The sample size can be 2, which is neither format, and the block size runs from -10 to
        // 69989.
        ProcessSetup setup{kRealtime, k % 3, static_cast<int32>(in.U32() % 70000) - 10, 0.0};
        const uint8_t rk = in.Byte();
        setup.sampleRate = rk < 128 ? 44100.0 + rk * 1000.0 : in.Double();
        const tresult r = s.inst.processor->setupProcessing(setup);
        Check(KnownResult(r), "setup result");
        if (r == kResultOk) {
          s.bits = setup.symbolicSampleSize == kSample64 ? 64 : 32;
          Check(std::isfinite(setup.sampleRate) && setup.sampleRate >= 1.0,
                "accepted set-up has a usable rate");
        }
        break;
      }
      case 3:
      case 4:
        Process<float>(s, in);
        break;
      case 5:
        Process<double>(s, in);
        break;
      case 6: {  // values through the controller
        const ParamID id = PickId(in);
        const double v = in.Normalised();
        const tresult r = s.inst.controller->setParamNormalized(id, v);
        Check(KnownResult(r), "setParamNormalized result");
        const double now = s.inst.controller->getParamNormalized(id);
        // NaN fails both comparisons, so one stored from a random double would abort here.
        if (id < 17) Check(now >= 0.0 && now <= 1.0, "normalised value stays in 0..1");
        s.inst.controller->normalizedParamToPlain(id, v);
        s.inst.controller->plainParamToNormalized(id, in.Double());
        break;
      }
      case 7: {  // texts both ways
        const ParamID id = PickId(in);
        String128 text{};
        const tresult r = s.inst.controller->getParamStringByValue(id, in.Normalised(), text);
        Check(KnownResult(r), "text result");
        if (r == kResultOk) Check(text[127] == 0, "text terminated");
        char16_t typed[130];
        for (int i = 0; i < 130; ++i)
          typed[i] = static_cast<char16_t>(in.Byte() % 3 ? (in.Byte() % 96) + 32 : in.U32());
        // Puts a terminator somewhere in 0..129, so the text ends inside the array yet can be
        // longer than a String128.
        typed[in.Byte() % 130] = 0;
        ParamValue out = 0.0;
        s.inst.controller->getParamValueByString(id, typed, out);
        break;
      }
      case 8: {  // bus requests
        SpeakerArrangement ins[2] = {in.U32(), in.U32()}, outs[2] = {in.U32(), in.U32()};
        s.inst.processor->setBusArrangements(ins, in.Byte() % 3, outs, in.Byte() % 3);
        s.inst.component->activateBus(in.Byte() % 3, in.Byte() % 3,
                                      static_cast<int32>(in.Byte() % 3) - 1, in.Byte() & 1);
        break;
      }
      case 9:
        // Neither call depends on the other's result, so processing can be switched on while
        // inactive.
        s.inst.component->setActive(in.Byte() & 1);
        s.inst.processor->setProcessing(in.Byte() & 1);
        break;
      case 10:
        if (in.Byte() & 1)
          s.inst.component->terminate();
        else
          s.inst.component->initialize(&s.app);
        break;
      case 11: {  // infos with any index
        ParameterInfo info{};
        s.inst.controller->getParameterInfo(static_cast<int32>(in.U32()), info);
        BusInfo bus{};
        s.inst.component->getBusInfo(in.Byte() % 3, in.Byte() % 3,
                                     static_cast<int32>(in.Byte()) - 1, bus);
        String128 name{};
        s.inst.units->getProgramName(static_cast<ProgramListID>(in.U32()),
                                     static_cast<int32>(in.U32()), name);
        break;
      }
      case 12: {  // the component's state taken while the controller's is restored
        vst3client::MemoryStream a;
        s.inst.component->getState(&a);
        a.Rewind();
        s.inst.controller->setComponentState(&a);
        break;
      }
    }
  }
  // Runs whatever state the steps left, even on an instance never initialised; the instance goes
  // before the factory reference.
  s.inst.component->setActive(0);
  s.inst.component->terminate();
  s.inst.Reset();
  factory->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  Run(in);
  return 0;
}
