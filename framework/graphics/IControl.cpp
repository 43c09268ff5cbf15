#include "framework/graphics/IControl.h"

#include "framework/IPlugBase.h"

IControl::IControl(IPlugBase* plug, const Rect& rect, int paramIdx, const Blend& blend)
    : mPlug(plug),
      mRect(rect),
      mParamIdx(paramIdx),
      mBlendMethod(blend.method),
      mBlendWeight(blend.weight) {}

void IControl::HandlePress(int, int, const MouseMods&) {}

void IControl::HandleRelease(int, int, const MouseMods&) {}

void IControl::HandleDrag(int, int, int, int, const MouseMods&) {}

void IControl::HandleDoubleClick(int, int, const MouseMods&) {
  if (GetDefaultValue() >= 0.0) {
    SetValue(GetDefaultValue());
    MarkDirty();
  }
}

void IControl::HandleWheel(int, int, const MouseMods& mods, int notches) {
  if (mods.Fine())
    SetValue(GetValue() + 0.001 * notches);
  else
    SetValue(GetValue() + 0.01 * notches);
  MarkDirty();
}

void IControl::ReceiveValue(double normalized) {
  if (normalized != normalized) return;  // NaN: keep what is shown
  if (GetDefaultValue() < 0.0) SetDefaultValue(normalized);
  if (normalized != GetValue()) {
    SetValue(normalized);
    Redraw();
  }
}

void IControl::SetGrayed(bool grayed) {
  mBlendWeight.store(grayed ? kGrayedWeight : 1.0f, std::memory_order_release);
  mGrayed.store(grayed, std::memory_order_release);
  Redraw();
}

void IControl::MarkDirty(bool send) {
  double v = GetValue();
  v = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
  SetValue(v);
  Redraw();
  if (send && mPlug && mParamIdx >= 0) mPlug->SetParameterFromGUI(mParamIdx, v);
}
