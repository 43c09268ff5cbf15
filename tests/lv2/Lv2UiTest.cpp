// The LV2 editor in a real X server (Xvfb, started here), embedded by a host of our own the way
// a host embeds any X11 UI: its module loaded from the bundle lilv finds, ui:parent, ui:touch,
// ui:resize and the idle interface; every edit must come back as touch and port writes.
#include <gtest/gtest.h>

// The framework's and lilv's headers before Xlib's macros.
#include <dlfcn.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "../editor/EditorPixels.h"
#include "Lv2Rig.h"
#include "framework/graphics/IGraphics.h"
#include "plugin/OrtelStereoCompressor.h"

#include "../editor/EditorScreens.h"
#include "../editor/HostWindowFixture.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// What the UI told the host, in order: "touch P on|off" and "write P" (repeats folded), with the
// last value written to each port.
struct HostSide {
  std::vector<std::string> events;
  std::vector<float> written = std::vector<float>(lv2host::kPortCount, NAN);
  int width = 0, height = 0;

  std::function<void(const std::string&)> onCall;  // the host's answer, inside the call

  void Add(std::string e) {
    if (events.empty() || events.back() != e) events.push_back(e);
    if (onCall) onCall(e);
  }
  std::vector<std::string> Take() { return std::exchange(events, {}); }

  static void Write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format,
                    const void* buffer) {
    auto* self = static_cast<HostSide*>(controller);
    if (format != 0 || size != sizeof(float) || port >= lv2host::kPortCount) {
      self->Add("bad write");
      return;
    }
    self->written[port] = *static_cast<const float*>(buffer);
    self->Add("write " + std::to_string(port));
  }
  static void Touch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
    static_cast<HostSide*>(handle)->Add("touch " + std::to_string(port) +
                                        (grabbed ? " on" : " off"));
  }
  static int Resize(LV2UI_Feature_Handle handle, int width, int height) {
    auto* self = static_cast<HostSide*>(handle);
    self->width = width;
    self->height = height;
    return 0;
  }
};

class Lv2UiInX11 : public HostWindowInX11 {
protected:
  void SetUp() override {
    HostWindowInX11::SetUp();
    if (HasFatalFailure()) return;

    // The UI's module as the bundle's description names it.
    const LilvPlugin* plugin = lv2rig::SharedWorld().plugin;
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    lilv_free(path);
    lilv_uis_free(uis);
    ASSERT_NE(lib, nullptr) << dlerror();
    const auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(lib, "lv2ui_descriptor"));
    ASSERT_NE(entry, nullptr);
    descriptor = entry(0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(entry(1), nullptr);
    EXPECT_EQ(descriptor->URI, lv2host::kUiUri);
  }
  void TearDown() override {
    if (handle) descriptor->cleanup(handle);
    if (lib) dlclose(lib);
    HostWindowInX11::TearDown();
  }

  void Instantiate() {
    touch = {&side, HostSide::Touch};
    resize = {&side, HostSide::Resize};
    const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(host)};
    const LV2_Feature touchFeature{LV2_UI__touch, &touch};
    const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
    const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
    const LV2_Feature* features[] = {&parentFeature, &touchFeature, &resizeFeature, &idleFeature,
                                     nullptr};
    handle = descriptor->instantiate(descriptor, lv2host::kPluginUri.c_str(), "", HostSide::Write,
                                     &side, &widget, features);
    ASSERT_NE(handle, nullptr);
    idle =
        static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    ASSERT_NE(idle, nullptr);
  }

  // The host's idle calls, 50 a second as hosts make them.
  void RunFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      ASSERT_EQ(idle->idle(handle), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Idle calls until `done` holds or a generous deadline passes (false then); a UI cleaned up
  // meanwhile gets no more of them.
  bool IdleUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < end) {
      if (handle) idle->idle(handle);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }

  void PortEvent(uint32_t port, float value) {
    descriptor->port_event(handle, port, sizeof value, 0, &value);
  }

  int DifferenceFrom(const Canvas& expected) {
    return pixels::CountDifferent(Screenshot(d, host, 0, 0), expected, Rect{0, 0, 645, 200});
  }

  void* lib = nullptr;
  const LV2UI_Descriptor* descriptor = nullptr;
  LV2UI_Handle handle = nullptr;
  LV2UI_Widget widget = nullptr;
  const LV2UI_Idle_Interface* idle = nullptr;
  HostSide side;
  LV2UI_Touch touch{};
  LV2UI_Resize resize{};
};

const IParam& Param(int idx) {
  static OrtelStereoCompressor plug;
  return *plug.GetParam(idx);
}

// A parameter's normalised position for a real value, as the offscreen render takes it.
double Normalized(int idx, double real) {
  return Param(idx).ToNormalized(real);
}

TEST_F(Lv2UiInX11, EmbedsDrawsFollowsPortEventsAndWritesEditsWithTouch) {
  Instantiate();
  // A fixed-size child of the host's window, announced through ui:resize.
  EXPECT_EQ(side.width, 645);
  EXPECT_EQ(side.height, 200);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  ASSERT_TRUE(XQueryTree(d, reinterpret_cast<Window>(widget), &root, &parent, &children, &count));
  if (children) XFree(children);
  EXPECT_EQ(parent, host);
  RunFor(300);
  EXPECT_EQ(DifferenceFrom(Offscreen()), 0);

  // Port events move the controls (the link switch greys channel 2 as in the plug-in) and the
  // meter shows what the gain-reduction port reports.
  PortEvent(lv2host::PortForParam(ParamThresholdCh1), -12.5f);
  PortEvent(lv2host::PortForParam(ParamLinkChannels), 1.0f);
  PortEvent(lv2host::kPortGainReduction[0], 6.0f);
  RunFor(200);
  EXPECT_TRUE(side.Take().empty());  // the host's own values are not echoed back
  EXPECT_EQ(DifferenceFrom(Offscreen({{ParamThresholdCh1, Normalized(ParamThresholdCh1, -12.5)},
                                      {ParamLinkChannels, 1.0}},
                                     1.0, 6.0)),
            0);

  // A click on the middle/side switch: touch, the real value, release.
  const uint32_t middleSide = lv2host::PortForParam(ParamMiddleSide);
  XTestFakeMotionEvent(d, DefaultScreen(d), 40, 50, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  RunFor(200);
  const std::string ms = std::to_string(middleSide);
  EXPECT_EQ(side.Take(), (std::vector<std::string>{"touch " + ms + " on", "write " + ms,
                                                   "touch " + ms + " off"}));
  EXPECT_EQ(side.written[middleSide], 1.0f);
  RunFor(500);  // past the double-click time

  // Drag the attack knob up 64 pixels, a quarter of its travel: one touch around the writes.
  const uint32_t attack = lv2host::PortForParam(ParamAttackCh1);
  FakeAttackKnobDrag(d);
  RunFor(200);
  const std::string at = std::to_string(attack);
  EXPECT_EQ(side.Take(), (std::vector<std::string>{"touch " + at + " on", "write " + at,
                                                   "touch " + at + " off"}));
  const IParam& attackParam = Param(ParamAttackCh1);
  const double expected = attackParam.FromNormalized(attackParam.ToNormalized(10.0) + 0.25);
  EXPECT_FLOAT_EQ(side.written[attack], static_cast<float>(expected));

  // The window shows what the host now holds.
  RunFor(200);
  EXPECT_EQ(DifferenceFrom(Offscreen({{ParamThresholdCh1, Normalized(ParamThresholdCh1, -12.5)},
                                      {ParamLinkChannels, 1.0},
                                      {ParamMiddleSide, 1.0},
                                      {ParamAttackCh1, Normalized(ParamAttackCh1, expected)}},
                                     1.0, 6.0)),
            0);
}

// The host cleans the UI up mid-drag, the button still down: the touch ends before cleanup
// returns, and a UI made again takes the next drag as a touch of its own.
TEST_F(Lv2UiInX11, CleanupMidDragEndsTheTouch) {
  Instantiate();
  ASSERT_TRUE(IdleUntil([&] { return DifferenceFrom(Offscreen()) == 0; }));
  const std::string at = std::to_string(lv2host::PortForParam(ParamAttackCh1));
  FakeAttackKnobDragUp(d);
  ASSERT_TRUE(IdleUntil([&] { return side.events.size() >= 2; }));
  descriptor->cleanup(handle);
  handle = nullptr;
  EXPECT_EQ(side.Take(), (std::vector<std::string>{"touch " + at + " on", "write " + at,
                                                   "touch " + at + " off"}));
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);

  Instantiate();
  ASSERT_TRUE(IdleUntil([&] { return DifferenceFrom(Offscreen()) == 0; }));
  FakeAttackKnobDrag(d);
  ASSERT_TRUE(IdleUntil([&] { return side.events.size() >= 3; }));
  EXPECT_EQ(side.Take(), (std::vector<std::string>{"touch " + at + " on", "write " + at,
                                                   "touch " + at + " off"}));
}

// A host that cleans the UI up from inside the touch or the port write the editor's drag made:
// the UI goes once the idle call has returned, the touch ends first, and nothing more reaches
// the host.
TEST_F(Lv2UiInX11, SurvivesACleanupInsideATouchOrAWrite) {
  const std::string at = std::to_string(lv2host::PortForParam(ParamAttackCh1));
  for (const std::string& during : {"touch " + at + " on", "write " + at}) {
    SCOPED_TRACE(during);
    Instantiate();
    ASSERT_TRUE(IdleUntil([&] { return DifferenceFrom(Offscreen()) == 0; }));
    side.onCall = [&](const std::string& call) {
      if (call != during || !handle) return;
      descriptor->cleanup(handle);
      handle = nullptr;
    };
    FakeAttackKnobDragUp(d);
    EXPECT_TRUE(IdleUntil([&] { return handle == nullptr; }));
    side.onCall = nullptr;
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    const std::vector<std::string> events = side.Take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "touch " + at + " on");
    EXPECT_EQ(events.back(), "touch " + at + " off");
    XSync(d, False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(d, host, &root, &parent, &children, &count));
    if (children) XFree(children);
    EXPECT_EQ(count, 0u);
  }
}

// The UI reads a switch port as the plug-in does: on for any value above 0.
TEST_F(Lv2UiInX11, ShowsASwitchPortAboveZeroAsOn) {
  Instantiate();
  RunFor(300);
  PortEvent(lv2host::PortForParam(ParamLinkChannels), 0.3f);
  PortEvent(lv2host::PortForParam(ParamMiddleSide), 1e-6f);
  RunFor(200);
  EXPECT_EQ(DifferenceFrom(Offscreen({{ParamLinkChannels, 1.0}, {ParamMiddleSide, 1.0}})), 0);
}

// A host's urid:map: URIs numbered in the order first asked for.
LV2_URID MapUri(LV2_URID_Map_Handle handle, const char* uri) {
  auto& uris = *static_cast<std::vector<std::string>*>(handle);
  for (size_t i = 0; i < uris.size(); ++i)
    if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
  uris.emplace_back(uri);
  return static_cast<LV2_URID>(uris.size());
}

TEST_F(Lv2UiInX11, OpensAtTheScaleTheHostGives) {
  std::vector<std::string> uris;
  LV2_URID_Map map{&uris, MapUri};
  const float scale = 2.0f;
  const LV2_Options_Option options[] = {
      {LV2_OPTIONS_INSTANCE, 0, MapUri(&uris, LV2_UI__scaleFactor), sizeof scale,
       MapUri(&uris, LV2_ATOM__Float), &scale},
      {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
  resize = {&side, HostSide::Resize};
  const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(host)};
  const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
  const LV2_Feature mapFeature{LV2_URID__map, &map};
  const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
  const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
  const LV2_Feature* features[] = {&parentFeature,  &resizeFeature, &mapFeature,
                                   &optionsFeature, &idleFeature,   nullptr};
  handle = descriptor->instantiate(descriptor, lv2host::kPluginUri.c_str(), "", HostSide::Write,
                                   &side, &widget, features);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(side.width, 1290);
  EXPECT_EQ(side.height, 400);
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  ASSERT_TRUE(XGetGeometry(d, reinterpret_cast<Window>(widget), &root, &x, &y, &width, &height,
                           &border, &depth));
  EXPECT_EQ(width, 1290u);
  EXPECT_EQ(height, 400u);
}

TEST_F(Lv2UiInX11, RefusesAHostWithoutAParentWindowOrForAnotherPlugin) {
  const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
  const LV2_Feature* noParent[] = {&idleFeature, nullptr};
  EXPECT_EQ(descriptor->instantiate(descriptor, lv2host::kPluginUri.c_str(), "", HostSide::Write,
                                    &side, &widget, noParent),
            nullptr);
  const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(host)};
  const LV2_Feature* features[] = {&parentFeature, &idleFeature, nullptr};
  EXPECT_EQ(descriptor->instantiate(descriptor, "urn:another:plugin", "", HostSide::Write, &side,
                                    &widget, features),
            nullptr);
}

// The host's URID map: URIs numbered from 1 in the order asked.
struct UridMap {
  std::vector<std::string> uris;
  static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri) {
    auto& uris = static_cast<UridMap*>(handle)->uris;
    for (size_t i = 0; i < uris.size(); ++i)
      if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
    uris.emplace_back(uri);
    return static_cast<LV2_URID>(uris.size());
  }
};

// ui:scaleFactor among the options: the editor opens at that scale and tells the host its size;
// a factor out of range or of another type leaves it at 1.
TEST_F(Lv2UiInX11, ScaleFactorOptionScalesTheEditor) {
  struct Case {
    float factor;
    bool asFloat;
    int width, height;
  };
  for (const Case c :
       {Case{2.0f, true, 1290, 400}, Case{0.5f, true, 645, 200}, Case{2.0f, false, 645, 200}}) {
    SCOPED_TRACE(c.factor);
    UridMap uridMap;
    LV2_URID_Map map{&uridMap, UridMap::Map};
    const LV2_URID key = UridMap::Map(&uridMap, LV2_UI__scaleFactor);
    const LV2_URID type = UridMap::Map(&uridMap, c.asFloat ? LV2_ATOM__Float : LV2_ATOM__Int);
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, key, sizeof(float), type, &c.factor},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    resize = {&side, HostSide::Resize};
    const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(host)};
    const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
    const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
    const LV2_Feature mapFeature{LV2_URID__map, &map};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options,
                                     const_cast<LV2_Options_Option*>(options)};
    const LV2_Feature* features[] = {&parentFeature, &resizeFeature,  &idleFeature,
                                     &mapFeature,    &optionsFeature, nullptr};
    handle = descriptor->instantiate(descriptor, lv2host::kPluginUri.c_str(), "", HostSide::Write,
                                     &side, &widget, features);
    ASSERT_NE(handle, nullptr);
    idle =
        static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    EXPECT_EQ(side.width, c.width);
    EXPECT_EQ(side.height, c.height);
    RunFor(200);
    EXPECT_EQ(pixels::CountDifferent(Screenshot(d, host, 0, 0, c.width, c.height),
                                     Offscreen({}, c.width / 645.0), Rect{0, 0, c.width, c.height}),
              0);
    descriptor->cleanup(handle);
    handle = nullptr;
  }
}

// The host's own X error handler, which must hear of no error the UI's requests cause.
int gHostErrors = 0;
int CountHostError(Display*, XErrorEvent*) {
  ++gHostErrors;
  return 0;
}

// A stale or foreign window id as ui:parent: instantiate answers NULL, and the host's error
// handler is neither called nor replaced.
TEST_F(Lv2UiInX11, AnInvalidParentWindowGivesNoInstanceAndNoErrorReachesTheHost) {
  gHostErrors = 0;
  const XErrorHandler before = XSetErrorHandler(CountHostError);
  resize = {&side, HostSide::Resize};
  const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(0x7fffffffUL)};
  const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
  const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
  const LV2_Feature* features[] = {&parentFeature, &resizeFeature, &idleFeature, nullptr};
  EXPECT_EQ(descriptor->instantiate(descriptor, lv2host::kPluginUri.c_str(), "", HostSide::Write,
                                    &side, &widget, features),
            nullptr);
  EXPECT_EQ(side.width, 0);  // no size announced for a UI that is not there
  EXPECT_EQ(gHostErrors, 0);
  EXPECT_EQ(XSetErrorHandler(before), &CountHostError);
}

// A host that destroys its window before cleanup: idle goes on working, cleanup releases the
// UI, and the host's error handler hears nothing of the requests on the vanished windows.
TEST_F(Lv2UiInX11, AParentDestroyedBeforeCleanupIsClosedQuietly) {
  gHostErrors = 0;
  const XErrorHandler before = XSetErrorHandler(CountHostError);
  Instantiate();
  RunFor(200);
  // The value entry open, so that closing has the keyboard focus to give back.
  XTestFakeMotionEvent(d, DefaultScreen(d), 322, 75, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  RunFor(200);

  XDestroyWindow(d, host);
  XSync(d, False);
  host = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);  // for TearDown
  XSync(d, False);
  PortEvent(lv2host::PortForParam(ParamAttackCh1), 50.0f);  // a redraw is due
  RunFor(300);
  descriptor->cleanup(handle);
  handle = nullptr;
  EXPECT_EQ(gHostErrors, 0);
  EXPECT_EQ(XSetErrorHandler(before), &CountHostError);
}

}  // namespace
