// Writes the bundle's moduleinfo.json, the class description hosts read without loading the
// module, from the same identity the factory answers with. Run by the build.
#include <cstdio>
#include <string>

#include "host/vst3/Vst3Identity.h"

namespace {

using namespace vst3host;

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

const char* Bool(bool value) {
  return value ? "true" : "false";
}

std::string ClassIdHex() {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const vst3::uint8 byte : kClassId.bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

std::string SubCategories() {
  std::string list;
  const std::string all = kClassSubCategories;
  for (std::size_t start = 0; start <= all.size();) {
    std::size_t end = all.find('|', start);
    if (end == std::string::npos) end = all.size();
    list += (list.empty() ? "\n        " : ",\n        ") + Quoted(all.substr(start, end - start));
    start = end + 1;
  }
  return list + "\n      ";
}

std::string ModuleInfo() {
  using vst3::PFactoryInfo;
  // An empty class vendor means the factory's, which is what hosts record.
  const std::string classVendor = kClassVendor[0] ? kClassVendor : kVendor;
  std::string j;
  j += "{\n";
  j += "  \"Name\": " + Quoted(kClassName) + ",\n";
  j += "  \"Version\": " + Quoted(kClassVersion) + ",\n";
  j += "  \"Factory Info\": {\n";
  j += "    \"Vendor\": " + Quoted(kVendor) + ",\n";
  j += "    \"URL\": " + Quoted(kVendorUrl) + ",\n";
  j += "    \"E-Mail\": " + Quoted(kVendorEmail) + ",\n";
  j += "    \"Flags\": {\n";
  j += std::string("      \"Unicode\": ") + Bool(kFactoryFlags & PFactoryInfo::kUnicode) + ",\n";
  j += std::string("      \"Classes Discardable\": ") +
       Bool(kFactoryFlags & PFactoryInfo::kClassesDiscardable) + ",\n";
  j += std::string("      \"Component Non Discardable\": ") +
       Bool(kFactoryFlags & PFactoryInfo::kComponentNonDiscardable) + "\n";
  j += "    }\n";
  j += "  },\n";
  j += "  \"Classes\": [\n";
  j += "    {\n";
  j += "      \"CID\": " + Quoted(ClassIdHex()) + ",\n";
  j += "      \"Category\": " + Quoted(kClassCategory) + ",\n";
  j += "      \"Name\": " + Quoted(kClassName) + ",\n";
  j += "      \"Vendor\": " + Quoted(classVendor) + ",\n";
  j += "      \"Version\": " + Quoted(kClassVersion) + ",\n";
  j += "      \"SDKVersion\": " + Quoted(kSdkVersion) + ",\n";
  j += "      \"Sub Categories\": [" + SubCategories() + "],\n";
  j += "      \"Class Flags\": " + std::to_string(kClassFlags) + ",\n";
  j += "      \"Cardinality\": " + std::to_string(kClassCardinality) + "\n";
  j += "    }\n";
  j += "  ]\n";
  j += "}\n";
  return j;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: ortel-make-moduleinfo OUTPUT\n", stderr);
    return 2;
  }
  const std::string json = ModuleInfo();
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(json.data(), 1, json.size(), f) == json.size();
  if (std::fclose(f) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
