#include "framework/graphics/TextRenderer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace {

struct Glyph {
  int left = 0, top = 0, width = 0, rows = 0, advance = 0;
  std::vector<uint8_t> coverage;  // width * rows, 0..255
};

struct Face {
  FT_Face face = nullptr;
  std::string file;
  bool emboldenSynthetic = false;
  bool slantSynthetic = false;
};

// Decodes UTF-8; a malformed byte stands for itself.
std::vector<uint32_t> Codepoints(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    bool ok = i + extra < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(c);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

}  // namespace

struct TextRenderer::Impl {
  std::mutex mutex;
  FT_Library library = nullptr;
  FcConfig* config = nullptr;
  std::map<std::tuple<std::string, bool, bool>, Face> faces;
  std::map<std::tuple<FT_Face, int, int, uint32_t>, Glyph> glyphs;

  Face* FindFace(const TextStyle& style) {
    if (!library || !config) return nullptr;
    const bool bold = style.style == TextStyle::kBold, italic = style.style == TextStyle::kItalic;
    const auto key = std::make_tuple(std::string(style.fontName), bold, italic);
    if (auto it = faces.find(key); it != faces.end())
      return it->second.face ? &it->second : nullptr;

    Face& f = faces[key];
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(std::get<0>(key).c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return nullptr;
    FcChar8* file = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(match, FC_SLANT, 0, &slant);
      f.file = reinterpret_cast<const char*>(file);
    }
    FcPatternDestroy(match);
    if (f.file.empty() || FT_New_Face(library, f.file.c_str(), index, &f.face) != 0) {
      f.face = nullptr;
      return nullptr;
    }
    // The closest face may lack the asked weight or slant; make it up from the outlines.
    f.emboldenSynthetic = bold && weight < FC_WEIGHT_DEMIBOLD;
    f.slantSynthetic = italic && slant == FC_SLANT_ROMAN;
    return &f;
  }

  // Character cell height = size, as with a positive font height on Windows.
  bool SetSize(Face& f, int size, Metrics* m) {
    FT_Size_RequestRec req{FT_SIZE_REQUEST_TYPE_CELL, 0, static_cast<FT_Long>(size) * 64, 0, 0};
    if (size <= 0 || FT_Request_Size(f.face, &req) != 0) return false;
    m->ascent = static_cast<int>((f.face->size->metrics.ascender + 32) >> 6);
    m->height = size;
    return true;
  }

  const Glyph* GetGlyph(Face& f, int size, int quality, uint32_t cp) {
    const auto key = std::make_tuple(f.face, size, quality, cp);
    if (auto it = glyphs.find(key); it != glyphs.end()) return &it->second;
    Glyph& g = glyphs[key];
    const bool mono = quality == TextStyle::kNonAntialiased;
    const FT_Int32 flags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Char(f.face, cp, flags) != 0) return &g;
    FT_GlyphSlot slot = f.face->glyph;
    if (f.emboldenSynthetic) FT_GlyphSlot_Embolden(slot);
    if (f.slantSynthetic) FT_GlyphSlot_Oblique(slot);
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return &g;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
    for (int y = 0; y < g.rows; ++y) {
      const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
      for (int x = 0; x < g.width; ++x)
        g.coverage[static_cast<size_t>(y) * g.width + x] =
            mono ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : row[x];
    }
    return &g;
  }

  bool Layout(const TextStyle& style, const std::string& text, Face** face, Metrics* m,
              std::vector<const Glyph*>* out) {
    *face = FindFace(style);
    if (!*face || !SetSize(**face, style.size, m)) return false;
    m->width = 0;
    for (uint32_t cp : Codepoints(text)) {
      const Glyph* g = GetGlyph(**face, style.size, style.quality, cp);
      if (out) out->push_back(g);
      m->width += g->advance;
    }
    return true;
  }
};

TextRenderer& TextRenderer::Instance() {
  static TextRenderer renderer;
  return renderer;
}

TextRenderer::TextRenderer() : mImpl(std::make_unique<Impl>()) {
  if (FT_Init_FreeType(&mImpl->library) != 0) mImpl->library = nullptr;
  mImpl->config = FcInitLoadConfigAndFonts();
}

TextRenderer::~TextRenderer() {
  for (auto& [key, face] : mImpl->faces)
    if (face.face) FT_Done_Face(face.face);
  if (mImpl->library) FT_Done_FreeType(mImpl->library);
  if (mImpl->config) FcConfigDestroy(mImpl->config);
}

bool TextRenderer::Measure(const TextStyle& style, const std::string& text, Metrics* metrics) {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  Face* face = nullptr;
  return mImpl->Layout(style, text, &face, metrics, nullptr);
}

std::string TextRenderer::FaceFile(const TextStyle& style) {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  Face* face = mImpl->FindFace(style);
  return face ? face->file : std::string();
}

bool TextRenderer::Draw(Canvas& canvas, const TextStyle& style, const std::string& text,
                        const Rect& rect, const Colour& colour, int top) {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  Face* face = nullptr;
  Metrics m;
  std::vector<const Glyph*> glyphs;
  if (!mImpl->Layout(style, text, &face, &m, &glyphs)) return false;
  int pen = rect.left;
  if (style.alignment == TextStyle::kCentre)
    pen = rect.left + (rect.Width() - m.width) / 2;
  else if (style.alignment == TextStyle::kRight)
    pen = rect.right - m.width;
  const int baseline = top + m.ascent;
  for (const Glyph* g : glyphs) {
    for (int y = 0; y < g->rows; ++y)
      for (int x = 0; x < g->width; ++x) {
        const uint8_t c = g->coverage[static_cast<size_t>(y) * g->width + x];
        if (c)
          canvas.BlendPixel(pen + g->left + x, baseline - g->top + y, colour,
                            static_cast<float>(c) / 255.0f);
      }
    pen += g->advance;
  }
  return true;
}
