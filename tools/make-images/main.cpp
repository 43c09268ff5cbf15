// Draws the editor's bitmaps into the given folder:
//   ortel-make-images resources/img
#include <cstdio>
#include <exception>
#include <string>

#include "Drawings.h"
#include "PngWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  try {
    using namespace make_images;
    const Layer background = DrawBackground();
    WritePng(dir + "/Background.png", background.Width(), background.Height(), 3,
             background.ToRgb8());
    const Layer uni = DrawKnobStrip(false);
    WritePng(dir + "/KNB02uni43.png", uni.Width(), uni.Height(), 4, uni.ToRgba8());
    const Layer bi = DrawKnobStrip(true);
    WritePng(dir + "/KNB02bi43.png", bi.Width(), bi.Height(), 4, bi.ToRgba8());
    const Layer sw = DrawSwitchStrip();
    WritePng(dir + "/Switch.png", sw.Width(), sw.Height(), 4, sw.ToRgba8());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-images: %s\n", e.what());
    return 1;
  }
  return 0;
}
