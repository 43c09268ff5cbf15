#pragma once

#include <memory>
#include <string>

#include "framework/graphics/Canvas.h"
#include "framework/graphics/Colour.h"
#include "framework/graphics/Rect.h"
#include "framework/graphics/TextStyle.h"

// Text through FreeType, with faces chosen by fontconfig: the style's font name is a wish,
// fontconfig supplies the closest installed face. One per process, safe to use from any thread;
// faces and rendered glyphs are cached.
class TextRenderer {
public:
  struct Metrics {
    int width = 0;   // sum of the glyphs' whole-pixel advances
    int ascent = 0;  // top of the character cell to the baseline
    int height = 0;  // character cell height
  };

  static TextRenderer& Instance();
  ~TextRenderer();

  // False when no face can be found for the style.
  bool Measure(const TextStyle& style, const std::string& text, Metrics* metrics);
  // Draws the text with the top of its character cell at `top`, aligned between left and
  // right by the style's alignment, in `colour`; not clipped to the rectangle, only to the canvas
  // clip.
  bool Draw(Canvas& canvas, const TextStyle& style, const std::string& text, const Rect& rect,
            const Colour& colour, int top);

  // The face file fontconfig chose for the style, for diagnostics; empty when none.
  std::string FaceFile(const TextStyle& style);

private:
  TextRenderer();
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};
