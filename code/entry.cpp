// The process entry: answers -h, --help and --version itself, before any window is made; otherwise
// hands the program its instance and the command line after the program name (which the
// program ignores).
#include <cstdio>
#include <string_view>

#include "quenvail/win32_entry.h"

namespace {

constexpr const char* kHelp =
    "usage: quenvail-demo [-h | --help | --version]\n"
    "\n"
    "Opens the Quenvail CG Demo window. Each frame compiles vertex_shader.cg and pixel_shader.cg\n"
    "from the working directory, so edits show at once; image.bmp is read at start. Compile\n"
    "errors and failed checks go to standard error. Close the window (or press Ctrl-C) to quit.\n"
    "Any other argument is ignored.\n"
    "\n"
    "  -h, --help  prints this help\n"
    "  --version   prints the version\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("quenvail-demo %s\n", QV_VERSION);
      return 0;
    }
  }
  return QvRunWinMain(argc, argv);
}
