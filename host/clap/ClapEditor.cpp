#include "host/clap/ClapEditor.h"

#include <cstring>

#include "framework/graphics/IGraphics.h"

namespace claphost {

ClapEditor::ClapEditor(IGraphics& graphics, const clap::host* host)
    : mGraphics(graphics), mHost(host), mWindow(graphics) {
  // Until the host says otherwise, the desktop's own setting.
  mGraphics.SetScale(EditorWindow::DesktopScale());
}

ClapEditor::~ClapEditor() {
  Close();
}

bool ClapEditor::IsApiSupported(const char* api, bool isFloating) {
  return !isFloating && api != nullptr && std::strcmp(api, kEditorApi) == 0;
}

bool ClapEditor::SetScale(double scale) {
  if (!(scale >= 1.0 && scale <= IGraphics::kMaxScale)) return false;
  if (scale == mGraphics.Scale()) return true;
  mGraphics.SetScale(scale);
  if (mOpen) {
    mWindow.Resize();
    if (const auto* gui = HostExtension<clap::host_gui>(clap::kExtGui); gui && gui->request_resize)
      gui->request_resize(mHost, Width(), Height());
  }
  return true;
}

std::uint32_t ClapEditor::Width() const {
  return static_cast<std::uint32_t>(mGraphics.Width());
}

std::uint32_t ClapEditor::Height() const {
  return static_cast<std::uint32_t>(mGraphics.Height());
}

}  // namespace claphost
