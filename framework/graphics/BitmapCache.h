#pragma once

#include <string>

#include "framework/graphics/Image.h"

// Decodes a built-in PNG resource once per process; every later call with the same id hands out
// the same image, which lives until the process ends. The name only has to end in ".png" (any
// letter case). Null, with the reason in *error, for a wrong extension, a missing resource or
// undecodable data.
const Image* LoadResourceImage(int id, const char* name, std::string* error = nullptr);
