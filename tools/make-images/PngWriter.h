#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace make_images {

// Writes 8-bit RGB (channels 3) or RGBA (channels 4) rows with fixed settings and no time chunk,
// so that the same pixels always give the same file.
void WritePng(const std::string& path, int width, int height, int channels,
              const std::vector<uint8_t>& pixels);

}  // namespace make_images
