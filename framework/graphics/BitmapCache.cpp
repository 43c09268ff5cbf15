#include "framework/graphics/BitmapCache.h"

#include <strings.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "framework/graphics/EmbeddedResources.h"
#include "framework/graphics/PngDecoder.h"

namespace {

struct Cache {
  std::mutex mutex;
  std::map<int, std::unique_ptr<Image>> images;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

bool HasPngExtension(const char* name) {
  if (!name) return false;
  const char* dot = std::strrchr(name, '.');
  return dot && strcasecmp(dot + 1, "png") == 0;
}

}  // namespace

const Image* LoadResourceImage(int id, const char* name, std::string* error) {
  if (!HasPngExtension(name)) {
    if (error) *error = "bitmap name does not end in .png";
    return nullptr;
  }
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (auto it = cache.images.find(id); it != cache.images.end()) return it->second.get();
  const EmbeddedResource* res = FindEmbeddedResource(id, "PNG");
  if (!res) {
    if (error) *error = "no PNG resource " + std::to_string(id);
    return nullptr;
  }
  std::string why;
  std::unique_ptr<Image> image = DecodePng(res->data, res->size, &why);
  if (!image) {
    if (error) *error = "PNG resource " + std::to_string(id) + ": " + why;
    return nullptr;
  }
  return cache.images.emplace(id, std::move(image)).first->second.get();
}
