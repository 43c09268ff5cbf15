#include "framework/graphics/EmbeddedResources.h"

#include <strings.h>

#include <mutex>
#include <vector>

namespace {

struct Registry {
  std::mutex mutex;
  std::vector<const EmbeddedResource*> entries;
};

// Built on first use, so that registration from other translation units' static
// initialisers never finds it unconstructed.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterEmbeddedResources(const EmbeddedResource* table, int count) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (int i = 0; i < count; ++i) r.entries.push_back(&table[i]);
}

const EmbeddedResource* FindEmbeddedResource(int id, const char* type) {
  if (!type) return nullptr;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (auto it = r.entries.rbegin(); it != r.entries.rend(); ++it)
    if ((*it)->id == id && strcasecmp((*it)->type, type) == 0) return *it;
  return nullptr;
}
