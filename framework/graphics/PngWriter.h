#pragma once

#include <string>

#include "framework/graphics/Canvas.h"

// Saves the canvas as an 8-bit RGB PNG; false when the file cannot be written.
bool WritePng(const Canvas& canvas, const std::string& path);
