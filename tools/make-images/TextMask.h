#pragma once
// Text as a coverage mask, drawn with FreeType from a DejaVu face found through fontconfig.
#include <string>

#include "Layer.h"

namespace make_images {

struct InkBox {
  int left = 0, top = 0, right = -1,
      bottom = -1;  // inclusive pixel bounds; right < left when empty
  bool Empty() const { return right < left; }
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

InkBox InkOf(const Mask& m, double threshold = 0.02);

class Font {
public:
  Font(const char* family, bool bold);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Unhinted advance width of the text in units.
  double Advance(const std::string& text, double emPx, double xScale = 1.0) const;
  // Glyphs with their pen starting at originX and their baseline on the top edge of row baselineY
  // (all in units), as a w x h unit mask.
  Mask Render(int w, int h, const std::string& text, double emPx, double originX, int baselineY,
              double xScale = 1.0) const;

private:
  struct Impl;
  Impl* mImpl;
};

}  // namespace make_images
