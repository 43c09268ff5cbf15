#pragma once

#include <cstddef>

// Files built into the module (see ortel_embed_resources in this folder's CMakeLists.txt),
// found by numeric id and type the way module resources are.
struct EmbeddedResource {
  int id;
  const char* type;
  const unsigned char* data;
  size_t size;
};

// Called by the generated tables at start-up. A later table with the same id and type wins.
void RegisterEmbeddedResources(const EmbeddedResource* table, int count);
// Null when nothing with this id and type (compared case-insensitively) is built in.
const EmbeddedResource* FindEmbeddedResource(int id, const char* type);

struct EmbeddedResourceRegistrar {
  EmbeddedResourceRegistrar(const EmbeddedResource* table, int count) {
    RegisterEmbeddedResources(table, count);
  }
};
