#include "framework/graphics/IGraphics.h"

#include "framework/graphics/BitmapCache.h"
#include "framework/graphics/BitmapDrawing.h"
#include "framework/graphics/IBitmapControl.h"
#include "framework/graphics/TextRenderer.h"

#include <algorithm>
#include <cmath>

IGraphics::IGraphics(IPlugBase& plug, int width, int height)
    : mPlug(plug), mWidth(width), mHeight(height) {}

void IGraphics::SetScale(double scale) {
  if (!(scale >= 1.0)) scale = 1.0;  // NaN too
  scale = std::min(scale, kMaxScale);
  if (scale == mScale) return;
  mScale = scale;
  if (mViews > 0) mCanvas = Canvas(Width(), Height());
  mPending = Rect{0, 0, mWidth, mHeight};
}

void IGraphics::OpenView() {
  if (mViews == 0) {
    mCanvas = Canvas(Width(), Height());
    mPending = Rect{0, 0, mWidth, mHeight};
  }
  ++mViews;
}

void IGraphics::CloseView() {
  if (mViews == 0) return;
  if (--mViews == 0) mCanvas = Canvas(0, 0);
}

int IGraphics::DevicePixels(int editorPixels, double scale) {
  return static_cast<int>(std::lround(editorPixels * scale));
}

int IGraphics::ToEditor(int devicePixel) const {
  return mScale == 1.0 ? devicePixel : static_cast<int>(std::floor(devicePixel / mScale));
}

IGraphics::~IGraphics() = default;

FramedBitmap IGraphics::LoadFramedBitmap(int id, const char* name, int frames) {
  std::string error;
  const Image* image = LoadResourceImage(id, name, &error);
  if (!image) {
    mLoadErrors.push_back(error);
    return FramedBitmap{nullptr, 0, 0, frames, false};
  }
  // The 2x strip is optional: without it high-density screens get the 1x strip resampled.
  const Image* image2x = LoadResourceImage(id + kHighDensityIdOffset, name, nullptr);
  if (image2x &&
      (image2x->Width() != 2 * image->Width() || image2x->Height() != 2 * image->Height()))
    image2x = nullptr;
  return FramedBitmap{image, image->Width(), image->Height(), frames, false, image2x};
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
  mPending = Rect{0, 0, mWidth, mHeight};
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
  return DrawBitmapFrameScaled(mCanvas, bitmap, rect, frame, blend, mScale);
}

bool IGraphics::DrawTextInRect(const TextStyle& style, const char* text, const Rect& rect) {
  if (!text) return false;
  if (mScale == 1.0)
    return TextRenderer::Instance().Draw(mCanvas, style, text, rect, style.textColour, rect.top);
  TextStyle scaled = style;
  scaled.size = static_cast<int32_t>(std::lround(style.size * mScale));
  const Rect device = ScaledRect(rect, mScale);
  return TextRenderer::Instance().Draw(mCanvas, scaled, text, device, style.textColour, device.top);
}

bool IGraphics::FillRect(const Colour& colour, const Rect& rect) {
  mCanvas.Fill(mScale == 1.0 ? rect : ScaledRect(rect, mScale), colour);
  return true;
}

void IGraphics::RedrawRegion(const Rect& region) {
  mCanvas.SetClip(CoveringRect(region, mScale));
  // Between whole scales a device pixel on the region's edge may also belong to a neighbour.
  const Rect reach = mScale == std::floor(mScale) ? region : region.Grown(1, 1);
  for (const auto& c : mControls)
    if (c->DrawBounds().Intersects(reach)) c->Render(*this);
  if (mEntry.IsOpen() && mEntry.Area().Intersects(reach)) RenderValueEntry();
  mCanvas.ResetClip();
}

Rect IGraphics::Tick() {
  for (const auto& c : mControls) c->Animate();
  return DrawChanged();
}

Rect IGraphics::DrawChanged() {
  // A control greyed meanwhile (say by automation of a link switch) takes no more typing.
  if (mEntry.IsOpen() && mEntry.Control()->IsGrayed()) CloseValueEntry();
  if (mViews == 0) return Rect{};
  const Rect bounds{0, 0, mWidth, mHeight};
  Rect region = mPending.Intersection(bounds);
  mPending = Rect{};
  for (const auto& c : mControls)
    if (c->TakeDirty()) region = region.Union(c->DrawBounds().Intersection(bounds));
  if (!region.HasArea()) return Rect{};
  RedrawRegion(region);
  return CoveringRect(region, mScale).Intersection(mCanvas.Bounds());
}

void IGraphics::DrawAll() {
  if (mViews == 0) return;
  for (const auto& c : mControls) c->TakeDirty();
  mPending = Rect{};
  RedrawRegion(Rect{0, 0, mWidth, mHeight});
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
  const int deviceX = x, deviceY = y;
  x = ToEditor(x);
  y = ToEditor(y);
  if (mEntry.IsOpen()) {
    if (mEntry.Area().Contains(x, y)) return;  // a click inside the field stays there
    CloseValueEntry();
  }
  if (mCaptured) return;  // another button during a drag
  const int idx = ControlAt(x, y);
  if (idx < 0) return;
  IControl* c = GetControl(idx);
  const int param = c->ParamIdx();
  if (mods.right && param >= 0 && mPlug.PopupHostContextMenu(param, deviceX, deviceY)) return;
  mCaptured = c;
  mCapturedParam = param;
  mLastX = x;
  mLastY = y;
  BeginGesture(param);
  // A host that closes the editor in answer to the begin has ended the gesture already.
  if (mCaptured != c) return;
  c->HandlePress(x, y, mods);
}

void IGraphics::OnMouseDrag(int x, int y, const MouseMods& mods) {
  x = ToEditor(x);
  y = ToEditor(y);
  if (!mCaptured) return;
  const int dx = x - mLastX, dy = y - mLastY;
  if (dx == 0 && dy == 0) return;
  mLastX = x;
  mLastY = y;
  if (!mCaptured->IsGrayed()) mCaptured->HandleDrag(x, y, dx, dy, mods);
}

void IGraphics::OnMouseUp(int x, int y, const MouseMods& mods) {
  x = ToEditor(x);
  y = ToEditor(y);
  if (!mCaptured) return;
  IControl* c = mCaptured;
  const int param = mCapturedParam;
  mCaptured = nullptr;
  mCapturedParam = -1;
  if (!c->IsGrayed()) c->HandleRelease(x, y, mods);
  EndGesture(param);
}

void IGraphics::EndDrag() {
  if (!mCaptured) return;
  const int param = mCapturedParam;
  mCaptured = nullptr;
  mCapturedParam = -1;
  EndGesture(param);
}

void IGraphics::OnMouseDoubleClick(int x, int y, const MouseMods& mods) {
  x = ToEditor(x);
  y = ToEditor(y);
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
  if (mCaptured != c) return;  // closed in answer to the begin, as above
  c->HandleDoubleClick(x, y, mods);
}

void IGraphics::OnMouseWheel(int x, int y, const MouseMods& mods, int notches) {
  x = ToEditor(x);
  y = ToEditor(y);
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

bool IGraphics::OnHostKey(Key key, char32_t character) {
  if (key != Key::Character) return OnKeyDown(key);
  if (character >= 0x20 && character < 0x7f)
    return OnKeyDown(Key::Character, static_cast<char>(character));
  return OnKeyDown(Key::Other);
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
  const Rect area = ScaledRect(mEntry.Area(), mScale);
  TextStyle style = mEntry.Style();
  style.size = static_cast<int32_t>(std::lround(style.size * mScale));
  const int pad = static_cast<int>(std::lround(2 * mScale));
  const int caret = std::max(1, static_cast<int>(std::lround(mScale)));
  const Rect saved = mCanvas.Clip();
  mCanvas.SetClip(saved.Intersection(area));
  mCanvas.Fill(area, style.entryBackgroundColour);
  TextRenderer& text = TextRenderer::Instance();
  TextRenderer::Metrics m;
  if (text.Measure(style, mEntry.Text(), &m)) {
    const int top = area.top + (area.Height() - m.height) / 2;
    int left = area.left + pad;
    if (style.alignment == TextStyle::kCentre)
      left = area.left + (area.Width() - m.width) / 2;
    else if (style.alignment == TextStyle::kRight)
      left = area.right - pad - m.width;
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
      mCanvas.Fill(Rect{line.right, top, line.right + caret, top + m.height},
                   style.entryTextColour);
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
