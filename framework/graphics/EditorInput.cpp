#include "framework/graphics/EditorInput.h"

#include <cmath>
#include <cstdlib>

void EditorInput::Press(int x, int y, const MouseMods& mods, uint32_t timeMs) {
  if (mods.left) {
    const int slop = static_cast<int>(std::lround(mRule.slop * mGraphics.Scale()));
    const bool dbl = mHavePress && timeMs - mPressTime <= mRule.maxMs &&
                     std::abs(x - mPressX) <= slop && std::abs(y - mPressY) <= slop;
    // The press that makes a double click starts no new pair: a third press is a single one.
    mHavePress = !dbl;
    mPressTime = timeMs;
    mPressX = x;
    mPressY = y;
    // The gesture lasts to the release, even outside the window.
    mPlatform.Capture(true);
    mCapturing = true;
    if (dbl)
      mGraphics.OnMouseDoubleClick(x, y, mods);
    else
      mGraphics.OnMouseDown(x, y, mods);
  } else if (mods.right) {
    mHavePress = false;
    mGraphics.OnMouseDown(x, y, mods);
  } else {
    return;
  }
  AfterInput();
}

void EditorInput::Release(int x, int y, const MouseMods& mods) {
  if (!mods.left && !mods.right) return;
  if (mods.left && mCapturing) {
    mCapturing = false;
    mPlatform.Capture(false);
  }
  mGraphics.OnMouseUp(x, y, mods);
  AfterInput();
}

void EditorInput::Move(int x, int y, const MouseMods& mods) {
  if (!mods.left && !mods.right) return;
  mGraphics.OnMouseDrag(x, y, mods);
  RedrawDue();
}

void EditorInput::Wheel(int x, int y, const MouseMods& mods, int notches) {
  if (notches != 0) mGraphics.OnMouseWheel(x, y, mods, notches);
  AfterInput();
}

void EditorInput::Key(IGraphics::Key key, char character) {
  mGraphics.OnKeyDown(key, character);
  AfterInput();
}

bool EditorInput::HostKey(IGraphics::Key key, char32_t character) {
  const bool used = mGraphics.OnHostKey(key, character);
  AfterInput();
  return used;
}

void EditorInput::FocusLost() {
  mHoldsKeyboard = false;
  mGraphics.OnFocusLost();
  RedrawDue();
}

void EditorInput::Exposed(const Rect& area) {
  mExposed = mExposed.Union(area);
  RedrawDue();
}

void EditorInput::EndOfBatch() {
  if (!mRedrawDue) return;
  mRedrawDue = false;
  Show(mGraphics.DrawChanged());
}

void EditorInput::Tick() {
  mRedrawDue = false;
  Show(mGraphics.Tick());
  if (mHoldsKeyboard && !mGraphics.WantsKeyboard()) {
    mHoldsKeyboard = false;
    mPlatform.Keyboard(false);
  }
}

void EditorInput::Opened() {
  mHavePress = false;
  mCapturing = false;
  mHoldsKeyboard = false;
  mRedrawDue = false;
  mExposed = Rect{};
}

void EditorInput::Closing() {
  mGraphics.OnFocusLost();
  mGraphics.EndDrag();
  if (mHoldsKeyboard) mPlatform.Keyboard(false);
  if (mCapturing) mPlatform.Capture(false);
  Opened();
}

void EditorInput::AfterInput() {
  // The window holds the keyboard only while the value entry is open.
  mHoldsKeyboard = mGraphics.WantsKeyboard();
  mPlatform.Keyboard(mHoldsKeyboard);
  RedrawDue();
}

void EditorInput::RedrawDue() {
  if (mRedrawDue) return;
  mRedrawDue = true;
  mPlatform.RedrawSoon();
}

void EditorInput::Show(const Rect& changed) {
  const Rect area = changed.Union(mExposed).Intersection(mGraphics.GetCanvas().Bounds());
  mExposed = Rect{};
  if (area.HasArea()) mPlatform.Present(area);
}
