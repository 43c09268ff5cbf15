#pragma once

// Buttons and keys held with a mouse event.
struct MouseMods {
  bool left = false;
  bool right = false;
  bool shift = false;
  bool control = false;
  bool alt = false;

  // Fine adjustment for drags and the wheel.
  bool Fine() const { return shift || control; }
};
