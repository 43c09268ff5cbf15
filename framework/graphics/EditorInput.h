#pragma once

#include <cstdint>

#include "framework/graphics/IGraphics.h"
#include "framework/graphics/MouseMods.h"
#include "framework/graphics/Rect.h"

// What every platform's editor window does alike, whatever its native events: mouse presses,
// drags and releases, the wheel, double clicks, keys, the mouse capture, the keyboard focus and
// when to redraw. The platform's window translates its events into these calls (coordinates in
// device pixels) and does for it the few things only it can (the Platform calls below).
//
// The redraw policy: input is shown at once, but drawn once per batch of events. A drag sends
// many motion events between two screen updates; drawing after each would redraw the knob
// several times for one picture, while waiting for the next tick (40 ms) would make the knob
// trail the mouse. So input only marks a redraw as due, and the platform calls EndOfBatch once
// the events it has queued are handled (X11: at the end of ProcessEvents; Windows: at WM_PAINT,
// which the system sends only when no input is queued). Tick, on the timer, also advances what
// moves by itself (the meter); input never does, so the meter falls at the same rate whether
// or not a knob is being dragged.
class EditorInput {
public:
  // What the shared part asks of the platform's window.
  class Platform {
  public:
    // Puts these device pixels of the surface's canvas on the screen.
    virtual void Present(const Rect& area) = 0;
    // A redraw is due: EndOfBatch must come once the queued events are handled. A platform
    // that calls it after every batch anyway does nothing here.
    virtual void RedrawSoon() = 0;
    // Keeps the mouse (while the left button is down) or lets it go.
    virtual void Capture(bool on) = 0;
    // Takes the keyboard focus for the value entry, or gives back the focus it took.
    virtual void Keyboard(bool on) = 0;

  protected:
    ~Platform() = default;
  };

  // Two left presses at most this far apart in time and place (editor pixels, so the distance
  // grows with the content scale) make a double click.
  struct DoubleClick {
    uint32_t maxMs;
    int slop;
  };

  EditorInput(IGraphics& graphics, Platform& platform, DoubleClick rule)
      : mGraphics(graphics), mPlatform(platform), mRule(rule) {}
  EditorInput(const EditorInput&) = delete;
  EditorInput& operator=(const EditorInput&) = delete;

  // `mods` names the button (left or right); `timeMs` is the event's time in milliseconds, any
  // origin, wrapping around.
  void Press(int x, int y, const MouseMods& mods, uint32_t timeMs);
  void Release(int x, int y, const MouseMods& mods);
  // A motion: a drag while `mods` holds a button, nothing otherwise.
  void Move(int x, int y, const MouseMods& mods);
  void Wheel(int x, int y, const MouseMods& mods, int notches);
  // A key typed while the window holds the keyboard (only while WantsKeyboard()).
  void Key(IGraphics::Key key, char character = 0);
  bool HostKey(IGraphics::Key key, char32_t character);
  bool WantsKeyboard() const { return mGraphics.WantsKeyboard(); }
  // The keyboard focus went elsewhere (the window has nothing to give back any more).
  void FocusLost();
  // The mouse capture went elsewhere.
  void CaptureLost() { mCapturing = false; }
  // The system asks for these device pixels to be shown again (X11's Expose).
  void Exposed(const Rect& area);

  // The end of a batch of events: draws and shows what input changed, if anything.
  void EndOfBatch();
  // The timer: advances what moves by itself, draws and shows what changed, and gives back the
  // keyboard once the value entry has closed without input (say, greyed by automation).
  void Tick();
  // The window opens or closes: nothing of an earlier gesture is remembered; on closing a drag
  // ends its gesture, the value entry closes and the mouse and the keyboard are given back.
  void Opened();
  void Closing();

private:
  void AfterInput();
  void RedrawDue();
  void Show(const Rect& changed);

  IGraphics& mGraphics;
  Platform& mPlatform;
  DoubleClick mRule;
  bool mHavePress = false;  // a left press that a second one may make a double click
  uint32_t mPressTime = 0;
  int mPressX = 0, mPressY = 0;
  bool mCapturing = false;
  bool mHoldsKeyboard = false;
  bool mRedrawDue = false;
  Rect mExposed;
};
