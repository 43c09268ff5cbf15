#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "framework/IPlugAdapterCore.h"
#include "host/vst3/abi/base.h"

// The module's one factory. It is built on the first GetPluginFactory call and handed out with
// another reference on every later call. Each method's line names the thread the host may call
// it on, as in Vst3Plugin.h; none throws.
namespace vst3host {

class Vst3Factory final : public vst3::IPluginFactory3 {
public:
  // [main] The shared factory with one more reference for the caller.
  static Vst3Factory* Acquire() noexcept;

  // [any] kNoInterface for anything but the factory interfaces.
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) noexcept override;
  // [any]
  vst3::uint32 addRef() noexcept override;
  // [any] A surplus release leaves the count at 0; the last one lets go of the host context.
  vst3::uint32 release() noexcept override;

  // [main]
  vst3::tresult getFactoryInfo(vst3::PFactoryInfo* info) noexcept override;
  // [main] One class.
  vst3::int32 countClasses() noexcept override;
  // [main] kInvalidArgument for any index but 0.
  vst3::tresult getClassInfo(vst3::int32 index, vst3::PClassInfo* info) noexcept override;
  // [main] kNoInterface for another class id; kOutOfMemory or kInternalError when building
  // the plug-in fails.
  vst3::tresult createInstance(vst3::FIDString cid, vst3::FIDString iid,
                               void** obj) noexcept override;
  // [main] kInvalidArgument for any index but 0.
  vst3::tresult getClassInfo2(vst3::int32 index, vst3::PClassInfo2* info) noexcept override;
  // [main] kInvalidArgument for any index but 0.
  vst3::tresult getClassInfoUnicode(vst3::int32 index, vst3::PClassInfoW* info) noexcept override;
  // [main] Holds the context until the last reference goes or the next call replaces it.
  vst3::tresult setHostContext(vst3::FUnknown* context) noexcept override;

private:
  Vst3Factory() = default;
  ~Vst3Factory() = default;

  std::atomic<vst3::uint32> mRefCount{0};
  std::mutex mContextMutex;
  vst3::FUnknown* mHostContext = nullptr;
};

// Builds the plug-in the factory wraps; defined next to the plug-in class.
std::unique_ptr<IPlugAdapterCore> CreatePlug();

}  // namespace vst3host
