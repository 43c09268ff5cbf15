#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "framework/IPlugVST3.h"
#include "host/vst3/abi/base.h"

// The module's one factory. It is built on the first GetPluginFactory call
// and handed out with another reference on every later call.
namespace vst3host {

class Vst3Factory final : public vst3::IPluginFactory3 {
public:
  // The shared factory with one more reference for the caller.
  static Vst3Factory* Acquire() noexcept;

  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) noexcept override;
  vst3::uint32 addRef() noexcept override;
  vst3::uint32 release() noexcept override;

  vst3::tresult getFactoryInfo(vst3::PFactoryInfo* info) noexcept override;
  vst3::int32 countClasses() noexcept override;
  vst3::tresult getClassInfo(vst3::int32 index, vst3::PClassInfo* info) noexcept override;
  vst3::tresult createInstance(vst3::FIDString cid, vst3::FIDString iid,
                               void** obj) noexcept override;
  vst3::tresult getClassInfo2(vst3::int32 index, vst3::PClassInfo2* info) noexcept override;
  vst3::tresult getClassInfoUnicode(vst3::int32 index, vst3::PClassInfoW* info) noexcept override;
  vst3::tresult setHostContext(vst3::FUnknown* context) noexcept override;

private:
  Vst3Factory() = default;
  ~Vst3Factory() = default;

  std::atomic<vst3::uint32> mRefCount{0};
  std::mutex mContextMutex;
  vst3::FUnknown* mHostContext = nullptr;
};

// Builds the plug-in the factory wraps; defined next to the plug-in class.
std::unique_ptr<IPlugVST3> CreatePlug();

}  // namespace vst3host
