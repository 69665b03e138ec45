#include "render_options.h"

#include <getopt.h>

#include <cctype>
#include <charconv>
#include <string_view>

#include "command_line.h"

namespace render_tool {

const char* const kUsage =
    "usage: quenvail-render [--frames N] [--size WxH] [--dir WORKDIR] [--out FILE.png|-] [--strict]\n"
    "                       [--warnings-as-errors] [--stats=text|json]\n";

const char* const kHelp =
    "Runs the demo's set-up and frames headless (SDL's offscreen driver) and prints the frame\n"
    "rate, the median and 99th-percentile frame time and the share of a frame spent compiling\n"
    "shaders, building the vertex stream, and drawing and presenting. On a terminal a run of more\n"
    "than a second shows its progress on standard error.\n"
    "\n"
    "options (each value as --opt=value or --opt value):\n"
    "  --frames N          frames to draw (default 1)\n"
    "  --size WxH          the window's client size (default 640x480)\n"
    "  --dir WORKDIR       the working directory, where vertex_shader.cg, pixel_shader.cg and\n"
    "                      image.bmp are read (default: the current one)\n"
    "  --out FILE.png      writes the last frame as a PNG (nothing is written without it); '-'\n"
    "                      writes it to standard output, and the figures to standard error\n"
    "  --strict            ends with exit status 1 after the frames when a shader did not compile,\n"
    "                      the GL driver refused one, a check failed or image.bmp could not be\n"
    "                      loaded\n"
    "  --warnings-as-errors\n"
    "                      with --strict: a shader that compiled with warnings fails the run too\n"
    "  --stats=text|json   the figures as lines of text (default) or as one JSON object;\n"
    "                      --json is --stats=json\n"
    "  -h, --help          prints this help\n"
    "  --version           prints the version\n"
    "\n"
    "exit status: 0 done, 1 no device, --out not written or --strict found a fault, 2 usage\n"
    "error or WORKDIR cannot be entered, 5 no window\n";

namespace {

constexpr int kMaxSide = 8192;

enum LongOnly : int {
  kFrames = 256,
  kSize,
  kDir,
  kOut,
  kStrict,
  kWarningsAsErrors,
  kStats,
  kJson,
  kVersion
};

const option kLongOptions[] = {
    {"frames", required_argument, nullptr, kFrames},
    {"size", required_argument, nullptr, kSize},
    {"dir", required_argument, nullptr, kDir},
    {"out", required_argument, nullptr, kOut},
    {"strict", no_argument, nullptr, kStrict},
    {"warnings-as-errors", no_argument, nullptr, kWarningsAsErrors},
    {"stats", required_argument, nullptr, kStats},
    {"json", no_argument, nullptr, kJson},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The whole text as a number from 1 to the limit.
std::optional<long> PositiveInteger(std::string_view text, long limit) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > limit)
    return std::nullopt;
  return value;
}

std::optional<std::string> Apply(int option, const std::string& value, Options& options) {
  switch (option) {
    case kFrames: {
      const std::optional<long> frames = PositiveInteger(value, 1'000'000'000L);
      if (!frames) return "--frames: expected a positive integer, got '" + value + "'";
      options.frames = *frames;
      break;
    }
    case kSize: {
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
      break;
    }
    case kDir: options.dir = value; break;
    case kOut: {
      options.out = value;
      std::string extension = options.out.extension().string();
      for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (value != "-" && extension != ".png")
        return "--out: writes PNG only; expected a file name ending in .png, or -, got '" + value +
               "'";
      break;
    }
    case kStrict: options.strict = true; break;
    case kWarningsAsErrors: options.warningsAsErrors = true; break;
    case kStats:
      if (value != "text" && value != "json")
        return "--stats: expected text or json, got '" + value + "'";
      options.stats = value == "json" ? StatsForm::Json : StatsForm::Text;
      break;
    case kJson: options.stats = StatsForm::Json; break;
    case 'h': options.help = true; break;
    case kVersion: options.version = true; break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ParseOptions(int argc, char** argv, Options& options) {
  opterr = 0;
  optind = 0;  // 0 also resets getopt's own state
  int option = 0;
  // ':' first: a missing value is told apart from an unknown option.
  while ((option = getopt_long(argc, argv, ":h", kLongOptions, nullptr)) != -1) {
    const std::string written = argv[optind - 1];
    if (option == ':') return written + ": needs a value";
    if (option == '?') return tool_command_line::UnknownOption(written);
    if (auto problem = Apply(option, optarg ? optarg : "", options)) return problem;
  }
  if (optind < argc) return "unexpected argument '" + std::string(argv[optind]) + "'";
  if (options.warningsAsErrors && !options.strict) return "--warnings-as-errors: needs --strict";
  return std::nullopt;
}

}  // namespace render_tool
