// Built-in files on Windows: the module's resource section (a .rc file compiled by windres),
// read with FindResource/LoadResource/LockResource. The data stays mapped with the module.
#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "framework/graphics/EmbeddedResources.h"
#include "framework/graphics/Win32Resources.h"

namespace {

std::atomic<void*> gInstance{nullptr};

struct Found {
  std::mutex mutex;
  // Keeps the records and their type strings for the pointers handed out.
  std::map<std::pair<int, std::string>, std::pair<std::string, EmbeddedResource>> entries;
};

Found& TheFound() {
  static Found found;
  return found;
}

std::string Upper(const char* s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

void* OwnModule() noexcept {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&OwnModule), &module);
  return module;
}

void SetResourceInstance(void* instance) noexcept {
  gInstance.store(instance, std::memory_order_release);
}

void* ResourceInstance() noexcept {
  void* instance = gInstance.load(std::memory_order_acquire);
  return instance ? instance : OwnModule();
}

const EmbeddedResource* FindEmbeddedResource(int id, const char* type) {
  if (!type || id <= 0 || id > 0xFFFF) return nullptr;
  // Resource type names are matched without regard to letter case, as Windows does.
  const std::string typeName = Upper(type);
  Found& f = TheFound();
  std::lock_guard<std::mutex> lock(f.mutex);
  const auto key = std::make_pair(id, typeName);
  if (auto it = f.entries.find(key); it != f.entries.end()) return &it->second.second;
  auto module = static_cast<HMODULE>(ResourceInstance());
  HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(id), typeName.c_str());
  if (!info) return nullptr;
  HGLOBAL loaded = LoadResource(module, info);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = SizeofResource(module, info);
  if (!data || size == 0) return nullptr;
  auto& entry = f.entries[key];
  entry.first = typeName;
  entry.second = EmbeddedResource{id, entry.first.c_str(), static_cast<const unsigned char*>(data),
                                  static_cast<size_t>(size)};
  return &entry.second;
}
