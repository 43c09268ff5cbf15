#include "tools/common/StateFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "tools/common/CommandLine.h"

namespace toolcli {

std::vector<uint8_t> ReadStateFile(const std::string& path, std::size_t limit) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"),
                                                          std::fclose);
  if (!f) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes(limit + 1);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f.get());
  if (std::ferror(f.get()))
    throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
  bytes.resize(got);
  return bytes;
}

void CheckStateSize(const std::string& path, const std::vector<uint8_t>& bytes, std::size_t size,
                    std::size_t limit) {
  if (bytes.size() == size) return;
  const std::string held = bytes.empty() ? " is empty"
                           : bytes.size() > limit
                               ? " holds more than " + std::to_string(limit) + " bytes"
                               : " holds " + std::to_string(bytes.size()) + " bytes";
  throw UsageError(path + held + "; a saved state has " + std::to_string(size));
}

}  // namespace toolcli
