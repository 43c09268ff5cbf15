#include "host/client/Vst3Client.h"

#include <algorithm>
#include <cstring>

#include "host/vst3/Vst3Boundary.h"
#include "host/vst3/Vst3Strings.h"

namespace vst3client {

using namespace vst3;

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) noexcept {
  if (numBytesRead) *numBytesRead = 0;
  if (buffer == nullptr || numBytes < 0) return kInvalidArgument;
  const std::size_t left = mPos < mBytes.size() ? mBytes.size() - mPos : 0;
  const std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(numBytes));
  if (n > 0) std::memcpy(buffer, mBytes.data() + mPos, n);
  mPos += n;
  if (numBytesRead) *numBytesRead = static_cast<int32>(n);
  return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) noexcept {
  if (numBytesWritten) *numBytesWritten = 0;
  if (buffer == nullptr || numBytes < 0) return kInvalidArgument;
  return vst3host::GuardedResult([&] {
    const auto n = static_cast<std::size_t>(numBytes);
    if (mBytes.size() < mPos + n) mBytes.resize(mPos + n);
    std::memcpy(mBytes.data() + mPos, buffer, n);
    mPos += n;
    ++mWrites;
    if (numBytesWritten) *numBytesWritten = numBytes;
    return kResultOk;
  });
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result) noexcept {
  int64 base = 0;
  if (mode == IBStream::kIBSeekCur)
    base = static_cast<int64>(mPos);
  else if (mode == IBStream::kIBSeekEnd)
    base = static_cast<int64>(mBytes.size());
  else if (mode != IBStream::kIBSeekSet)
    return kInvalidArgument;
  const int64 target = base + pos;
  if (target < 0) return kInvalidArgument;
  mPos = static_cast<std::size_t>(target);
  if (result) *result = target;
  return kResultOk;
}

tresult MemoryStream::tell(int64* pos) noexcept {
  if (pos == nullptr) return kInvalidArgument;
  *pos = static_cast<int64>(mPos);
  return kResultOk;
}

tresult ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) noexcept {
  if (index < 0 || index >= static_cast<int32>(mPoints.size())) return kInvalidArgument;
  sampleOffset = mPoints[static_cast<std::size_t>(index)].offset;
  value = mPoints[static_cast<std::size_t>(index)].value;
  return kResultOk;
}

tresult ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) noexcept {
  return vst3host::GuardedResult([&] {
    AddPoint(sampleOffset, value);
    index = static_cast<int32>(mPoints.size() - 1);
    return kResultOk;
  });
}

ParameterChanges::~ParameterChanges() {
  Clear();
}

IParamValueQueue* ParameterChanges::getParameterData(int32 index) noexcept {
  if (index < 0 || index >= static_cast<int32>(mQueues.size())) return nullptr;
  return mQueues[static_cast<std::size_t>(index)];
}

IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32& index) noexcept {
  return vst3host::Guarded<IParamValueQueue*>(nullptr, [&]() -> IParamValueQueue* {
    for (std::size_t i = 0; i < mQueues.size(); ++i)
      if (mQueues[i]->getParameterId() == id) {
        index = static_cast<int32>(i);
        return mQueues[i];
      }
    Add(id);
    index = static_cast<int32>(mQueues.size() - 1);
    return mQueues.back();
  });
}

ParamValueQueue& ParameterChanges::Add(ParamID id) {
  mQueues.push_back(new ParamValueQueue(id));
  return *mQueues.back();
}

void ParameterChanges::Clear() {
  for (ParamValueQueue* q : mQueues) delete q;
  mQueues.clear();
}

tresult HostApplication::getName(String128 name) noexcept {
  if (name == nullptr) return kInvalidArgument;
  vst3host::CopyUtf8ToUtf16(mName, name, 128);
  return kResultOk;
}

bool Instance::Create(IPluginFactory* factory, std::string& error) {
  Reset();
  if (factory == nullptr) {
    error = "no factory";
    return false;
  }
  const int32 n = factory->countClasses();
  for (int32 i = 0; i < n; ++i) {
    PClassInfo info{};
    if (factory->getClassInfo(i, &info) != kResultOk) continue;
    if (std::strncmp(info.category, "Audio Module Class", sizeof info.category) != 0) continue;
    void* obj = nullptr;
    if (factory->createInstance(info.cid, IComponent::iid.tuid(), &obj) != kResultOk ||
        obj == nullptr)
      continue;
    component = static_cast<IComponent*>(obj);
    void* p = nullptr;
    if (component->queryInterface(IAudioProcessor::iid.tuid(), &p) == kResultOk)
      processor = static_cast<IAudioProcessor*>(p);
    p = nullptr;
    if (component->queryInterface(IEditController::iid.tuid(), &p) == kResultOk)
      controller = static_cast<IEditController*>(p);
    p = nullptr;
    if (component->queryInterface(IUnitInfo::iid.tuid(), &p) == kResultOk)
      units = static_cast<IUnitInfo*>(p);
    if (processor && controller) return true;
    error = "the audio class lacks a processor or a controller in the same object";
    Reset();
    return false;
  }
  error = "the factory offers no audio class that can be created";
  return false;
}

void Instance::Reset() noexcept {
  if (units) units->release();
  if (controller) controller->release();
  if (processor) processor->release();
  if (component) component->release();
  units = nullptr;
  controller = nullptr;
  processor = nullptr;
  component = nullptr;
}

bool Session::Open(IPluginFactory* factory, std::string& error) {
  Close();
  if (!mInstance.Create(factory, error)) return false;
  if (mInstance.component->initialize(&mApp) != kResultOk) {
    error = "the plug-in refused to initialise";
    Close();
    return false;
  }
  mInitialised = true;
  SpeakerArrangement in = speaker::kStereo;
  SpeakerArrangement out = speaker::kStereo;
  if (mInstance.processor->setBusArrangements(&in, 1, &out, 1) != kResultOk ||
      mInstance.component->activateBus(kAudio, kInput, 0, 1) != kResultOk ||
      mInstance.component->activateBus(kAudio, kOutput, 0, 1) != kResultOk) {
    error = "the plug-in refused a stereo bus each way";
    Close();
    return false;
  }
  return true;
}

bool Session::Start(const ProcessSetup& setup, std::string& error) {
  Stop();
  if (!mInitialised) {
    error = "no plug-in is open";
    return false;
  }
  ProcessSetup copy = setup;
  if (mInstance.processor->setupProcessing(copy) != kResultOk) {
    error = "the plug-in refused the set-up";
    return false;
  }
  if (mInstance.component->setActive(1) != kResultOk) {
    error = "the plug-in refused to activate";
    return false;
  }
  mActive = true;
  if (mInstance.processor->setProcessing(1) != kResultOk) {
    error = "the plug-in refused to start processing";
    Stop();
    return false;
  }
  mProcessing = true;
  return true;
}

tresult Session::Process(ProcessData& data) {
  return mProcessing ? mInstance.processor->process(data) : kResultFalse;
}

void Session::Stop() noexcept {
  if (mProcessing) mInstance.processor->setProcessing(0);
  mProcessing = false;
  if (mActive) mInstance.component->setActive(0);
  mActive = false;
}

void Session::Close() noexcept {
  Stop();
  if (mInitialised) mInstance.component->terminate();
  mInitialised = false;
  mInstance.Reset();
}

std::string ToUtf8(const char16* text, std::size_t max) {
  return vst3host::Utf16ToUtf8(text, max);
}

std::basic_string<char16> ToUtf16(const std::string& text) {
  std::basic_string<char16> out(text.size() * 2 + 2, char16{0});
  vst3host::CopyUtf8ToUtf16(text, out.data(), out.size());
  out.resize(std::char_traits<char16>::length(out.c_str()));
  return out;
}

}  // namespace vst3client
