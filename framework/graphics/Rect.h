#pragma once

#include <algorithm>
#include <cstdint>

// Pixels from the editor's top-left corner; right and bottom are exclusive.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  // All four fields 0: the rectangle that contains no point.
  bool IsEmpty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool HasArea() const { return right > left && bottom > top; }
  bool Contains(int x, int y) const {
    return !IsEmpty() && left <= x && x < right && top <= y && y < bottom;
  }
  bool Intersects(const Rect& o) const {
    return HasArea() && o.HasArea() && left < o.right && o.left < right && top < o.bottom &&
           o.top < bottom;
  }
  Rect Intersection(const Rect& o) const {
    Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
           std::min(bottom, o.bottom)};
    return r.HasArea() ? r : Rect{};
  }
  // Union of two areas; a rectangle without area adds nothing.
  Rect Union(const Rect& o) const {
    if (!HasArea()) return o.HasArea() ? o : Rect{};
    if (!o.HasArea()) return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
            std::max(bottom, o.bottom)};
  }
  Rect Grown(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
  bool operator==(const Rect&) const = default;
};
