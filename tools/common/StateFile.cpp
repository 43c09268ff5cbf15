#include "tools/common/StateFile.h"

#include <cerrno>
#include <cmath>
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

void CheckStateValues(const std::string& path, const std::vector<uint8_t>& bytes,
                      const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size() && (i + 1) * 8 <= bytes.size(); ++i) {
    // Little-endian IEEE doubles, whatever this machine's order.
    uint64_t bits = 0;
    for (int b = 7; b >= 0; --b) bits = (bits << 8) | bytes[i * 8 + static_cast<std::size_t>(b)];
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) continue;
    const char* what = std::isnan(v) ? "NaN" : v > 0 ? "+infinity" : "-infinity";
    throw UsageError(path + ": slot " + std::to_string(i) + " (" + names[i] + ") holds " + what +
                     "; a saved state holds finite values only");
  }
}

}  // namespace toolcli
