// The editor in a host someone else wrote: JUCE's VST3 hosting opens the module's view in a
// window on the test's X server; screenshots and XTest clicks go through that window.
#include <gtest/gtest.h>

#include "EditorPixels.h"
#include "plugin/GainReductionMeter.h"
#include "plugin/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "EditorScreens.h"

#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs fn on JUCE's message thread and waits for it.
void OnMessageThread(std::function<void()> fn) {
  juce::MessageManager::getInstance()->callFunctionOnMessageThread(
      [](void* p) -> void* {
        (*static_cast<std::function<void()>*>(p))();
        return nullptr;
      },
      &fn);
}

void Wait(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Gestures and values the host sees on one parameter.
struct Recorder : juce::AudioProcessorParameter::Listener {
  void parameterValueChanged(int, float v) override {
    std::lock_guard<std::mutex> lock(mutex);
    if (events.empty() || events.back() != "value") events.push_back("value");
    last = v;
  }
  void parameterGestureChanged(int, bool starting) override {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(starting ? "begin" : "end");
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }
  std::mutex mutex;
  std::vector<std::string> events;
  float last = -1.0f;
};

// The deepest mapped window of the given size (645 x 200 by default) below w, with its position on
// the screen.
bool FindEditorWindow(Display* d, Window w, Window* found, int* x, int* y, int width = 645,
                      int height = 200) {
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  bool ok = false;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n && !ok; ++i)
      ok = FindEditorWindow(d, children[i], found, x, y, width, height);
    if (children) XFree(children);
  }
  if (ok) return true;
  XWindowAttributes a{};
  if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && a.width == width &&
      a.height == height) {
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, x, y, &child);
    *found = w;
    return true;
  }
  return false;
}

// On the message thread: the module's class as JUCE's VST3 hosting creates it from the bundle.
std::unique_ptr<juce::AudioPluginInstance> CreateInstance(juce::String& error) {
  juce::VST3PluginFormat format;
  juce::OwnedArray<juce::PluginDescription> found;
  format.findAllTypesForFile(found, ORTEL_BUNDLE_DIR);
  if (found.size() != 1) {
    error = "the bundle describes " + juce::String(found.size()) + " classes, not 1";
    return nullptr;
  }
  return format.createInstanceFromDescription(*found[0], 48000.0, 512, error);
}

// The host's side of one of our parameters; null when the host does not list it.
juce::AudioProcessorParameter* HostParameter(juce::AudioPluginInstance& instance, int idx) {
  for (auto* p : instance.getParameters())
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(p))
      if (hosted->getParameterID() == juce::String(idx)) return p;
  return nullptr;
}

// On the message thread: the editor in a window of its own at the screen's top-left corner.
void Show(juce::AudioProcessorEditor& editor) {
  editor.addToDesktop(0);
  editor.setTopLeftPosition(0, 0);
  editor.setVisible(true);
}

// A press and release of `button` at x, y on the screen.
void Click(Display* d, int x, int y, unsigned button = 1) {
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
  XTestFakeButtonEvent(d, button, True, CurrentTime);
  XTestFakeButtonEvent(d, button, False, CurrentTime);
  XFlush(d);
}

}  // namespace

TEST(EditorInJuce, OpensMatchesTheOffscreenRenderAndASwitchClickReachesTheHost) {
  std::unique_ptr<juce::AudioPluginInstance> instance;
  juce::AudioProcessorEditor* editor = nullptr;
  juce::AudioProcessorParameter* middleSide = nullptr;
  Recorder recorder;
  OnMessageThread([&] {
    juce::String error;
    instance = CreateInstance(error);
    ASSERT_NE(instance, nullptr) << error;
    instance->prepareToPlay(48000.0, 512);
    middleSide = HostParameter(*instance, ParamMiddleSide);
    ASSERT_NE(middleSide, nullptr);
    middleSide->addListener(&recorder);
    editor = instance->createEditorIfNeeded();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), 645);
    EXPECT_EQ(editor->getHeight(), 200);
    Show(*editor);
  });
  ASSERT_NE(editor, nullptr);
  Wait(1000);

  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  Window view = 0;
  int x = 0, y = 0;
  ASSERT_TRUE(FindEditorWindow(d, DefaultRootWindow(d), &view, &x, &y));
  EXPECT_EQ(pixels::CountDifferent(Screenshot(d, DefaultRootWindow(d), x, y), Offscreen(),
                                   Rect{0, 0, 645, 200}),
            0);

  // Click the middle/side switch.
  Click(d, x + 40, y + 50);
  Wait(500);
  float value = -1.0f;
  OnMessageThread([&] { value = middleSide->getValue(); });
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"begin", "value", "end"}));
  EXPECT_EQ(pixels::CountDifferent(Screenshot(d, DefaultRootWindow(d), x, y),
                                   Offscreen({{ParamMiddleSide, 1.0}}), Rect{0, 0, 645, 200}),
            0);

  // JUCE offers IComponentHandler3: a right click is its menu's (empty here, so nothing
  // shows), and the switch stays as it is.
  Click(d, x + 40, y + 50, 3);
  Wait(500);
  OnMessageThread([&] { value = middleSide->getValue(); });
  EXPECT_EQ(value, 1.0f);
  EXPECT_TRUE(recorder.Take().empty());
  XCloseDisplay(d);

  OnMessageThread([&] {
    middleSide->removeListener(&recorder);
    delete editor;
    instance->releaseResources();
    instance.reset();
  });
}

namespace {

// Lit columns of a meter bar on the screen (the bar's green stands far above the trough's).
int LitColumnsOnScreen(const Canvas& screen, int channel) {
  const Rect bar = GainReductionMeter::BarArea(channel);
  const int y = (bar.top + bar.bottom) / 2;
  int n = 0;
  for (int x = bar.left; x < bar.right; ++x) n += Canvas::Green(screen.Pixel(x, y)) > 200;
  return n;
}

}  // namespace

TEST(EditorInJuce, MeterMovesWhileAudioPlaysAndFallsBackAfterwards) {
  std::unique_ptr<juce::AudioPluginInstance> instance;
  juce::AudioProcessorEditor* editor = nullptr;
  OnMessageThread([&] {
    juce::String error;
    instance = CreateInstance(error);
    ASSERT_NE(instance, nullptr) << error;
    instance->prepareToPlay(48000.0, 512);
    editor = instance->createEditorIfNeeded();
    ASSERT_NE(editor, nullptr);
    Show(*editor);
  });
  ASSERT_NE(editor, nullptr);
  Wait(500);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  Window view = 0;
  int x = 0, y = 0;
  ASSERT_TRUE(FindEditorWindow(d, DefaultRootWindow(d), &view, &x, &y));
  EXPECT_EQ(LitColumnsOnScreen(Screenshot(d, DefaultRootWindow(d), x, y), 0), 0);

  // An audio thread plays a sine 9 dB over the default 0 dB threshold at the default ratio 2:
  // 4.5 dB of reduction, 11 of the bar's 60 columns.
  std::atomic<bool> playing{true};
  std::thread audio([&] {
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    int64_t t = 0;
    while (playing.load()) {
      for (int i = 0; i < 512; ++i, ++t) {
        const float v = static_cast<float>(4.0 * std::sin(2.0 * M_PI * 3000.0 * t / 48000.0));
        buffer.setSample(0, i, v);
        buffer.setSample(1, i, v);
      }
      instance->processBlock(buffer, midi);
      Wait(10);  // about real time
    }
  });
  Wait(1000);
  const Canvas during = Screenshot(d, DefaultRootWindow(d), x, y);
  playing.store(false);
  audio.join();
  EXPECT_NEAR(LitColumnsOnScreen(during, 0), 11, 1);
  EXPECT_NEAR(LitColumnsOnScreen(during, 1), 11, 1);

  // Silence after the signal: the bars fall at 20 dB a second, so they are empty after one.
  {
    juce::AudioBuffer<float> silence(2, 512);
    silence.clear();
    juce::MidiBuffer midi;
    for (int i = 0; i < 20; ++i) instance->processBlock(silence, midi);
  }
  Wait(1500);
  const Canvas after = Screenshot(d, DefaultRootWindow(d), x, y);
  EXPECT_EQ(LitColumnsOnScreen(after, 0), 0);
  EXPECT_EQ(LitColumnsOnScreen(after, 1), 0);
  XCloseDisplay(d);

  OnMessageThread([&] {
    delete editor;
    instance->releaseResources();
    instance.reset();
  });
}

TEST(EditorInJuce, AtTheHostsScaleTwoTheViewIsTwiceAsLargeSharpAndTakesClicksWhereTheyShow) {
  std::unique_ptr<juce::AudioPluginInstance> instance;
  juce::AudioProcessorEditor* editor = nullptr;
  juce::AudioProcessorParameter* middleSide = nullptr;
  OnMessageThread([&] {
    juce::String error;
    instance = CreateInstance(error);
    ASSERT_NE(instance, nullptr) << error;
    middleSide = HostParameter(*instance, ParamMiddleSide);
    editor = instance->createEditorIfNeeded();
    ASSERT_NE(editor, nullptr);
    editor->setScaleFactor(2.0f);  // the host's content scale reaches the view
    EXPECT_EQ(editor->getWidth(), 1290);
    EXPECT_EQ(editor->getHeight(), 400);
    Show(*editor);
  });
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(middleSide, nullptr);
  Wait(1000);

  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  Window view = 0;
  int x = 0, y = 0;
  ASSERT_TRUE(FindEditorWindow(d, DefaultRootWindow(d), &view, &x, &y, 1290, 400));
  EXPECT_EQ(pixels::CountDifferent(Screenshot(d, DefaultRootWindow(d), x, y, 1290, 400),
                                   Offscreen({}, 2.0), Rect{0, 0, 1290, 400}),
            0);

  // The middle/side switch, (25, 36) to (78, 68) in editor pixels, is clicked at twice that.
  Click(d, x + 2 * 40, y + 2 * 50);
  Wait(500);
  float value = -1.0f;
  OnMessageThread([&] { value = middleSide->getValue(); });
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(pixels::CountDifferent(Screenshot(d, DefaultRootWindow(d), x, y, 1290, 400),
                                   Offscreen({{ParamMiddleSide, 1.0}}, 2.0), Rect{0, 0, 1290, 400}),
            0);
  XCloseDisplay(d);

  OnMessageThread([&] {
    delete editor;
    instance.reset();
  });
}
