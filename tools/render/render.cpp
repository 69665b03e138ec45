// quenvail-render: the demo's own set-up and frames, headless (see kHelp in render_options.cpp,
// or --help).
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

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "command_line.h"
#include "device.h"
#include "frame.h"
#include "frame_timer.h"
#include "main.h"
#include "progress.h"
#include "quenvail/cg_diagnostics.h"
#include "quenvail/d3d9_diagnostics.h"
#include "quenvail/platform_observer.h"
#include "render.h"
#include "render_options.h"
#include "shaders.h"
#include "stderr_watch.h"

namespace {

namespace fs = std::filesystem;

using render_tool::Options;
using render_tool::StatsForm;

// Exit statuses.
constexpr int kDone = 0, kFailed = 1, kUsageError = 2, kNoWindow = 5;

// The window the demo's shell makes (its class, caption and style), of the given client size:
// the offscreen driver draws no frame around it.
HWND CreateWindowOfSize(HINSTANCE instance, int width, int height) {
  return CreateWindowExA(0, "windows_clss", "Quenvail CG Demo....",
                         WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                         instance, nullptr);
}

// Writes the image as a PNG to the path ("-": standard output); the reason when it cannot, in
// the system's words where the system said no.
std::optional<std::string> SavePng(const quenvail::d3d9::Image& image, const fs::path& path) {
  std::vector<std::uint32_t> opaque = image.pixels;
  for (std::uint32_t& pixel : opaque) pixel |= 0xFF000000u;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      opaque.data(), static_cast<int>(image.width), static_cast<int>(image.height), 32,
      static_cast<int>(image.width * 4), SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return SDL_GetError();
  const bool toStandardOutput = path == "-";
  std::FILE* file = toStandardOutput ? stdout : std::fopen(path.c_str(), "wb");
  if (!file) {
    const std::string reason = std::strerror(errno);
    SDL_FreeSurface(surface);
    return reason;
  }
  errno = 0;
  const bool encoded = IMG_SavePNG_RW(surface, SDL_RWFromFP(file, SDL_FALSE), 1) == 0;
  int error = std::ferror(file) ? errno : 0;
  if ((toStandardOutput ? std::fflush(file) : std::fclose(file)) != 0 && error == 0) error = errno;
  SDL_FreeSurface(surface);
  if (error != 0) return std::strerror(error);
  if (!encoded) return SDL_GetError();
  return std::nullopt;
}

void PrintStatistics(const render_tool::FrameTimer& timer, StatsForm form, std::FILE* stream) {
  const frame_times::FrameTimeHistogram& times = timer.FrameTimes();
  const render_tool::PhaseSums& phases = timer.Phases();
  const double sum = times.Sum() > 0 ? times.Sum() : 1;
  const double rest = sum - phases.compile - phases.stream - phases.drawPresent;
  if (form == StatsForm::Json) {
    std::fprintf(stream,
                 "{\"frames\": %llu, \"seconds\": %.6f, \"framesPerSecond\": %.3f, "
                 "\"medianMs\": %.4f, \"p99Ms\": %.4f, \"share\": {\"compile\": %.4f, "
                 "\"stream\": %.4f, \"drawPresent\": %.4f, \"rest\": %.4f}}\n",
                 static_cast<unsigned long long>(times.Count()), times.Sum(),
                 times.Sum() > 0 ? static_cast<double>(times.Count()) / times.Sum() : 0.0,
                 times.Percentile(0.5) * 1e3, times.Percentile(0.99) * 1e3, phases.compile / sum,
                 phases.stream / sum, phases.drawPresent / sum, rest / sum);
    return;
  }
  std::fputs(frame_times::FrameRateLines(times).c_str(), stream);
  std::fprintf(stream,
               "share of a frame: compiling shaders %.1f %%, building the stream %.1f %%, "
               "drawing and presenting %.1f %%, the rest %.1f %%\n",
               100 * phases.compile / sum, 100 * phases.stream / sum,
               100 * phases.drawPresent / sum, 100 * rest / sum);
}

// What --strict counts as a failed run.
struct Faults : quenvail::PlatformObserver {
  Faults() { quenvail::AddObserver(this); }
  ~Faults() override { quenvail::RemoveObserver(this); }
  long vertexFailures = 0;  // frames in which vertex_shader.cg gave no program
  long pixelFailures = 0;

  // The frame checks the vertex declaration after creating both programs, while their handles
  // (null for a program that failed to compile) are still the frame's.
  void OnCall(const quenvail::CallEvent& event) override {
    if (event.call != quenvail::Call::cgD3D9ValidateVertexDeclaration) return;
    vertexFailures += my_shaderSet.my_CGprogram_vertex == nullptr;
    pixelFailures += my_shaderSet.my_CGprogram_pixel == nullptr;
  }
  bool checkFailed = false;
  std::uint64_t driverRefusals = 0;
  bool noImage = false;
  bool warnings = false;  // counted only with --warnings-as-errors

  bool Any() const {
    return vertexFailures > 0 || pixelFailures > 0 || driverRefusals > 0 || checkFailed ||
           noImage || warnings;
  }
  void Print(long frames) const {
    const auto shader = [frames](const char* name, long failures) {
      if (failures > 0)
        std::fprintf(stderr, "quenvail-render: --strict: %s did not compile in %ld of %ld frames\n",
                     name, failures, frames);
    };
    shader("vertex_shader.cg", vertexFailures);
    shader("pixel_shader.cg", pixelFailures);
    if (driverRefusals > 0)
      std::fprintf(stderr, "quenvail-render: --strict: the GL driver refused a shader %llu times\n",
                   static_cast<unsigned long long>(driverRefusals));
    if (checkFailed) std::fprintf(stderr, "quenvail-render: --strict: a check failed\n");
    if (warnings)
      std::fprintf(stderr,
                   "quenvail-render: --strict --warnings-as-errors: a shader compiled with "
                   "warnings\n");
    if (noImage) std::fprintf(stderr, "quenvail-render: --strict: image.bmp was not loaded\n");
  }
};

}  // namespace

int render_tool::Run(int argc, char** argv) {
  Options options;
  if (const std::optional<std::string> problem = render_tool::ParseOptions(argc, argv, options)) {
    tool_command_line::ShowUsageError("quenvail-render", *problem, render_tool::kUsage);
    return kUsageError;
  }
  if (options.help) {
    std::printf("%s\n%s", render_tool::kUsage, render_tool::kHelp);
    return kDone;
  }
  if (options.version) {
    std::printf("quenvail-render %s\n", QV_VERSION);
    return kDone;
  }
  if (!options.out.empty() && !options.ImageToStandardOutput())
    options.out = fs::absolute(options.out);
  // The figures keep out of the way of a PNG on standard output.
  std::FILE* figures = options.ImageToStandardOutput() ? stderr : stdout;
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
  if (!my_D3Ddevice) {
    // Nothing can be drawn, so there are no figures to give: a run without a device fails.
    std::fprintf(stderr,
                 "quenvail-render: no Direct3D device could be made, so nothing was drawn\n");
    ReleaseDevice();
    DestroyWindow(my_hWnd);
    UnregisterClassA("windows_clss", instance);
    return kFailed;
  }

  Faults faults;
  faults.noImage = my_texture == nullptr;
  {
    render_tool::FrameTimer timer;
    render_tool::ProgressLine progress(options.frames, render_tool::StandardErrorIsATerminal());
    for (long frame = 0; frame < options.frames; ++frame) {
      timer.BeginFrame();
      RenderFrame();
      timer.EndFrame();
      progress.FrameDone();
    }
    progress.Erase();
    quenvail::cg::ShowPendingListings();
    faults.warnings = options.warningsAsErrors && quenvail::cg::WarningListingsShown() > 0;
    faults.driverRefusals = quenvail::cg::DriverRefusals();
    quenvail::d3d9::Image image;
    const bool read = options.out.empty() || quenvail::d3d9::ReadBackBuffer(my_D3Ddevice, image);

    ReleaseDevice();
    cgD3D9SetDevice(nullptr);  // the runtime's hold on the device goes last
    DestroyWindow(my_hWnd);
    UnregisterClassA("windows_clss", instance);

    if (!options.out.empty()) {
      const std::optional<std::string> problem =
          read ? SavePng(image, options.out) : "the last frame could not be read back";
      if (problem) {
        std::fprintf(stderr, "quenvail-render: cannot write %s: %s\n",
                     options.ImageToStandardOutput() ? "standard output" : options.out.c_str(),
                     problem->c_str());
        return kFailed;
      }
    }
    PrintStatistics(timer, options.stats, figures);
  }
  if (!options.out.empty() && options.stats == StatsForm::Text)
    std::fprintf(figures, "last frame written to %s\n",
                 options.ImageToStandardOutput() ? "standard output" : options.out.c_str());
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
