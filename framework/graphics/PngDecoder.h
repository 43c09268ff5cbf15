#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "framework/graphics/Image.h"

// Any PNG libpng reads (palette, grey, 16-bit, with or without alpha) becomes 8-bit RGBA.
// Null with a reason in *error when the data is not a readable PNG.
std::unique_ptr<Image> DecodePng(const unsigned char* data, size_t size,
                                 std::string* error = nullptr);
