// Text through GDI: the style's font asked of CreateFont (cell height, weight, slant, quality),
// drawn white on black into a memory bitmap whose channels then serve as the coverage with
// which the text colour is mixed into the canvas, per channel so that ClearType keeps its
// colour fringes.
#include <windows.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "framework/graphics/TextRenderer.h"

namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

DWORD QualityOf(int32_t quality) {
  switch (quality) {
    case TextStyle::kNonAntialiased:
      return NONANTIALIASED_QUALITY;
    case TextStyle::kAntialiased:
      return ANTIALIASED_QUALITY;
    case TextStyle::kClearType:
      return CLEARTYPE_QUALITY;
    default:
      return DEFAULT_QUALITY;
  }
}

}  // namespace

struct TextRenderer::Impl {
  std::mutex mutex;
  HDC dc = nullptr;
  std::map<std::tuple<std::string, int, int, int>, HFONT> fonts;
  HBITMAP bitmap = nullptr;
  uint32_t* bits = nullptr;
  int bitmapWidth = 0, bitmapHeight = 0;

  HFONT FindFont(const TextStyle& style) {
    if (!dc || style.size <= 0) return nullptr;
    const auto key =
        std::make_tuple(std::string(style.fontName), static_cast<int>(style.size),
                        static_cast<int>(style.style), static_cast<int>(style.quality));
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    // A positive height asks for the character cell height.
    HFONT font =
        CreateFontW(style.size, 0, 0, 0, style.style == TextStyle::kBold ? FW_BOLD : FW_NORMAL,
                    style.style == TextStyle::kItalic, FALSE, FALSE, DEFAULT_CHARSET,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, QualityOf(style.quality),
                    DEFAULT_PITCH | FF_DONTCARE, Wide(style.fontName).c_str());
    fonts[key] = font;
    return font;
  }

  bool Layout(const TextStyle& style, const std::wstring& text, Metrics* m) {
    HFONT font = FindFont(style);
    if (!font) return false;
    SelectObject(dc, font);
    TEXTMETRICW tm{};
    if (!GetTextMetricsW(dc, &tm)) return false;
    SIZE extent{};
    if (!text.empty() &&
        !GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent))
      return false;
    m->width = static_cast<int>(extent.cx);
    m->ascent = static_cast<int>(tm.tmAscent);
    m->height = style.size;
    return true;
  }

  bool EnsureBitmap(int width, int height) {
    if (bitmap && width <= bitmapWidth && height <= bitmapHeight) return true;
    if (bitmap) DeleteObject(bitmap);
    bitmap = nullptr;
    bits = nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!bitmap) return false;
    bits = static_cast<uint32_t*>(pixels);
    bitmapWidth = width;
    bitmapHeight = height;
    SelectObject(dc, bitmap);
    return true;
  }
};

TextRenderer& TextRenderer::Instance() {
  static TextRenderer renderer;
  return renderer;
}

TextRenderer::TextRenderer() : mImpl(std::make_unique<Impl>()) {
  mImpl->dc = CreateCompatibleDC(nullptr);
}

TextRenderer::~TextRenderer() {
  if (mImpl->dc) DeleteDC(mImpl->dc);
  for (auto& [key, font] : mImpl->fonts)
    if (font) DeleteObject(font);
  if (mImpl->bitmap) DeleteObject(mImpl->bitmap);
}

bool TextRenderer::Measure(const TextStyle& style, const std::string& text, Metrics* metrics) {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  return mImpl->Layout(style, Wide(text), metrics);
}

std::string TextRenderer::FaceFile(const TextStyle& style) {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  HFONT font = mImpl->FindFont(style);
  if (!font) return {};
  SelectObject(mImpl->dc, font);
  wchar_t face[LF_FACESIZE] = {};
  const int n = GetTextFaceW(mImpl->dc, LF_FACESIZE, face);
  if (n <= 0) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, face, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes > 0 ? bytes - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, face, -1, out.data(), bytes, nullptr, nullptr);
  return out;
}

bool TextRenderer::Draw(Canvas& canvas, const TextStyle& style, const std::string& text,
                        const Rect& rect, const Colour& colour, int top) {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  Impl& d = *mImpl;
  const std::wstring wide = Wide(text);
  Metrics m;
  if (!d.Layout(style, wide, &m)) return false;
  if (wide.empty()) return true;
  int pen = rect.left;
  if (style.alignment == TextStyle::kCentre)
    pen = rect.left + (rect.Width() - m.width) / 2;
  else if (style.alignment == TextStyle::kRight)
    pen = rect.right - m.width;
  // Room for overhangs (italics, ClearType fringes) on both sides.
  const int margin = style.size / 2 + 2;
  const int width = m.width + 2 * margin, height = style.size + 2;
  if (!d.EnsureBitmap(width, height)) return false;
  std::fill(d.bits, d.bits + static_cast<std::size_t>(d.bitmapWidth) * d.bitmapHeight, 0u);
  SetBkMode(d.dc, TRANSPARENT);
  SetTextColor(d.dc, RGB(255, 255, 255));
  SetTextAlign(d.dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
  TextOutW(d.dc, margin, 0, wide.c_str(), static_cast<int>(wide.size()));
  GdiFlush();

  const Rect& clip = canvas.Clip();
  const float alpha = static_cast<float>(colour.alpha) / 255.0f;
  for (int y = 0; y < height; ++y) {
    const int cy = top + y;
    if (cy < clip.top || cy >= clip.bottom) continue;
    const uint32_t* src = d.bits + static_cast<std::size_t>(y) * d.bitmapWidth;
    uint32_t* dst = canvas.Row(cy);
    for (int x = 0; x < width; ++x) {
      const uint32_t c = src[x] & 0xFFFFFF;
      if (!c) continue;
      const int cx = pen - margin + x;
      if (cx < clip.left || cx >= clip.right) continue;
      const uint32_t p = dst[cx];
      const auto mix = [&](uint8_t dstChannel, int32_t srcChannel, uint8_t coverage) {
        return Canvas::Mix(dstChannel, srcChannel, alpha * static_cast<float>(coverage) / 255.0f);
      };
      dst[cx] = Canvas::Pack(mix(Canvas::Red(p), colour.red, Canvas::Red(c)),
                             mix(Canvas::Green(p), colour.green, Canvas::Green(c)),
                             mix(Canvas::Blue(p), colour.blue, Canvas::Blue(c)));
    }
  }
  return true;
}
