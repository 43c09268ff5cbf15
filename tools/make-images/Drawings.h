#pragma once
#include "Layer.h"
#include "plugin/EditorLayout.h"

namespace make_images {

// The sizes the editor shows the bitmaps at.
using EditorLayout::kKnobFrames;
using EditorLayout::kKnobSize;
using EditorLayout::kSwitchHeight;
using EditorLayout::kSwitchWidth;

// 43 frames of 43 x 43 stacked top to bottom; the pointer turns from seven to five o'clock.
Layer DrawKnobStrip(bool bipolar);
// Two frames of 53 x 32: off (slider left, red track), on (slider right, yellow-green track).
Layer DrawSwitchStrip();
// The opaque panel with title and captions.
Layer DrawBackground();

}  // namespace make_images
