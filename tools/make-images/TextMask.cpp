/*
 * Finds an installed font file through fontconfig, opens it with FreeType and turns text into
 * coverage masks. Measuring and rendering advance the pen by the same unhinted widths, so a
 * measured width can be used to place text before it is rendered. Both set the size and transform
 * on the one shared face, so a Font must not be used from two threads at once. The ink search
 * gives the bounds of what a mask really shows.
 */
#include "TextMask.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace make_images {

InkBox InkOf(const Mask& m, double threshold) {
  // Starts inside out, so the first pixel above the threshold sets all four bounds; right still at
  // -1 afterwards means nothing was found.
  InkBox box{m.width, m.height, -1, -1};
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      if (m.at(x, y) > threshold) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
      }
  if (box.right < 0) return InkBox{};
  return box;
}

struct Font::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

// The images must come out the same on every run, so the face is pinned to DejaVu Sans
// (fonts-dejavu-core) rather than whatever fontconfig would substitute.
static std::string FindFontFile(const char* family, bool bold) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::string file, gotFamily;
  if (match) {
    // The strings belong to the match pattern, so they are copied before it is destroyed.
    FcChar8* s = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &s) == FcResultMatch)
      file = reinterpret_cast<char*>(s);
    if (FcPatternGetString(match, FC_FAMILY, 0, &s) == FcResultMatch)
      gotFamily = reinterpret_cast<char*>(s);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  // Fontconfig answers with its nearest font even when the family is missing, so the name it
  // returns has to equal the one asked for.
  if (file.empty() || gotFamily != family)
    throw std::runtime_error(std::string("font not installed: ") + family);
  return file;
}

Font::Font(const char* family, bool bold) : mImpl(new Impl) {
  const std::string file = FindFontFile(family, bold);
  // A throwing constructor gets no destructor call, so the library and mImpl are released by hand
  // here.
  if (FT_Init_FreeType(&mImpl->library) != 0 ||
      FT_New_Face(mImpl->library, file.c_str(), 0, &mImpl->face) != 0) {
    if (mImpl->library) FT_Done_FreeType(mImpl->library);
    delete mImpl;
    throw std::runtime_error("cannot open font " + file);
  }
}

Font::~Font() {
  FT_Done_Face(mImpl->face);
  FT_Done_FreeType(mImpl->library);
  delete mImpl;
}

double Font::Advance(const std::string& text, double emPx, double xScale) const {
  FT_Face face = mImpl->face;
  // FreeType takes the size in 1/64 point, and at 72 dpi a point is a pixel: 12.5 becomes 800.
  FT_Set_Char_Size(face, 0, std::lround(emPx * 64.0), 72, 72);
  FT_Set_Transform(face, nullptr, nullptr);
  double pen = 0;
  for (unsigned char ch : text) {
    if (FT_Load_Char(face, ch, FT_LOAD_NO_HINTING) != 0) continue;
    // linearHoriAdvance is in 16.16 fixed point and ignores the transform, so xScale is applied by
    // hand. A character that fails to load adds no width, here as in Render.
    pen += face->glyph->linearHoriAdvance / 65536.0 * xScale;
  }
  return pen;
}

Mask Font::Render(int w, int h, const std::string& text, double emPx, double originX, int baselineY,
                  double xScale) const {
  // Units to pixels.
  const int s = DrawingScale();
  w *= s;
  h *= s;
  emPx *= s;
  originX *= s;
  baselineY *= s;
  FT_Face face = mImpl->face;
  FT_Set_Char_Size(face, 0, std::lround(emPx * 64.0), 72, 72);
  Mask out(w, h);
  double pen = originX;
  for (unsigned char ch : text) {
    FT_Matrix matrix{static_cast<FT_Fixed>(std::lround(xScale * 65536.0)), 0, 0, 0x10000};
    // The pen is split into a whole pixel and a fraction in 1/64 pixel, so glyphs keep their
    // subpixel positions: 12.25 gives 12 and 16. Using floor keeps the fraction positive left of
    // zero too: -0.25 gives -1 and 48.
    const double whole = std::floor(pen);
    FT_Vector delta{static_cast<FT_Pos>(std::lround((pen - whole) * 64.0)), 0};
    FT_Set_Transform(face, &matrix, &delta);
    if (FT_Load_Char(face, ch, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row)
      for (unsigned col = 0; col < bm.width; ++col) {
        const int x = static_cast<int>(whole) + g->bitmap_left + static_cast<int>(col);
        // bitmap_top counts upwards from the baseline while mask rows count downwards, hence the
        // subtraction.
        const int y = baselineY - g->bitmap_top + static_cast<int>(row);
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        const double cov = bm.buffer[row * bm.pitch + col] / 255.0;
        // Where neighbouring glyphs overlap the larger coverage wins; a sum could exceed 1.
        out.at(x, y) = std::max(out.at(x, y), cov);
      }
    pen += g->linearHoriAdvance / 65536.0 * xScale;
  }
  FT_Set_Transform(face, nullptr, nullptr);
  return out;
}

}  // namespace make_images
