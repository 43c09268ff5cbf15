#pragma once

// Where the editor's pieces are and which bitmaps they show, in editor pixels: the editor places
// its controls here, tools/make-images draws the panel's recesses and captions around the same
// places, and the build embeds the bitmaps listed below.
namespace EditorLayout {

inline constexpr int kWidth = 645;
inline constexpr int kHeight = 200;

// The bitmaps' frames, stacked top to bottom in each strip.
inline constexpr int kKnobSize = 43;  // square
inline constexpr int kKnobFrames = 43;
inline constexpr int kSwitchWidth = 53;
inline constexpr int kSwitchHeight = 32;
inline constexpr int kSwitchFrames = 2;

// Module resources of type "PNG", drawn into resources/img/ by tools/make-images. The build reads
// the ids and files from these four lines (plugin/CMakeLists.txt): keep each on one line.
struct Bitmap {
  int id;
  const char* file;  // in resources/img/
  int frames;
};
inline constexpr Bitmap kBackground{101, "Background.png", 1};
inline constexpr Bitmap kKnobUnipolar{102, "KNB02uni43.png", kKnobFrames};
inline constexpr Bitmap kKnobBipolar{103, "KNB02bi43.png", kKnobFrames};
inline constexpr Bitmap kSwitch{104, "Switch.png", kSwitchFrames};

// Each channel's six knobs in a row (attack, release, threshold, ratio, softness, make-up),
// channel 1's row over channel 2's.
inline constexpr int kKnobLefts[6] = {163, 232, 301, 370, 439, 508};
inline constexpr int kKnobTops[2] = {26, 111};
// Two columns of two switches: middle/side over link, then channel 1's enable over channel 2's.
inline constexpr int kSwitchLefts[2] = {25, 94};
inline constexpr int kSwitchTops[2] = {36, 121};
// The dry/wet knob, alone right of the channels.
inline constexpr int kDryWetLeft = 577;
inline constexpr int kDryWetTop = 68;

}  // namespace EditorLayout
