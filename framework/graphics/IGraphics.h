#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/IPlugBase.h"
#include "framework/graphics/Blend.h"
#include "framework/graphics/Canvas.h"
#include "framework/graphics/EditorKey.h"
#include "framework/graphics/FramedBitmap.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/MouseMods.h"
#include "framework/graphics/Rect.h"
#include "framework/graphics/TextStyle.h"
#include "framework/graphics/ValueEntry.h"

// The editor surface: owns the controls and the pixels they are drawn into, routes mouse and
// key input to them, and redraws what changed when the host's run loop ticks it (25 times a
// second). It exists from the plug-in's construction on, whether a window shows it or not; its
// pixels only while a view is open (a window, or an offscreen renderer), as they are most of an
// idle instance's memory.
//
// Threads: construction, drawing and input on the editor's thread. SetParameterFromPlug may
// come from the audio thread; it only stores into the controls (see IControl).
class IGraphics : public IEditorSurface {
public:
  static constexpr int kTicksPerSecond = 25;
  static constexpr int kTickIntervalMs = 1000 / kTicksPerSecond;

  using Key = EditorKey;

  IGraphics(IPlugBase& plug, int width, int height);
  ~IGraphics() override;
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // Device pixels: the editor's size times its scale. Input comes in and changed areas go out
  // in device pixels; controls, their rectangles and their drawing stay in editor pixels.
  int Width() const { return DevicePixels(mWidth, mScale); }
  int Height() const { return DevicePixels(mHeight, mScale); }
  int EditorWidth() const { return mWidth; }
  int EditorHeight() const { return mHeight; }
  // Device pixels per editor pixel, 1 to 4 (a high-density screen's content scale). A new scale
  // resizes the canvas to round(size * scale) and redraws everything on the next tick.
  void SetScale(double scale);
  double Scale() const { return mScale; }
  // Device pixels for `editorPixels` at `scale` (1 to 4), as SetScale sizes the canvas.
  static int DevicePixels(int editorPixels, double scale);
  static constexpr double kMaxScale = 4.0;

  // Views. The first view to open allocates the canvas, blank, and has everything drawn on the
  // next draw; the last one to close releases it. Without a view, drawing draws nothing and
  // leaves what is to redraw for the next view.
  void OpenView();
  void CloseView();
  bool HasView() const { return mViews > 0; }
  // Holds a view open for its lifetime; empty when default-constructed or moved from.
  class ScopedView {
  public:
    ScopedView() = default;
    explicit ScopedView(IGraphics& graphics) : mGraphics(&graphics) { graphics.OpenView(); }
    ScopedView(ScopedView&& other) noexcept : mGraphics(other.mGraphics) {
      other.mGraphics = nullptr;
    }
    ScopedView& operator=(ScopedView&& other) noexcept {
      if (this != &other) {
        Close();
        mGraphics = other.mGraphics;
        other.mGraphics = nullptr;
      }
      return *this;
    }
    ~ScopedView() { Close(); }
    void Close() {
      if (mGraphics) mGraphics->CloseView();
      mGraphics = nullptr;
    }

  private:
    IGraphics* mGraphics = nullptr;
  };

  // Construction.
  // The 2x strip of bitmap resource `id`, for high-density screens, is resource id + this.
  static constexpr int kHighDensityIdOffset = 100;
  // Built-in PNG resource `id`; `name` is used only for its extension. A missing or broken
  // bitmap gives a handle without an image (nothing is drawn) and is listed in LoadErrors().
  FramedBitmap LoadFramedBitmap(int id, const char* name, int frames);
  // A plain-copy bitmap control with no parameter, kept under all other controls.
  void SetBackground(int id, const char* name);
  // Takes ownership; controls are drawn in the order added and hit-tested in reverse.
  IControl* AddControl(IControl* control);
  IControl* AddControl(std::unique_ptr<IControl> control) { return AddControl(control.release()); }
  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) const { return mControls[static_cast<size_t>(idx)].get(); }
  const std::vector<std::string>& LoadErrors() const { return mLoadErrors; }

  // IEditorSurface.
  void SetParameterFromPlug(int paramIdx, double normalized) override;
  void RefreshFromParams() override;

  // Drawing, for controls' Render.
  bool DrawBitmapFrame(const FramedBitmap& bitmap, const Rect& rect, int frame, const Blend& blend);
  // Text in the style's colour, the top of its character cell on the rectangle's top, aligned
  // horizontally in the rectangle and not clipped to it.
  bool DrawTextInRect(const TextStyle& style, const char* text, const Rect& rect);
  bool FillRect(const Colour& colour, const Rect& rect);

  // The timer's tick: lets every control animate (the meter reads its figure), then draws
  // what changed as DrawChanged does.
  Rect Tick();
  // Redraws every control whose redraw was requested, with whatever overlaps it, and returns
  // the changed area in device pixels (no area when nothing changed). Nothing animates: input
  // is drawn this way, so that it never makes the meter fall faster.
  Rect DrawChanged();
  void DrawAll();  // redraws everything
  // The pixels drawn; without a view, a canvas of no pixels.
  const Canvas& GetCanvas() const { return mCanvas; }

  // Input, in surface pixels. A press starts a gesture on the control under the mouse that lasts
  // to the release; greyed controls are skipped as if absent.
  void OnMouseDown(int x, int y, const MouseMods& mods);
  void OnMouseDrag(int x, int y, const MouseMods& mods);
  void OnMouseUp(int x, int y, const MouseMods& mods);
  void OnMouseDoubleClick(int x, int y, const MouseMods& mods);
  void OnMouseWheel(int x, int y, const MouseMods& mods, int notches);
  // True when the key was used; the window passes the others on to the host.
  bool OnKeyDown(Key key, char character = 0);
  // A key the host passes on, translated by its adapter; a Character outside printable ASCII is
  // taken as Other.
  bool OnHostKey(Key key, char32_t character);
  void OnFocusLost();
  // The window closes before the release: the gesture ends where the drag left the value, so
  // that the host does not keep the parameter touched.
  void EndDrag();
  // Index of the topmost control that is not greyed and contains the point; -1 for none.
  int ControlAt(int x, int y) const;

  // Value entry over a value text (continuous parameters only).
  void OpenValueEntry(IControl* control, int paramIdx, const Rect& textRect);
  void CloseValueEntry();
  const ValueEntry& GetValueEntry() const { return mEntry; }
  bool WantsKeyboard() const { return mEntry.IsOpen(); }

private:
  void RedrawRegion(const Rect& region);
  int ToEditor(int devicePixel) const;
  void RenderValueEntry();
  void ApplyValueEntry();
  void BeginGesture(int paramIdx);
  void EndGesture(int paramIdx);

  IPlugBase& mPlug;
  int mWidth, mHeight;
  double mScale = 1.0;
  int mViews = 0;
  Canvas mCanvas{0, 0};
  std::vector<std::unique_ptr<IControl>> mControls;
  bool mHasBackground = false;
  std::vector<std::string> mLoadErrors;

  IControl* mCaptured = nullptr;
  int mCapturedParam = -1;
  int mLastX = 0, mLastY = 0;

  ValueEntry mEntry;
  Rect mPending;  // area to redraw on the next tick besides the dirty controls
};

// The surface of an editor of width x height pixels, to be filled and then attached.
std::unique_ptr<IGraphics> CreateEditor(IPlugBase& plug, int width, int height);
// Hands every control its parameter's normalised value (its first one becomes the default) and
// gives the surface to the plug-in, which owns it from then on.
IGraphics* AttachEditor(IPlugBase& plug, std::unique_ptr<IGraphics> editor);
// The plug-in's surface, or null when it has none.
IGraphics* GetEditor(IPlugBase& plug);
