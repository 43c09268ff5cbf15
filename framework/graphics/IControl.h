#pragma once

#include <atomic>

#include "framework/graphics/Blend.h"
#include "framework/graphics/MouseMods.h"
#include "framework/graphics/Rect.h"
#include "framework/graphics/TextStyle.h"

class IGraphics;
class IPlugBase;

// Base of every editor control. The value is the bound parameter's normalised value (0..1).
//
// Threads: everything runs on the editor's thread except ReceiveValue and SetGrayed, which the
// framework and the plug-in also call from the audio thread (under the instance lock). Those two
// only store atomically and request a redraw, so a Render at the same time draws either the old
// or the new state, and the audio thread never waits for the editor.
class IControl {
public:
  IControl(IPlugBase* plug, const Rect& rect, int paramIdx = -1, const Blend& blend = Blend{});
  virtual ~IControl() = default;
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // Mouse input; the surface sends none while the control is greyed.
  virtual void HandlePress(int x, int y, const MouseMods& mods);
  virtual void HandleRelease(int x, int y, const MouseMods& mods);
  virtual void HandleDrag(int x, int y, int dx, int dy, const MouseMods& mods);
  virtual void HandleDoubleClick(int x, int y, const MouseMods& mods);
  virtual void HandleWheel(int x, int y, const MouseMods& mods, int notches);

  // Once per editor tick, before the redraw: a control that shows something besides its
  // parameter (a meter, say) reads it here and requests its redraw when that changed.
  virtual void Animate() {}

  // Draws the control onto its surface's canvas; true on success.
  virtual bool Render(IGraphics& graphics) = 0;

  // The parameter changed elsewhere (host, restore, attach): the first call sets the default too.
  virtual void ReceiveValue(double normalized);
  void SetGrayed(bool grayed);
  bool IsGrayed() const { return mGrayed.load(std::memory_order_acquire); }

  // Clamps the value into 0..1 and requests a redraw; with `send`, hands the value to the
  // parameter under the instance lock (store, inform the host, OnParameterChange).
  void MarkDirty(bool send = true);
  void Redraw() { mDirty.store(true, std::memory_order_release); }
  bool TakeDirty() { return mDirty.exchange(false, std::memory_order_acq_rel); }

  double GetValue() const { return mValue.load(std::memory_order_acquire); }
  void SetValue(double v) { mValue.store(v, std::memory_order_release); }  // no redraw, no sending
  double GetDefaultValue() const { return mDefault.load(std::memory_order_acquire); }
  void SetDefaultValue(double v) { mDefault.store(v, std::memory_order_release); }

  int ParamIdx() const { return mParamIdx; }
  const Rect& GetRect() const { return mRect; }
  // Everything Render may touch; larger than the rectangle for text that runs over it.
  virtual Rect DrawBounds() const { return mRect; }
  Blend GetBlend() const {
    return Blend{mBlendMethod, mBlendWeight.load(std::memory_order_acquire)};
  }
  const TextStyle& GetTextStyle() const { return mTextStyle; }
  void SetTextStyle(const TextStyle& style) { mTextStyle = style; }
  bool ValueEntryAllowed() const { return mValueEntryAllowed; }
  void AllowValueEntry(bool allow) { mValueEntryAllowed = allow; }

  void SetGraphics(IGraphics* graphics) { mGraphics = graphics; }  // by IGraphics::AddControl

  static constexpr float kGrayedWeight = 0.25f;

protected:
  IPlugBase* mPlug;
  IGraphics* mGraphics = nullptr;
  Rect mRect;
  int mParamIdx;
  TextStyle mTextStyle;

private:
  int mBlendMethod;
  std::atomic<float> mBlendWeight;
  std::atomic<double> mValue{0.0};
  std::atomic<double> mDefault{-1.0};
  std::atomic<bool> mGrayed{false};
  std::atomic<bool> mDirty{true};
  bool mValueEntryAllowed = false;
};
