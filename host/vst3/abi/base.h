// Our own declarations of the VST3 binary interface, base part: scalar types,
// result codes, interface identifiers, FUnknown, IPluginBase and the factory.
//
// Written from the ABI facts (interface ids, vtable order, struct layout) for
// 64-bit Linux and 64-bit Windows (platform.h holds what differs). Each interface is a struct of
// pure virtual functions in vtable order, without a virtual destructor: the layout must be exactly
// the one the host compiled against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/vst3/abi/platform.h"

namespace vst3 {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;

using tresult = int32;
using TBool = uint8;
using char8 = char;
using TUID = char[16];
using FIDString = const char8*;
using String128 = char16[128];

// Result codes: HRESULTs on Windows, small integers elsewhere (platform.h).
enum : tresult {
  kNoInterface = platform::kNoInterface,
  kResultOk = platform::kResultOk,
  kResultTrue = kResultOk,
  kResultFalse = platform::kResultFalse,
  kInvalidArgument = platform::kInvalidArgument,
  kNotImplemented = platform::kNotImplemented,
  kInternalError = platform::kInternalError,
  kNotInitialized = platform::kNotInitialized,
  kOutOfMemory = platform::kOutOfMemory,
};

// A 16-byte interface or class identifier. Interface ids are written as four
// 32-bit words; platform.h says how they are laid out in memory.
struct Uid {
  uint8 bytes[16];

  static constexpr Uid fromWords(uint32 l1, uint32 l2, uint32 l3, uint32 l4) {
    Uid u{};
    const uint32 words[4] = {l1, l2, l3, l4};
    for (int b = 0; b < 16; ++b) u.bytes[b] = platform::UidByte(words, b);
    return u;
  }

  // Compares with an identifier as the host passes it (16 raw bytes).
  bool matches(const void* raw) const noexcept {
    return raw != nullptr && std::memcmp(raw, bytes, sizeof bytes) == 0;
  }

  void copyTo(void* raw) const noexcept { std::memcpy(raw, bytes, sizeof bytes); }

  // The form queryInterface and createInstance take.
  const char8* tuid() const noexcept { return reinterpret_cast<const char8*>(bytes); }
};
static_assert(sizeof(Uid) == 16);

struct FUnknown {
  virtual tresult queryInterface(const TUID iid, void** obj) = 0;
  virtual uint32 addRef() = 0;
  virtual uint32 release() = 0;

  static constexpr Uid iid = Uid::fromWords(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
};

struct IPluginBase : FUnknown {
  virtual tresult initialize(FUnknown* context) = 0;
  virtual tresult terminate() = 0;

  static constexpr Uid iid = Uid::fromWords(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
};

struct PFactoryInfo {
  enum : int32 {
    kNoFlags = 0,
    kClassesDiscardable = 1 << 0,
    kLicenseCheck = 1 << 1,
    kComponentNonDiscardable = 1 << 3,
    kUnicode = 1 << 4,
  };
  enum { kURLSize = 256, kEmailSize = 128, kNameSize = 64 };

  char8 vendor[kNameSize];
  char8 url[kURLSize];
  char8 email[kEmailSize];
  int32 flags;
};
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(offsetof(PFactoryInfo, url) == 64);
static_assert(offsetof(PFactoryInfo, email) == 320);
static_assert(offsetof(PFactoryInfo, flags) == 448);

struct PClassInfo {
  enum : int32 { kManyInstances = 0x7FFFFFFF };
  enum { kCategorySize = 32, kNameSize = 64 };

  TUID cid;
  int32 cardinality;
  char8 category[kCategorySize];
  char8 name[kNameSize];
};
static_assert(sizeof(PClassInfo) == 116);
static_assert(offsetof(PClassInfo, cardinality) == 16);
static_assert(offsetof(PClassInfo, category) == 20);
static_assert(offsetof(PClassInfo, name) == 52);

struct PClassInfo2 {
  enum { kVendorSize = 64, kVersionSize = 64, kSubCategoriesSize = 128 };

  TUID cid;
  int32 cardinality;
  char8 category[PClassInfo::kCategorySize];
  char8 name[PClassInfo::kNameSize];
  uint32 classFlags;
  char8 subCategories[kSubCategoriesSize];
  char8 vendor[kVendorSize];
  char8 version[kVersionSize];
  char8 sdkVersion[kVersionSize];
};
static_assert(sizeof(PClassInfo2) == 440);
static_assert(offsetof(PClassInfo2, classFlags) == 116);
static_assert(offsetof(PClassInfo2, subCategories) == 120);
static_assert(offsetof(PClassInfo2, vendor) == 248);
static_assert(offsetof(PClassInfo2, version) == 312);
static_assert(offsetof(PClassInfo2, sdkVersion) == 376);

struct PClassInfoW {
  enum { kVendorSize = 64, kVersionSize = 64, kSubCategoriesSize = 128 };

  TUID cid;
  int32 cardinality;
  char8 category[PClassInfo::kCategorySize];
  char16 name[PClassInfo::kNameSize];
  uint32 classFlags;
  char8 subCategories[kSubCategoriesSize];
  char16 vendor[kVendorSize];
  char16 version[kVersionSize];
  char16 sdkVersion[kVersionSize];
};
static_assert(sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfoW, name) == 52);
static_assert(offsetof(PClassInfoW, classFlags) == 180);
static_assert(offsetof(PClassInfoW, subCategories) == 184);
static_assert(offsetof(PClassInfoW, vendor) == 312);
static_assert(offsetof(PClassInfoW, version) == 440);
static_assert(offsetof(PClassInfoW, sdkVersion) == 568);

struct IPluginFactory : FUnknown {
  virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 countClasses() = 0;
  virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
  virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;

  static constexpr Uid iid = Uid::fromWords(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
};

struct IPluginFactory2 : IPluginFactory {
  virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;

  static constexpr Uid iid = Uid::fromWords(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
};

struct IPluginFactory3 : IPluginFactory2 {
  virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
  virtual tresult setHostContext(FUnknown* context) = 0;

  static constexpr Uid iid = Uid::fromWords(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
};

// Module entry points: GetPluginFactory everywhere; ModuleEntry/ModuleExit are what Linux hosts
// call around using the module, InitDll/ExitDll what Windows hosts call.
using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void* sharedLibraryHandle);
using ModuleExitProc = bool (*)();
using InitDllProc = bool (*)();
using ExitDllProc = bool (*)();

}  // namespace vst3
