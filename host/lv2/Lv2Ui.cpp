// The LV2 editor: the plug-in's own editor in an X11 child of the host's window. It talks to the
// plug-in through port writes and port events only, so the host may run it in another process.
// Its model is a private OrtelStereoCompressor that is never processed: port events set its
// parameters as the plug-in's ports do, and the editor's gestures come back through the
// framework's host callbacks as touch and port writes of real values.
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "framework/IPlugAdapterCore.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/X11EditorWindow.h"
#include "host/common/Boundary.h"
#include "host/lv2/Lv2Ports.h"
#include "plugin/OrtelStereoCompressor.h"

namespace lv2host {
namespace {

class Lv2Ui final : public IHostCallbacks {
public:
  Lv2Ui(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2UI_Touch* touch)
      : mWrite(write),
        mController(controller),
        mTouch(touch),
        mGraphics(*GetEditor(mModel)),
        mWindow(mGraphics) {
    mModel.Initialize();
    mModel.SetHostCallbacks(this);
  }
  ~Lv2Ui() override {
    mWindow.Close();
    mModel.SetHostCallbacks(nullptr);
  }
  Lv2Ui(const Lv2Ui&) = delete;
  Lv2Ui& operator=(const Lv2Ui&) = delete;

  // Device pixels per editor pixel; before Open.
  void SetScale(double scale) { mGraphics.SetScale(scale); }
  bool Open(void* parent) { return mWindow.Open(parent); }
  void* Widget() const { return mWindow.NativeWindow(); }
  int Width() const { return mGraphics.Width(); }
  int Height() const { return mGraphics.Height(); }

  void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    if (format != 0 || size != sizeof(float) || !buffer) return;
    float value;
    std::memcpy(&value, buffer, sizeof value);
    if (IsParamPort(port)) {
      // The same path as the plug-in's ports: the switches' routing also greys the editor.
      mModel.ApplyPlainParameterChange(ParamForPort(port), PortValue(ParamForPort(port), value));
    } else if (port == kPortGainReduction[0] || port == kPortGainReduction[1]) {
      mModel.PublishGainReductionDb(static_cast<int>(port - kPortGainReduction[0]), value);
    }
  }

  // The host's idle call. A host may clean the UI up from inside a callback made here (a touch
  // or a port write): the UI is then deleted once this has returned, see Cleanup.
  void Idle() {
    ++mHandling;
    struct Done {
      int& handling;
      ~Done() { --handling; }
    } done{mHandling};
    mWindow.Tick();
  }
  // True when the UI may be deleted now; otherwise its gestures end at once, nothing more
  // reaches the host, and Idle's caller deletes it (CleanupDue).
  bool CleanupNow() {
    if (mHandling == 0) return true;
    mCleanupDue = true;
    mWindow.Close();
    mWrite = nullptr;
    mTouch = nullptr;
    return false;
  }
  bool CleanupDue() const { return mCleanupDue && mHandling == 0; }

  void BeginEdit(int paramIdx) override {
    if (mTouch) mTouch->touch(mTouch->handle, PortForParam(paramIdx), true);
  }
  void PerformEdit(int paramIdx, double) override {
    // The model has stored the value already, clamped and snapped: that real value goes out.
    const IParam* p = mModel.GetParam(paramIdx);
    if (!p || !mWrite) return;
    const float value = static_cast<float>(p->Value());
    mWrite(mController, PortForParam(paramIdx), sizeof value, 0, &value);
  }
  void EndEdit(int paramIdx) override {
    if (mTouch) mTouch->touch(mTouch->handle, PortForParam(paramIdx), false);
  }
  // LV2 offers no parameter menu: a right click does what it does without one in a VST3 host.
  bool PopupContextMenu(int, int, int) override { return false; }

private:
  LV2UI_Write_Function mWrite;
  LV2UI_Controller mController;
  const LV2UI_Touch* mTouch;
  OrtelStereoCompressor mModel;
  IGraphics& mGraphics;
  X11EditorWindow mWindow;
  int mHandling = 0;  // depth of the idle calls under way
  bool mCleanupDue = false;
};

const void* FindFeature(const LV2_Feature* const* features, const char* uri) {
  for (const LV2_Feature* const* f = features; f && *f; ++f)
    if (std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
  return nullptr;
}

// The host's ui:scaleFactor among the instantiation options (a float, understood through the
// host's URID map); without one, the desktop's own setting.
double ScaleOption(const LV2_Feature* const* features) {
  const auto* map = static_cast<const LV2_URID_Map*>(FindFeature(features, LV2_URID__map));
  const auto* options =
      static_cast<const LV2_Options_Option*>(FindFeature(features, LV2_OPTIONS__options));
  if (map && map->map && options) {
    const LV2_URID scaleKey = map->map(map->handle, LV2_UI__scaleFactor);
    const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
    for (const LV2_Options_Option* o = options; o->key != 0; ++o)
      if (o->key == scaleKey && o->type == floatType && o->size == sizeof(float) && o->value) {
        float scale;
        std::memcpy(&scale, o->value, sizeof scale);
        if (scale >= 1.0f && scale <= IGraphics::kMaxScale) return scale;
      }
  }
  return X11EditorWindow::DesktopScale();
}

// Deletes a UI as it was made: under the lock that serialises instance creation and deletion.
void Destroy(Lv2Ui* ui) {
  std::lock_guard<std::mutex> lock(IPlugBase::CreationLock());
  delete ui;
}

// The descriptor's functions, the host's entry points into the UI. Each runs its body on the
// boundary every adapter shares (host/common/Boundary.h): nothing thrown reaches the host, which
// gets the function's failure answer instead. The tag names the thread the host calls it on, as
// the LV2 UI extension has it: [UI] the host's UI thread, one for all of a UI's functions;
// [Discovery] any thread, no instance involved.

// [UI] NULL without ui:parent, for another plug-in, for a parent window that cannot be used, or
// if it throws.
LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) noexcept {
  return hostboundary::Guarded<LV2UI_Handle>(nullptr, [&]() -> LV2UI_Handle {
    if (!pluginUri || kPluginUri != pluginUri || !widget) return nullptr;
    // ui:parent carries the window id as its data, which may be 0 only in theory.
    const LV2_Feature* parent = nullptr;
    for (const LV2_Feature* const* f = features; f && *f; ++f)
      if (std::strcmp((*f)->URI, LV2_UI__parent) == 0) parent = *f;
    if (!parent || !parent->data) return nullptr;
    const auto* touch = static_cast<const LV2UI_Touch*>(FindFeature(features, LV2_UI__touch));
    const auto* resize = static_cast<const LV2UI_Resize*>(FindFeature(features, LV2_UI__resize));

    std::unique_ptr<Lv2Ui, void (*)(Lv2Ui*)> ui(nullptr, Destroy);
    {
      std::lock_guard<std::mutex> lock(IPlugBase::CreationLock());
      ui.reset(new Lv2Ui(write, controller, touch));
    }
    ui->SetScale(ScaleOption(features));
    if (!ui->Open(parent->data)) return nullptr;
    if (resize && resize->ui_resize) resize->ui_resize(resize->handle, ui->Width(), ui->Height());
    *widget = ui->Widget();  // the X11 window id, as ui:X11UI has it
    return ui.release();
  });
}

// [UI] Closes the window and deletes the UI (from inside one of our own idle calls, once that
// has returned); what throws on the way is dropped.
void Cleanup(LV2UI_Handle handle) noexcept {
  hostboundary::Guarded([&] {
    auto* ui = static_cast<Lv2Ui*>(handle);
    if (ui->CleanupNow()) Destroy(ui);
  });
}

// [UI] Control port values only (format 0, one float); anything else is ignored.
void PortEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) noexcept {
  hostboundary::Guarded(
      [&] { static_cast<Lv2Ui*>(handle)->PortEvent(port, size, format, buffer); });
}

// [UI] 0, or 1 (the UI is to be closed) if it throws or was cleaned up meanwhile.
int Idle(LV2UI_Handle handle) noexcept {
  auto* ui = static_cast<Lv2Ui*>(handle);
  const int closed = hostboundary::Guarded(1, [&] {
    ui->Idle();
    return 0;
  });
  if (!ui->CleanupDue()) return closed;
  hostboundary::Guarded([&] { Destroy(ui); });
  return 1;
}

// [Discovery] The idle interface; NULL for any other URI.
const void* ExtensionData(const char* uri) noexcept {
  static const LV2UI_Idle_Interface idle = {Idle};
  if (uri && std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idle;
  return nullptr;
}

}  // namespace
}  // namespace lv2host

// [Discovery] The one UI for index 0, NULL for any other.
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  static const LV2UI_Descriptor descriptor = {lv2host::kUiUri.c_str(), lv2host::Instantiate,
                                              lv2host::Cleanup, lv2host::PortEvent,
                                              lv2host::ExtensionData};
  return index == 0 ? &descriptor : nullptr;
}
