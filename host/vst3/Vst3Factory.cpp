#include "host/vst3/Vst3Factory.h"

#include <cstring>
#include <utility>

#include "host/vst3/Vst3Boundary.h"
#include "host/vst3/Vst3Identity.h"
#include "host/vst3/Vst3Plugin.h"
#include "host/vst3/Vst3Strings.h"

namespace vst3host {

using namespace vst3;

namespace {

// What every form of the class record starts with; the caller adds the rest.
template <typename Info>
void FillClassBasics(Info* info) noexcept {
  std::memset(info, 0, sizeof *info);
  kClassId.copyTo(info->cid);
  info->cardinality = kClassCardinality;
  CopyAscii(kClassCategory, info->category, sizeof info->category);
}

}  // namespace

Vst3Factory* Vst3Factory::Acquire() noexcept {
  // Lives as long as the module is loaded; released hosts just drop their count.
  static Vst3Factory factory;
  factory.addRef();
  return &factory;
}

tresult Vst3Factory::queryInterface(const TUID iid, void** obj) noexcept {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (iid == nullptr) return kInvalidArgument;
  if (FUnknown::iid.matches(iid) || IPluginFactory::iid.matches(iid) ||
      IPluginFactory2::iid.matches(iid) || IPluginFactory3::iid.matches(iid)) {
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  return kNoInterface;
}

uint32 Vst3Factory::addRef() noexcept {
  return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 Vst3Factory::release() noexcept {
  uint32 current = mRefCount.load(std::memory_order_relaxed);
  // A surplus release must not wrap the count round.
  while (current > 0 &&
         !mRefCount.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel)) {}
  if (current == 0) return 0;
  if (current == 1) {
    // The last host reference is gone: let go of the host's context.
    FUnknown* context = nullptr;
    {
      std::lock_guard<std::mutex> lock(mContextMutex);
      context = std::exchange(mHostContext, nullptr);
    }
    if (context) context->release();
  }
  return current - 1;
}

tresult Vst3Factory::getFactoryInfo(PFactoryInfo* info) noexcept {
  if (info == nullptr) return kInvalidArgument;
  std::memset(info, 0, sizeof *info);
  CopyAscii(kVendor, info->vendor, sizeof info->vendor);
  CopyAscii(kVendorUrl, info->url, sizeof info->url);
  CopyAscii(kVendorEmail, info->email, sizeof info->email);
  info->flags = kFactoryFlags;
  return kResultOk;
}

int32 Vst3Factory::countClasses() noexcept {
  return 1;
}

tresult Vst3Factory::getClassInfo(int32 index, PClassInfo* info) noexcept {
  if (info == nullptr || index != 0) return kInvalidArgument;
  FillClassBasics(info);
  CopyAscii(kClassName, info->name, sizeof info->name);
  return kResultOk;
}

tresult Vst3Factory::getClassInfo2(int32 index, PClassInfo2* info) noexcept {
  if (info == nullptr || index != 0) return kInvalidArgument;
  FillClassBasics(info);
  CopyAscii(kClassName, info->name, sizeof info->name);
  info->classFlags = kClassFlags;
  CopyAscii(kClassSubCategories, info->subCategories, sizeof info->subCategories);
  CopyAscii(kClassVendor, info->vendor, sizeof info->vendor);
  CopyAscii(kClassVersion, info->version, sizeof info->version);
  CopyAscii(kSdkVersion, info->sdkVersion, sizeof info->sdkVersion);
  return kResultOk;
}

tresult Vst3Factory::getClassInfoUnicode(int32 index, PClassInfoW* info) noexcept {
  if (info == nullptr || index != 0) return kInvalidArgument;
  FillClassBasics(info);
  CopyUtf8ToUtf16(kClassName, info->name, PClassInfo::kNameSize);
  info->classFlags = kClassFlags;
  CopyAscii(kClassSubCategories, info->subCategories, sizeof info->subCategories);
  CopyUtf8ToUtf16(kClassVendor, info->vendor, PClassInfoW::kVendorSize);
  CopyUtf8ToUtf16(kClassVersion, info->version, PClassInfoW::kVersionSize);
  CopyUtf8ToUtf16(kSdkVersion, info->sdkVersion, PClassInfoW::kVersionSize);
  return kResultOk;
}

tresult Vst3Factory::createInstance(FIDString cid, FIDString iid, void** obj) noexcept {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (cid == nullptr || iid == nullptr) return kInvalidArgument;
  if (!kClassId.matches(cid)) return kNoInterface;
  return GuardedResult([&] {
    Vst3Plugin* instance = nullptr;
    {
      std::lock_guard<std::mutex> lock(IPlugBase::CreationLock());
      instance = new Vst3Plugin(CreatePlug());
    }
    // The caller's reference comes from queryInterface; ours goes.
    const tresult r = instance->queryInterface(iid, obj);
    instance->release();
    return r;
  });
}

tresult Vst3Factory::setHostContext(FUnknown* context) noexcept {
  if (context) context->addRef();
  FUnknown* old = nullptr;
  {
    std::lock_guard<std::mutex> lock(mContextMutex);
    old = std::exchange(mHostContext, context);
  }
  if (old) old->release();
  return kResultOk;
}

}  // namespace vst3host
