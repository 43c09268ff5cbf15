#pragma once
#include "Layer.h"

namespace make_images {

constexpr int kKnobSize = 43;
constexpr int kKnobFrames = 43;
constexpr int kSwitchWidth = 53;
constexpr int kSwitchFrameHeight = 32;
constexpr int kEditorWidth = 645;
constexpr int kEditorHeight = 200;

// 43 frames of 43 x 43 stacked top to bottom; the pointer turns from seven to five o'clock.
Layer DrawKnobStrip(bool bipolar);
// Two frames of 53 x 32: off (slider left, red track), on (slider right, yellow-green track).
Layer DrawSwitchStrip();
// The opaque panel with title and captions.
Layer DrawBackground();

}  // namespace make_images
