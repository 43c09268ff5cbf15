// Holds a module loaded as a host does while the test runs an installer or uninstaller:
//   ortel-hold-module MODULE
// Prints "loaded" once LoadLibraryW has mapped the module, then keeps it until its standard input
// reaches its end (the test closes the pipe: a definite event, no waiting on time), unloads it and
// exits 0. Exit status 1 if the module does not load.
#include <windows.h>

#include <shellapi.h>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  auto say = [out](const char* text) {
    DWORD written = 0;
    WriteFile(out, text, static_cast<DWORD>(lstrlenA(text)), &written, nullptr);
  };
  if (argv == nullptr || argc != 2) {
    say("usage: ortel-hold-module MODULE\n");
    return 2;
  }
  const HMODULE module = LoadLibraryW(argv[1]);
  if (module == nullptr) {
    say("not loaded\n");
    return 1;
  }
  say("loaded\n");
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[64];
  DWORD got = 0;
  while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) {}
  FreeLibrary(module);
  say("released\n");
  return 0;
}
