// Our declarations against what the Windows headers say: result codes are the HRESULTs, text is
// wchar_t, and interface ids lie in memory as the compiler lays out a GUID.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "host/vst3/abi/base.h"
#include "host/vst3/abi/view.h"

static_assert(vst3::kResultOk == S_OK);
static_assert(vst3::kResultFalse == S_FALSE);
static_assert(vst3::kNoInterface == E_NOINTERFACE);
static_assert(vst3::kInvalidArgument == E_INVALIDARG);
static_assert(vst3::kNotImplemented == E_NOTIMPL);
static_assert(vst3::kInternalError == E_FAIL);
static_assert(vst3::kNotInitialized == E_UNEXPECTED);
static_assert(vst3::kOutOfMemory == E_OUTOFMEMORY);
static_assert(std::is_same_v<vst3::char16, wchar_t>);

TEST(WindowsAbi, InterfaceIdsAreLaidOutAsGuids) {
  const struct {
    const vst3::Uid& ours;
    GUID guid;
  } cases[] = {
      // IUnknown itself: a COM host's queryInterface for it must find FUnknown.
      {vst3::FUnknown::iid, {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}},
      {vst3::IPluginFactory::iid,
       {0x7A4D811C, 0x5211, 0x4A1F, {0xAE, 0xD9, 0xD2, 0xEE, 0x0B, 0x43, 0xBF, 0x9F}}},
      {vst3::IPlugView::iid,
       {0x5BC32507, 0xD060, 0x49EA, {0xA6, 0x15, 0x1B, 0x52, 0x2B, 0x75, 0x5B, 0x29}}},
  };
  for (const auto& c : cases) {
    static_assert(sizeof c.guid == sizeof c.ours.bytes);
    EXPECT_EQ(std::memcmp(&c.guid, c.ours.bytes, sizeof c.guid), 0);
  }
}
