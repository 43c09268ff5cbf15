// Reads a module's version resource back as Explorer does (GetFileVersionInfo) and compares it:
//   version_resource_check FILE Name=value...
// Names are the StringFileInfo keys (FileVersion, CompanyName, …) and "Fixed", the numeric
// file and product version as a.b.c.d. Prints every mismatch; exit status 1 if any.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring Widen(const char* s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring w(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
  return w;
}

std::string Narrow(const wchar_t* w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: version_resource_check FILE Name=value...\n");
    return 2;
  }
  const std::wstring file = Widen(argv[1]);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
  if (size == 0) {
    std::fprintf(stderr, "%s: no version resource\n", argv[1]);
    return 1;
  }
  std::vector<char> data(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) {
    std::fprintf(stderr, "%s: cannot read the version resource\n", argv[1]);
    return 1;
  }
  // The first translation names the string table.
  struct Translation {
    WORD language, codePage;
  }* translations = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translations), &length) ||
      length < sizeof(Translation)) {
    std::fprintf(stderr, "%s: no translation in the version resource\n", argv[1]);
    return 1;
  }
  wchar_t table[32];
  swprintf(table, 32, L"\\StringFileInfo\\%04x%04x\\", translations[0].language,
           translations[0].codePage);

  int failures = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    const std::string name = arg.substr(0, eq), expected = arg.substr(eq + 1);
    std::string actual;
    if (name == "Fixed") {
      VS_FIXEDFILEINFO* fixed = nullptr;
      if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
        char both[64];
        std::snprintf(both, sizeof both, "%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS),
                      LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                      LOWORD(fixed->dwFileVersionLS));
        actual = both;
        if (fixed->dwProductVersionMS != fixed->dwFileVersionMS ||
            fixed->dwProductVersionLS != fixed->dwFileVersionLS)
          actual += " (product version differs)";
      }
    } else {
      wchar_t* value = nullptr;
      const std::wstring key = table + Widen(name.c_str());
      if (VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) &&
          value)
        actual = Narrow(value);
    }
    if (actual != expected) {
      std::printf("%s: '%s', expected '%s'\n", name.c_str(), actual.c_str(), expected.c_str());
      ++failures;
    }
  }
  if (failures == 0) std::printf("%s: version resource as expected\n", argv[1]);
  return failures ? 1 : 0;
}
