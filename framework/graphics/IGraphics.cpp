#include "framework/graphics/IGraphics.h"

#include "framework/graphics/BitmapCache.h"
#include "framework/graphics/BitmapDrawing.h"
#include "framework/graphics/IBitmapControl.h"
#include "framework/graphics/TextRenderer.h"

IGraphics::IGraphics(IPlugBase& plug, int width, int height)
    : mPlug(plug), mCanvas(width, height) {}

IGraphics::~IGraphics() = default;

FramedBitmap IGraphics::LoadFramedBitmap(int id, const char* name, int frames) {
  std::string error;
  const Image* image = LoadResourceImage(id, name, &error);
  if (!image) {
    mLoadErrors.push_back(error);
    return FramedBitmap{nullptr, 0, 0, frames, false};
  }
  return FramedBitmap{image, image->Width(), image->Height(), frames, false};
}

void IGraphics::SetBackground(int id, const char* name) {
  auto background = std::make_unique<IBitmapControl>(&mPlug, 0, 0, -1,
                                                     LoadFramedBitmap(id, name, 1), Blend::kCopy);
  background->SetGraphics(this);
  if (mHasBackground)
    mControls.front() = std::move(background);
  else
    mControls.insert(mControls.begin(), std::move(background));
  mHasBackground = true;
  mPending = mCanvas.Bounds();
}

IControl* IGraphics::AddControl(IControl* control) {
  if (!control) return nullptr;
  control->SetGraphics(this);
  control->Redraw();
  mControls.emplace_back(control);
  return control;
}

void IGraphics::SetParameterFromPlug(int paramIdx, double normalized) {
  for (const auto& c : mControls)
    if (c->ParamIdx() == paramIdx) c->ReceiveValue(normalized);
}

void IGraphics::RefreshFromParams() {
  for (const auto& c : mControls)
    if (const IParam* p = mPlug.GetParam(c->ParamIdx())) c->ReceiveValue(p->GetNormalized());
}

bool IGraphics::DrawBitmapFrame(const FramedBitmap& bitmap, const Rect& rect, int frame,
                                const Blend& blend) {
  return ::DrawBitmapFrame(mCanvas, bitmap, rect, frame, blend);
}

bool IGraphics::DrawTextInRect(const TextStyle& style, const char* text, const Rect& rect) {
  if (!text) return false;
  return TextRenderer::Instance().Draw(mCanvas, style, text, rect, style.textColour, rect.top);
}

bool IGraphics::FillRect(const Colour& colour, const Rect& rect) {
  mCanvas.Fill(rect, colour);
  return true;
}

void IGraphics::RedrawRegion(const Rect& region) {
  mCanvas.SetClip(region);
  for (const auto& c : mControls)
    if (c->DrawBounds().Intersects(region)) c->Render(*this);
  if (mEntry.IsOpen() && mEntry.Area().Intersects(region)) RenderValueEntry();
  mCanvas.ResetClip();
}

Rect IGraphics::Tick() {
  // A control greyed meanwhile (say by automation of a link switch) takes no more typing.
  if (mEntry.IsOpen() && mEntry.Control()->IsGrayed()) CloseValueEntry();
  Rect region = mPending.Intersection(mCanvas.Bounds());
  mPending = Rect{};
  for (const auto& c : mControls)
    if (c->TakeDirty()) region = region.Union(c->DrawBounds().Intersection(mCanvas.Bounds()));
  if (region.HasArea()) RedrawRegion(region);
  return region;
}

void IGraphics::DrawAll() {
  for (const auto& c : mControls) c->TakeDirty();
  mPending = Rect{};
  RedrawRegion(mCanvas.Bounds());
}

int IGraphics::ControlAt(int x, int y) const {
  for (int i = NControls() - 1; i >= 0; --i) {
    const IControl* c = mControls[static_cast<size_t>(i)].get();
    if (!c->IsGrayed() && c->GetRect().Contains(x, y)) return i;
  }
  return -1;
}

void IGraphics::BeginGesture(int paramIdx) {
  if (paramIdx >= 0) mPlug.BeginInformHostOfParamChange(paramIdx);
}

void IGraphics::EndGesture(int paramIdx) {
  if (paramIdx >= 0) mPlug.EndInformHostOfParamChange(paramIdx);
}

void IGraphics::OnMouseDown(int x, int y, const MouseMods& mods) {
  if (mEntry.IsOpen()) {
    if (mEntry.Area().Contains(x, y)) return;  // a click inside the field stays there
    CloseValueEntry();
  }
  if (mCaptured) return;  // another button during a drag
  const int idx = ControlAt(x, y);
  if (idx < 0) return;
  IControl* c = GetControl(idx);
  const int param = c->ParamIdx();
  if (mods.right && param >= 0 && mPlug.PopupHostContextMenu(param, x, y)) return;
  mCaptured = c;
  mCapturedParam = param;
  mLastX = x;
  mLastY = y;
  BeginGesture(param);
  c->HandlePress(x, y, mods);
}

void IGraphics::OnMouseDrag(int x, int y, const MouseMods& mods) {
  if (!mCaptured) return;
  const int dx = x - mLastX, dy = y - mLastY;
  if (dx == 0 && dy == 0) return;
  mLastX = x;
  mLastY = y;
  if (!mCaptured->IsGrayed()) mCaptured->HandleDrag(x, y, dx, dy, mods);
}

void IGraphics::OnMouseUp(int x, int y, const MouseMods& mods) {
  if (!mCaptured) return;
  IControl* c = mCaptured;
  const int param = mCapturedParam;
  mCaptured = nullptr;
  mCapturedParam = -1;
  if (!c->IsGrayed()) c->HandleRelease(x, y, mods);
  EndGesture(param);
}

void IGraphics::OnMouseDoubleClick(int x, int y, const MouseMods& mods) {
  if (mEntry.IsOpen()) {
    if (mEntry.Area().Contains(x, y)) return;
    CloseValueEntry();
  }
  if (mCaptured) return;
  const int idx = ControlAt(x, y);
  if (idx < 0) return;
  IControl* c = GetControl(idx);
  mCaptured = c;
  mCapturedParam = c->ParamIdx();
  mLastX = x;
  mLastY = y;
  BeginGesture(mCapturedParam);
  c->HandleDoubleClick(x, y, mods);
}

void IGraphics::OnMouseWheel(int x, int y, const MouseMods& mods, int notches) {
  if (mEntry.IsOpen()) {
    CloseValueEntry();
    return;
  }
  const int idx = ControlAt(x, y);
  if (idx < 0 || notches == 0) return;
  IControl* c = GetControl(idx);
  const int param = c->ParamIdx();
  BeginGesture(param);
  c->HandleWheel(x, y, mods, notches);
  EndGesture(param);
}

bool IGraphics::OnKeyDown(Key key, char character) {
  if (!mEntry.IsOpen()) return false;
  switch (key) {
    case Key::Enter:
      ApplyValueEntry();
      break;
    case Key::Escape:
      CloseValueEntry();
      break;
    case Key::Backspace:
      mEntry.Backspace();
      break;
    case Key::Character:
      mEntry.Type(character);
      break;
    case Key::Other:
      break;
  }
  mPending = mPending.Union(mEntry.Area());
  return true;  // the field takes every key while it is open
}

void IGraphics::OnFocusLost() {
  CloseValueEntry();
}

void IGraphics::OpenValueEntry(IControl* control, int paramIdx, const Rect& textRect) {
  const IParam* param = mPlug.GetParam(paramIdx);
  if (!control || !param || param->GetKind() != IParam::Kind::Continuous) return;
  CloseValueEntry();
  mEntry.Open(control, paramIdx, textRect, control->GetTextStyle(),
              param->GetDisplayTextFor(param->Value(), false));
  mPending = mPending.Union(mEntry.Area());
}

void IGraphics::CloseValueEntry() {
  if (!mEntry.IsOpen()) return;
  mPending = mPending.Union(mEntry.Area());
  // What was under the field comes back.
  const Rect area = mEntry.Area();
  for (const auto& c : mControls)
    if (c->DrawBounds().Intersects(area)) c->Redraw();
  mEntry.Close();
}

void IGraphics::ApplyValueEntry() {
  IControl* c = mEntry.Control();
  const int paramIdx = mEntry.ParamIdx();
  const std::string text = mEntry.Text();
  CloseValueEntry();
  const IParam* param = mPlug.GetParam(paramIdx);
  if (!param || c->IsGrayed()) return;
  double v = ValueEntry::Parse(text);
  const double normalized = param->ToNormalized(param->Clamp(v));
  if (normalized == c->GetValue()) return;
  BeginGesture(paramIdx);
  c->SetValue(normalized);
  c->MarkDirty();
  EndGesture(paramIdx);
}

void IGraphics::RenderValueEntry() {
  const Rect area = mEntry.Area();
  const TextStyle& style = mEntry.Style();
  const Rect saved = mCanvas.Clip();
  mCanvas.SetClip(saved.Intersection(area));
  mCanvas.Fill(area, style.entryBackgroundColour);
  TextRenderer& text = TextRenderer::Instance();
  TextRenderer::Metrics m;
  if (text.Measure(style, mEntry.Text(), &m)) {
    const int top = area.top + (area.Height() - m.height) / 2;
    int left = area.left + 2;
    if (style.alignment == TextStyle::kCentre)
      left = area.left + (area.Width() - m.width) / 2;
    else if (style.alignment == TextStyle::kRight)
      left = area.right - 2 - m.width;
    const Rect line{left, top, left + m.width, top + m.height};
    Colour ink = style.entryTextColour;
    if (mEntry.AllSelected() && !mEntry.Text().empty()) {
      mCanvas.Fill(line, Colour{255, 51, 120, 215});
      ink = Colour{255, 255, 255, 255};
    }
    TextStyle left_aligned = style;
    left_aligned.alignment = TextStyle::kLeft;
    text.Draw(mCanvas, left_aligned, mEntry.Text(), line, ink, top);
    if (!mEntry.AllSelected())
      mCanvas.Fill(Rect{line.right, top, line.right + 1, top + m.height}, style.entryTextColour);
  }
  mCanvas.SetClip(saved);
}

std::unique_ptr<IGraphics> CreateEditor(IPlugBase& plug, int width, int height) {
  return std::make_unique<IGraphics>(plug, width, height);
}

IGraphics* AttachEditor(IPlugBase& plug, std::unique_ptr<IGraphics> editor) {
  IGraphics* raw = editor.get();
  if (!raw) return nullptr;
  raw->RefreshFromParams();
  plug.AttachEditorSurface(std::move(editor));
  return raw;
}

IGraphics* GetEditor(IPlugBase& plug) {
  return dynamic_cast<IGraphics*>(plug.GetEditorSurface());
}
