// Draws the editor's bitmaps into the given folder (resources/img in the source tree).
#include <string>

#include "Drawings.h"
#include "PngWriter.h"
#include "tools/common/CommandLine.h"

namespace {

const toolcli::Tool kTool = {
    "ortel-make-images", "usage: ortel-make-images [--] FOLDER\n",
    "\n"
    "Draws the editor's four bitmaps (Background.png, KNB02uni43.png, KNB02bi43.png,\n"
    "Switch.png) and their twice-as-large versions for high-density screens (the same names\n"
    "ending in @2x.png) into FOLDER, an existing folder.\n"
    "\n"
    "  --help                 this text\n"
    "  --version              the version\n"};

}  // namespace

int main(int argc, char** argv) {
  return toolcli::Run(kTool, argc, argv, [](toolcli::Args& args) {
    const std::string dir = toolcli::OnlyOperand(args, "FOLDER");
    using namespace make_images;
    // The 1x bitmaps, then the same drawings at twice the size for high-density screens.
    for (int scale : {1, 2}) {
      // Has to outlive the drawing calls below, since they read the scale while they run; it
      // restores the previous scale at the end of each pass.
      DrawingScaleScope pixels(scale);
      const auto path = [&](const EditorLayout::Bitmap& b) {
        const std::string file = b.file;  // name.png
        return dir + "/" + (scale == 1 ? file : file.substr(0, file.size() - 4) + "@2x.png");
      };
      const Layer background = DrawBackground();
      // The channel count must match the buffer: 3 goes with ToRgb8, which suits the opaque
      // background, and 4 with ToRgba8, which keeps the alpha of the knobs and switch. Width and
      // Height are already in pixels, so they need no scaling here. A failed write throws and ends
      // the run, leaving earlier files in place.
      WritePng(path(EditorLayout::kBackground), background.Width(), background.Height(), 3,
               background.ToRgb8());
      const Layer uni = DrawKnobStrip(false);
      WritePng(path(EditorLayout::kKnobUnipolar), uni.Width(), uni.Height(), 4, uni.ToRgba8());
      const Layer bi = DrawKnobStrip(true);
      WritePng(path(EditorLayout::kKnobBipolar), bi.Width(), bi.Height(), 4, bi.ToRgba8());
      const Layer sw = DrawSwitchStrip();
      WritePng(path(EditorLayout::kSwitch), sw.Width(), sw.Height(), 4, sw.ToRgba8());
    }
    return 0;
  });
}
