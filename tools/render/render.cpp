// quenvail-render: the demo's own set-up and frames, headless (see kHelp below, or --help).
//
// Runs under SDL's offscreen driver: a window of the demo's class, InitDevice, RenderFrame N
// times, ReleaseDevice, with WORKDIR (the current folder by default) as the working directory,
// so the media files are read from there. Whatever the program writes to standard error passes
// through. Writes the last frame as a PNG when asked and prints frames per second, the median
// and 99th-percentile frame time, and the share of a frame spent compiling shaders, building the
// vertex stream, and drawing and presenting.
#include <SDL.h>
#include <SDL_image.h>
#include <windows.h>

#include <Cg/cgD3D9.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "device.h"
#include "frame.h"
#include "frame_timer.h"
#include "main.h"
#include "quenvail/cg_diagnostics.h"
#include "quenvail/d3d9_diagnostics.h"
#include "shaders.h"
#include "stderr_watch.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: quenvail-render [--frames N] [--size WxH] [--dir WORKDIR] [--out FILE.png] [--strict]\n"
    "                      [--warnings-as-errors]\n";

constexpr const char* kHelp =
    "Runs the demo's set-up and frames headless (SDL's offscreen driver) and prints the frame\n"
    "rate, the median and 99th-percentile frame time and the share of a frame spent compiling\n"
    "shaders, building the vertex stream, and drawing and presenting.\n"
    "\n"
    "options:\n"
    "  --frames N      frames to draw (default 1)\n"
    "  --size WxH      the window's client size (default 640x480)\n"
    "  --dir WORKDIR   the working directory, where vertex_shader.cg, pixel_shader.cg and\n"
    "                  image.bmp are read (default: the current one)\n"
    "  --out FILE.png  writes the last frame as a PNG (nothing is written without it)\n"
    "  --strict        ends with exit status 1 after the frames when a shader did not compile,\n"
    "                  a check failed or image.bmp could not be loaded\n"
    "  --warnings-as-errors\n"
    "                  with --strict: a shader that compiled with warnings fails the run too\n"
    "  -h, --help      prints this help\n"
    "  --version       prints the version\n"
    "\n"
    "exit status: 0 done, 1 --out not written or --strict found a fault, 2 usage error or\n"
    "WORKDIR cannot be entered, 5 no window\n";

constexpr int kMaxSide = 8192;

// Exit statuses.
constexpr int kDone = 0, kFailed = 1, kUsageError = 2, kNoWindow = 5;

struct Options {
  long frames = 1;
  int width = 640;
  int height = 480;
  fs::path dir = ".";
  fs::path out;  // empty: no image written
  bool strict = false;
  bool warningsAsErrors = false;
  bool help = false;
  bool version = false;
};

// The whole text as a number from 1 to the limit.
std::optional<long> PositiveInteger(std::string_view text, long limit) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > limit)
    return std::nullopt;
  return value;
}

// Fills the options from the command line; the reason when it is not a valid one.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      continue;
    }
    if (arg == "--version") {
      options.version = true;
      continue;
    }
    if (arg == "--strict") {
      options.strict = true;
      continue;
    }
    if (arg == "--warnings-as-errors") {
      options.warningsAsErrors = true;
      continue;
    }
    if (arg != "--frames" && arg != "--size" && arg != "--dir" && arg != "--out")
      return "unknown option '" + arg + "'";
    if (i + 1 >= argc) return arg + ": needs a value";
    const std::string value = argv[++i];
    if (arg == "--frames") {
      const std::optional<long> frames = PositiveInteger(value, 1'000'000'000L);
      if (!frames) return "--frames: expected a positive integer, got '" + value + "'";
      options.frames = *frames;
    } else if (arg == "--size") {
      const std::size_t x = value.find('x');
      const auto width = PositiveInteger(std::string_view(value).substr(0, x), kMaxSide);
      const auto height = x == std::string::npos
                              ? std::nullopt
                              : PositiveInteger(std::string_view(value).substr(x + 1), kMaxSide);
      if (!width || !height)
        return "--size: expected WxH, two integers from 1 to " + std::to_string(kMaxSide) +
               ", got '" + value + "'";
      options.width = static_cast<int>(*width);
      options.height = static_cast<int>(*height);
    } else if (arg == "--dir") {
      options.dir = value;
    } else {
      options.out = value;
      std::string extension = options.out.extension().string();
      for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (extension != ".png")
        return "--out: writes PNG only; expected a file name ending in .png, got '" + value + "'";
    }
  }
  if (options.warningsAsErrors && !options.strict) return "--warnings-as-errors: needs --strict";
  return std::nullopt;
}

// The window the demo's shell makes (its class, caption and style), of the given client size:
// the offscreen driver draws no frame around it.
HWND CreateWindowOfSize(HINSTANCE instance, int width, int height) {
  return CreateWindowExA(0, "windows_clss", "Quenvail CG Demo....", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                         0, 0, width, height, nullptr, nullptr, instance, nullptr);
}

bool SavePng(const quenvail::d3d9::Image& image, const fs::path& path) {
  std::vector<std::uint32_t> opaque = image.pixels;
  for (std::uint32_t& pixel : opaque) pixel |= 0xFF000000u;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      opaque.data(), static_cast<int>(image.width), static_cast<int>(image.height), 32,
      static_cast<int>(image.width * 4), SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return false;
  const bool saved = IMG_SavePNG(surface, path.string().c_str()) == 0;
  SDL_FreeSurface(surface);
  return saved;
}

void PrintStatistics(const render_tool::FrameTimer& timer) {
  const frame_times::FrameTimeHistogram& times = timer.FrameTimes();
  const render_tool::PhaseSums& phases = timer.Phases();
  const double sum = times.Sum() > 0 ? times.Sum() : 1;
  std::fputs(frame_times::FrameRateLines(times).c_str(), stdout);
  std::printf("share of a frame: compiling shaders %.1f %%, building the stream %.1f %%, "
              "drawing and presenting %.1f %%, the rest %.1f %%\n",
              100 * phases.compile / sum, 100 * phases.stream / sum, 100 * phases.drawPresent / sum,
              100 * (sum - phases.compile - phases.stream - phases.drawPresent) / sum);
}

// What --strict counts as a failed run.
struct Faults {
  long vertexFailures = 0;  // frames in which vertex_shader.cg gave no program
  long pixelFailures = 0;

  // The frame checks the vertex declaration after creating both programs, while their handles
  // (null for a program that failed to compile) are still the frame's.
  void OnRuntimeCall(std::string_view call) {
    if (call != "cgD3D9ValidateVertexDeclaration") return;
    vertexFailures += my_shaderSet.my_CGprogram_vertex == nullptr;
    pixelFailures += my_shaderSet.my_CGprogram_pixel == nullptr;
  }
  bool checkFailed = false;
  bool noImage = false;
  bool noDevice = false;
  bool warnings = false;  // counted only with --warnings-as-errors

  bool Any() const {
    return vertexFailures > 0 || pixelFailures > 0 || checkFailed || noImage || noDevice ||
           warnings;
  }
  void Print(long frames) const {
    if (noDevice) std::fprintf(stderr, "quenvail-render: --strict: no device was made\n");
    const auto shader = [frames](const char* name, long failures) {
      if (failures > 0)
        std::fprintf(stderr, "quenvail-render: --strict: %s did not compile in %ld of %ld frames\n",
                     name, failures, frames);
    };
    if (noDevice) return;  // then nothing was compiled or loaded either
    shader("vertex_shader.cg", vertexFailures);
    shader("pixel_shader.cg", pixelFailures);
    if (checkFailed) std::fprintf(stderr, "quenvail-render: --strict: a check failed\n");
    if (warnings)
      std::fprintf(stderr,
                   "quenvail-render: --strict --warnings-as-errors: a shader compiled with "
                   "warnings\n");
    if (noImage) std::fprintf(stderr, "quenvail-render: --strict: image.bmp was not loaded\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::optional<std::string> problem = ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "quenvail-render: %s\n%sTry 'quenvail-render --help' for the options.\n",
                 problem->c_str(), kUsage);
    return kUsageError;
  }
  if (options.help) {
    std::printf("%s\n%s", kUsage, kHelp);
    return kDone;
  }
  if (options.version) {
    std::printf("quenvail-render %s\n", QV_VERSION);
    return kDone;
  }
  if (!options.out.empty()) options.out = fs::absolute(options.out);
  std::error_code error;
  fs::current_path(options.dir, error);
  if (error) {
    std::fprintf(stderr, "quenvail-render: cannot enter %s: %s\n", options.dir.c_str(),
                 error.message().c_str());
    return kUsageError;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 1);

  // The program's assertion reports are how a failed check shows.
  std::optional<render_tool::StderrWatch> reports;
  if (options.strict) reports.emplace("Assertion failed: ");

  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (RegisterWindowClass(instance) == 0 ||
      (my_hWnd = CreateWindowOfSize(instance, options.width, options.height)) == nullptr) {
    std::fprintf(stderr, "quenvail-render: cannot create the window\n");
    return kNoWindow;
  }
  InitDevice();

  Faults faults;
  faults.noDevice = my_D3Ddevice == nullptr;
  faults.noImage = my_texture == nullptr;
  {
    render_tool::FrameTimer timer([&faults](std::string_view call) { faults.OnRuntimeCall(call); });
    for (long frame = 0; frame < options.frames; ++frame) {
      timer.BeginFrame();
      RenderFrame();
      timer.EndFrame();
    }
    quenvail::cg::ShowPendingListings();
    faults.warnings = options.warningsAsErrors && quenvail::cg::WarningListingsShown() > 0;
    quenvail::d3d9::Image image;
    const bool read = options.out.empty() || quenvail::d3d9::ReadBackBuffer(my_D3Ddevice, image);

    ReleaseDevice();
    cgD3D9SetDevice(nullptr);  // the runtime's hold on the device goes last
    DestroyWindow(my_hWnd);
    UnregisterClassA("windows_clss", instance);

    if (!options.out.empty() && (!read || !SavePng(image, options.out))) {
      std::fprintf(stderr, "quenvail-render: cannot write %s: %s\n", options.out.c_str(),
                   read ? SDL_GetError() : "the last frame could not be read back");
      return kFailed;
    }
    PrintStatistics(timer);
  }
  if (!options.out.empty()) std::printf("last frame written to %s\n", options.out.c_str());
  if (reports) {
    reports->Stop();
    faults.checkFailed = reports->SawLine();
  }
  if (options.strict && faults.Any()) {
    std::fflush(stdout);
    faults.Print(options.frames);
    return kFailed;
  }
  return kDone;
}
