#include "framework/graphics/PngWriter.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace {

bool WriteRows(png_structp png, png_infop info, FILE* f, const Canvas& canvas,
               std::vector<png_byte>* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.Width()),
               static_cast<png_uint_32>(canvas.Height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  row->resize(static_cast<size_t>(canvas.Width()) * 3);
  for (int y = 0; y < canvas.Height(); ++y) {
    const uint32_t* src = canvas.Row(y);
    for (int x = 0; x < canvas.Width(); ++x) {
      (*row)[x * 3 + 0] = Canvas::Red(src[x]);
      (*row)[x * 3 + 1] = Canvas::Green(src[x]);
      (*row)[x * 3 + 2] = Canvas::Blue(src[x]);
    }
    png_write_row(png, row->data());
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool WritePng(const Canvas& canvas, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row;
  const bool ok = png && info && WriteRows(png, info, f, canvas, &row);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 && ok;
}
