#pragma once

#include <cstdint>

#include "framework/graphics/Colour.h"

struct TextStyle {
  enum Style : int32_t { kNormal = 0, kBold = 1, kItalic = 2 };
  enum Alignment : int32_t { kLeft = 0, kCentre = 1, kRight = 2 };
  enum Quality : int32_t {
    kDefaultQuality = 0,
    kNonAntialiased = 1,
    kAntialiased = 2,
    kClearType = 3
  };

  char fontName[32] = "Verdana";  // asked of fontconfig, which picks the closest installed face
  int32_t size = 12;              // character cell height in pixels
  Colour textColour{255, 0, 0, 0};
  Colour entryBackgroundColour{255, 255, 255, 255};
  Colour entryTextColour{255, 0, 0, 0};
  int32_t style = kNormal;
  int32_t alignment = kCentre;
  int32_t orientation = 0;  // degrees; only 0 is drawn
  int32_t quality = kDefaultQuality;
};
