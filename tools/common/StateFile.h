#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Saved states as the tools read them: a file of exactly a state's size, nothing else.
namespace toolcli {

// The first `limit` bytes of the file and one more when there are, so that a file too long (or a
// device that never ends, /dev/zero) is told apart without reading it all. Throws
// std::runtime_error naming the path and the system's reason when the file cannot be read.
std::vector<uint8_t> ReadStateFile(const std::string& path, std::size_t limit);

// Refuses (throws UsageError) bytes from ReadStateFile that are not a state of `size` bytes.
void CheckStateSize(const std::string& path, const std::vector<uint8_t>& bytes, std::size_t size,
                    std::size_t limit);

// Refuses (throws UsageError) a state whose leading values, `names.size()` doubles in the
// plug-in's order, include one that is NaN or infinite; the message names the first such slot.
void CheckStateValues(const std::string& path, const std::vector<uint8_t>& bytes,
                      const std::vector<std::string>& names);

}  // namespace toolcli
