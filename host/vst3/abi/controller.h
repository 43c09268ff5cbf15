// The edit-controller side: IEditController with its parameter records,
// IComponentHandler (the host's end) and its context-menu extension,
// IUnitInfo, and IConnectionPoint.
#pragma once

#include "host/vst3/abi/base.h"
#include "host/vst3/abi/component.h"
#include "host/vst3/abi/stream.h"

namespace vst3 {

using UnitID = int32;
using ProgramListID = int32;
using TChar = char16;

constexpr UnitID kRootUnitId = 0;
// 0 is a real unit, the root, so the absence of a parent needs a value that is no unit's id.
constexpr UnitID kNoParentUnitId = -1;
constexpr ProgramListID kNoProgramListId = -1;

struct ParameterInfo {
  enum : int32 {
    kNoFlags = 0,
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsWrapAround = 1 << 2,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    // The bit positions are part of the interface, including the gap between bits 4 and 15, so the
    // flags must not be renumbered to close it.
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16,
  };

  // The stable key used by the methods that take a ParamID. It is separate from the paramIndex of
  // getParameterInfo, which is just a position from 0 to getParameterCount() - 1.
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  // Counts the steps between states, not the states: 0 means continuous, 1 a two-state switch, and
  // 3 gives four states at 0, 1/3, 2/3 and 1.
  int32 stepCount;
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};
// The id and three 256-byte strings end at 772, and stepCount brings that to 776, a multiple of 8,
// so the double follows without padding. The last 16 bytes make 792.
static_assert(sizeof(ParameterInfo) == 792);
static_assert(offsetof(ParameterInfo, title) == 4);
static_assert(offsetof(ParameterInfo, shortTitle) == 260);
static_assert(offsetof(ParameterInfo, units) == 516);
static_assert(offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(ParameterInfo, unitId) == 784);
static_assert(offsetof(ParameterInfo, flags) == 788);

struct IComponentHandler : FUnknown {
  enum : int32 {
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
  };

  // beginEdit and endEdit bracket one user gesture on a parameter, with the performEdit calls
  // between them, so that a host can record the gesture as a unit.
  virtual tresult beginEdit(ParamID id) = 0;
  virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult endEdit(ParamID id) = 0;
  // Takes a combination of the flags above: changed latency and parameter titles together are 8 |
  // 16 = 24.
  virtual tresult restartComponent(int32 flags) = 0;

  static constexpr Uid iid = Uid::fromWords(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
};

// A forward declaration is enough because the interfaces below use the view just through pointers.
struct IPlugView;

struct IEditController : IPluginBase {
  virtual tresult setComponentState(IBStream* state) = 0;
  // setState and getState have the same signatures as in IComponent, so in a class that derives
  // from both interfaces one override fills both slots and cannot tell which interface the call
  // came through.
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
  virtual int32 getParameterCount() = 0;
  virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
  // The text goes into the caller's array of 128 UTF-16 units, which must also hold the
  // terminating zero.
  virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                        String128 string) = 0;
  virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
  // This conversion and the next return the value itself, with no result code, so they cannot
  // report an unknown id to the caller.
  virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  virtual ParamValue getParamNormalized(ParamID id) = 0;
  virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
  virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
  // The name is text to be compared by content with kViewTypeEditor; the host's pointer is not the
  // address of that constant.
  virtual IPlugView* createView(FIDString name) = 0;

  static constexpr Uid iid = Uid::fromWords(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
};

// The host's context menus. A plug-in asks the component handler for
// IComponentHandler3 and has the host build a menu for one parameter (null: a
// generic menu); the host may fill it with its own items (automation, MIDI
// learn). The menu comes back with a reference the plug-in releases.
using UCoord = int32;

struct IContextMenuItem {
  enum : int32 {
    kIsSeparator = 1 << 0,
    kIsDisabled = 1 << 1,
    kIsChecked = 1 << 2,
    // Contains the disabled bit: 8 | 2 = 10. Test for a group start by comparing the whole mask,
    // since a plain disabled item (2) also gives a nonzero result when masked with it.
    kIsGroupStart = 1 << 3 | kIsDisabled,
    // Likewise 16 | 1 = 17, which overlaps with a plain separator (1).
    kIsGroupEnd = 1 << 4 | kIsSeparator,
  };

  String128 name;
  int32 tag;
  int32 flags;
};
static_assert(sizeof(IContextMenuItem) == 264);
static_assert(offsetof(IContextMenuItem, tag) == 256);
static_assert(offsetof(IContextMenuItem, flags) == 260);

// Receives the tag of the item the user chose.
struct IContextMenuTarget : FUnknown {
  // The call carries the tag and nothing else, so items that share one target need different tags
  // to be told apart.
  virtual tresult executeMenuItem(int32 tag) = 0;

  static constexpr Uid iid = Uid::fromWords(0x3CDF2E75, 0x85D34144, 0xBF86D36B, 0xD7C4894D);
};

struct IContextMenu : FUnknown {
  using Item = IContextMenuItem;

  virtual int32 getItemCount() = 0;
  // Both the item and the target pointer are outputs, written to storage the caller provides.
  virtual tresult getItem(int32 index, Item& item, IContextMenuTarget** target) = 0;
  virtual tresult addItem(const Item& item, IContextMenuTarget* target) = 0;
  virtual tresult removeItem(const Item& item, IContextMenuTarget* target) = 0;
  // Coordinates relative to the top-left corner of the plug-in's view.
  virtual tresult popup(UCoord x, UCoord y) = 0;

  static constexpr Uid iid = Uid::fromWords(0x2E93C863, 0x0C9C4588, 0x97DBECF5, 0xAD17817D);
};

// Not derived from IComponentHandler: a separate interface of the same object.
struct IComponentHandler3 : FUnknown {
  virtual IContextMenu* createContextMenu(IPlugView* plugView, const ParamID* paramId) = 0;

  static constexpr Uid iid = Uid::fromWords(0x69F11617, 0xD26B400D, 0xA4B6B964, 0x7B6EBBAB);
};

// The view type a host asks createView for.
constexpr const char* kViewTypeEditor = "editor";

struct UnitInfo {
  UnitID id;
  UnitID parentUnitId;
  String128 name;
  ProgramListID programListId;
};
// Two 4-byte ids put the name at 8, its 256 bytes end at 264, and the list id makes 268 with no
// padding.
static_assert(sizeof(UnitInfo) == 268);
static_assert(offsetof(UnitInfo, parentUnitId) == 4);
static_assert(offsetof(UnitInfo, name) == 8);
static_assert(offsetof(UnitInfo, programListId) == 264);

struct ProgramListInfo {
  ProgramListID id;
  String128 name;
  int32 programCount;
};
static_assert(sizeof(ProgramListInfo) == 264);
static_assert(offsetof(ProgramListInfo, name) == 4);
static_assert(offsetof(ProgramListInfo, programCount) == 260);

struct IUnitInfo : FUnknown {
  virtual int32 getUnitCount() = 0;
  virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
  virtual int32 getProgramListCount() = 0;
  // Takes a position in the list of program lists, while the methods below take the ProgramListID
  // found in info.id; the two numbers need not match.
  virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
  virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
  virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, const char8* attributeId,
                                 String128 attributeValue) = 0;
  virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
  virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                      String128 name) = 0;
  virtual UnitID getSelectedUnit() = 0;
  virtual tresult selectUnit(UnitID unitId) = 0;
  virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                               UnitID& unitId) = 0;
  // The first argument may be either kind of id. UnitID and ProgramListID are both int32, so the
  // compiler will not catch a mix-up.
  virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;

  static constexpr Uid iid = Uid::fromWords(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
};

struct IMessage;  // messages are never sent: component and controller are one object

// Links two objects of the same interface type: each is given the other in connect, and the same
// peer is named again in disconnect.
struct IConnectionPoint : FUnknown {
  virtual tresult connect(IConnectionPoint* other) = 0;
  virtual tresult disconnect(IConnectionPoint* other) = 0;
  virtual tresult notify(IMessage* message) = 0;

  static constexpr Uid iid = Uid::fromWords(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
};

}  // namespace vst3
