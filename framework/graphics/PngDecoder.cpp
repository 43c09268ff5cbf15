#include "framework/graphics/PngDecoder.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace {

struct Source {
  const unsigned char* data;
  size_t size;
  size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<Source*>(png_get_io_ptr(png));
  if (n > src->size - src->pos) png_error(png, "truncated PNG data");
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
}

void OnError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error) *error = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Kept apart from DecodePng so that no object with a destructor lives across setjmp.
bool DecodeInto(png_structp png, png_infop info, Source* src, std::unique_ptr<Image>* out,
                std::vector<png_bytep>* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, src, ReadFromMemory);
  png_set_user_limits(png, 16384, 16384);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colourType = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &colourType, nullptr, nullptr, nullptr);
  if (depth == 16) png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4)
    png_error(png, "unexpected PNG row layout");
  *out = std::make_unique<Image>(static_cast<int>(w), static_cast<int>(h));
  rows->resize(h);
  for (png_uint_32 y = 0; y < h; ++y) (*rows)[y] = (*out)->Row(static_cast<int>(y));
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

std::unique_ptr<Image> DecodePng(const unsigned char* data, size_t size, std::string* error) {
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    if (error) *error = "not a PNG";
    return nullptr;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, error, OnError, OnWarning);
  if (!png) {
    if (error) *error = "out of memory";
    return nullptr;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    if (error) *error = "out of memory";
    return nullptr;
  }
  Source src{data, size, 0};
  std::unique_ptr<Image> image;
  std::vector<png_bytep> rows;
  const bool ok = DecodeInto(png, info, &src, &image, &rows);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) image.reset();
  return image;
}
