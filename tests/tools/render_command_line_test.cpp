// quenvail-render from the command line: rejected arguments and why, help and version, the
// size and the PNG, a failed write, and --strict on good and broken files.
#include "png_file.h"
#include "tool_run.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsageLine =
    "usage: quenvail-render \\[--frames N\\] \\[--size WxH\\] \\[--dir WORKDIR\\] \\[--out FILE\\.png\\|-\\] \\[--strict\\]\n"
    " +\\[--warnings-as-errors\\] \\[--stats=text\\|json\\]";

struct ArgumentCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string out;  // patterns
  std::string err;
};

// One case a line, its fields packed.
// clang-format off
const ArgumentCase kArgumentCases[] = {
    {"Help", {"--help"}, 0, std::string("^") + kUsageLine + "\n[\\s\\S]*--strict[\\s\\S]*exit status", "^$"},
    {"ShortHelp", {"-h"}, 0, "--size WxH +the window's client size \\(default 640x480\\)", "^$"},
    {"Version", {"--version"}, 0, std::string("^quenvail-render ") + QV_VERSION + "\n$", "^$"},
    {"UnknownOption", {"--colour", "blue"}, 2, "^$", std::string("^quenvail-render: unknown option '--colour'\n") + kUsageLine},
    {"FramesNotANumber", {"--frames", "abc"}, 2, "^$", "^quenvail-render: --frames: expected a positive integer, got 'abc'\n"},
    {"FramesZero", {"--frames", "0"}, 2, "^$", "--frames: expected a positive integer, got '0'"},
    {"FramesNegative", {"--frames", "-3"}, 2, "^$", "--frames: expected a positive integer, got '-3'"},
    {"FramesTrailing", {"--frames", "12x"}, 2, "^$", "--frames: expected a positive integer, got '12x'"},
    {"FramesOverflow", {"--frames", "99999999999999999999"}, 2, "^$", "got '99999999999999999999'"},
    {"FramesWithoutValue", {"--frames"}, 2, "^$", "^quenvail-render: --frames: needs a value\n"},
    {"SizeOneNumber", {"--size", "640"}, 2, "^$", "--size: expected WxH, two integers from 1 to 8192, got '640'"},
    {"SizeZeroWidth", {"--size", "0x480"}, 2, "^$", "--size: expected WxH.*got '0x480'"},
    {"SizeNoHeight", {"--size", "640x"}, 2, "^$", "got '640x'"},
    {"SizeTooLarge", {"--size", "100000x10"}, 2, "^$", "got '100000x10'"},
    {"SizeSigned", {"--size", "+640x480"}, 2, "^$", "got '\\+640x480'"},
    {"OutJpeg", {"--out", "frame.jpg"}, 2, "^$",
     "^quenvail-render: --out: writes PNG only; expected a file name ending in \\.png, or -, got 'frame\\.jpg'\n"},
    {"OutPngInAnyCase", {"--out", "/no/such/folder/frame.Png"}, 1, "^$", "\nquenvail-render: cannot write /no/such/folder/frame\\.Png: "},
    {"OutNoExtension", {"--out", "frame"}, 2, "^$", "--out: writes PNG only.*got 'frame'"},
    {"WarningsAsErrorsAlone", {"--warnings-as-errors"}, 2, "^$", "^quenvail-render: --warnings-as-errors: needs --strict\n"},
    {"DirAbsent", {"--dir", "/no/such/folder"}, 2, "^$", "^quenvail-render: cannot enter /no/such/folder: No such file or directory\n$"},
    // Values after '=' as well.
    {"FramesJoinedNotANumber", {"--frames=abc"}, 2, "^$", "^quenvail-render: --frames: expected a positive integer, got 'abc'\n"},
    {"SizeJoined", {"--size=0x1"}, 2, "^$", "--size: expected WxH.*got '0x1'"},
    {"DirJoinedAbsent", {"--dir=/no/such/folder"}, 2, "^$", "^quenvail-render: cannot enter /no/such/folder: "},
    {"UnknownJoined", {"--colour=blue"}, 2, "^$", "^quenvail-render: unknown option '--colour'\n"},
    {"StatsUnknown", {"--stats=xml"}, 2, "^$", "^quenvail-render: --stats: expected text or json, got 'xml'\n"},
    {"StatsWithoutValue", {"--stats"}, 2, "^$", "^quenvail-render: --stats: needs a value\n"},
    {"NoValueWanted", {"--strict=yes"}, 2, "^$", "^quenvail-render: unknown option '--strict'\n"},
    {"UnexpectedArgument", {"frame.png"}, 2, "^$", "^quenvail-render: unexpected argument 'frame\\.png'\n"},
};
// clang-format on

void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class RenderArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(RenderArguments, Run) {
  const ArgumentCase& c = GetParam();
  const ToolRun run = RunTool(QV_RENDER, {c.arguments});
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_TRUE(Matches(run.out, c.out)) << "standard output:\n" << run.out;
  EXPECT_TRUE(Matches(run.err, c.err)) << "standard error:\n" << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderArguments, ::testing::ValuesIn(kArgumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A scratch folder holding the shipped media, to render from.
class RenderRun : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    for (const char* name : {"vertex_shader.cg", "pixel_shader.cg", "image.bmp"})
      fs::copy_file(SourceDir() / "media" / name, scratch_ / name);
  }
  ToolRun Render(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--dir", scratch_.string()});
    return RunTool(QV_RENDER, {arguments});
  }
  void Replace(const char* file, const std::string& from, const std::string& to) {
    if (from.empty()) return WriteText(scratch_ / file, to);
    std::string text = ReadText(scratch_ / file);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    WriteText(scratch_ / file, text.replace(at, from.size(), to));
  }
};

TEST_F(RenderRun, SizeSetsTheFramesSize) {
  const fs::path png = scratch_ / "small.png";
  const ToolRun run = Render({"--size", "320x200", "--out", png.string(), "--frames", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  const qvtest::PngPixels image = qvtest::ReadPng(png);
  ASSERT_FALSE(image.pixels.empty()) << "cannot read " << png;
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(image.height, 200);
  EXPECT_TRUE(
      Matches(run.out,
              "^2 frames in [0-9.]+ s: [0-9.]+ frames per second\n"
              "frame time: median [0-9.]+ ms, 99th percentile [0-9.]+ ms\n"
              "share of a frame: compiling shaders [0-9.]+ %, building the stream [0-9.]+ %"))
      << run.out;
}

TEST_F(RenderRun, PrintsItsFiguresAndWritesTheLastFrame) {
  const fs::path png = scratch_ / "frame.png";
  const ToolRun run = Render({"--frames", "3", "--out", png.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("3 frames in"), std::string::npos) << run.out;
  for (const char* figure : {"frames per second", "median", "99th percentile", "compiling shaders",
                             "building the stream", "drawing and presenting"})
    EXPECT_NE(run.out.find(figure), std::string::npos) << figure << " in " << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadText(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(RenderRun, OneFrameIsOneFrame) {
  const ToolRun run = Render({"--frames=1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Matches(run.out, "^1 frame in [0-9.]+ s: ")) << run.out;
}

// The figures as one JSON object, with --stats=json or --json.
TEST_F(RenderRun, StatsAsJson) {
  for (const char* flag : {"--stats=json", "--json"}) {
    const ToolRun run = Render({"--frames", "2", flag});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(
        Matches(run.out,
                "^\\{\"frames\": 2, \"seconds\": [0-9.]+, \"framesPerSecond\": [0-9.]+, "
                "\"medianMs\": [0-9.]+, \"p99Ms\": [0-9.]+, \"share\": \\{\"compile\": 0\\.[0-9]+, "
                "\"stream\": [0-9.]+, \"drawPresent\": [0-9.]+, \"rest\": -?[0-9.]+\\}\\}\n$"))
        << flag << ": " << run.out;
  }
}

// --out - writes the PNG to standard output; the figures go to standard error then.
TEST_F(RenderRun, OutDashWritesThePngToStandardOutput) {
  const ToolRun run = Render({"--out", "-", "--size=32x16"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_GT(run.out.size(), 8u);
  EXPECT_EQ(run.out.substr(0, 8), "\x89PNG\r\n\x1a\n");
  WriteText(scratch_ / "out.png", run.out);
  const qvtest::PngPixels image = qvtest::ReadPng(scratch_ / "out.png");
  ASSERT_FALSE(image.pixels.empty());
  EXPECT_EQ(image.width, 32);
  EXPECT_EQ(image.height, 16);
  EXPECT_TRUE(Matches(run.err, "^1 frame in [\\s\\S]*last frame written to standard output\n$"))
      << run.err;
}

// A failed write names the system's reason.
TEST_F(RenderRun, FailedWriteNamesTheReason) {
  fs::create_symlink("/dev/full", scratch_ / "full.png");
  const ToolRun run = Render({"--out", (scratch_ / "full.png").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Matches(run.err, "cannot write " + RegexEscape((scratch_ / "full.png").string()) +
                                   ": No space left on device\n$"))
      << run.err;
  const ToolRun absent = Render({"--out", (scratch_ / "no" / "frame.png").string()});
  EXPECT_TRUE(Matches(absent.err, ": No such file or directory\n$")) << absent.err;
}

// QUENVAIL_DIAGNOSTICS=gcc lists in the form problem matchers read; an unknown value says so once.
TEST_F(RenderRun, DiagnosticsFormFromTheEnvironment) {
  Replace("pixel_shader.cg", "", "float4 main() : COLOR { return nothing; }\n");
  const auto render = [&](const char* value) {
    return RunTool(QV_RENDER, {{"--dir", scratch_.string(), "--frames", "2"},
                               "",
                               {},
                               {std::string("QUENVAIL_DIAGNOSTICS=") + value}});
  };
  EXPECT_EQ(render("gcc").err, "pixel_shader.cg:1:32: error: undefined variable 'nothing'\n");
  EXPECT_EQ(render("cg").err, "pixel_shader.cg(1,32) : error: undefined variable 'nothing'\n");
  EXPECT_EQ(render("msvc").err,
            "QUENVAIL_DIAGNOSTICS: expected cg or gcc, got 'msvc'; listing in the cg form\n"
            "pixel_shader.cg(1,32) : error: undefined variable 'nothing'\n");
}

// A driver without OpenGL 3.3: CreateDevice's failure says why, on a line of its own.
TEST_F(RenderRun, CreateDeviceSaysWhyTheDriverHasNoDevice) {
  const ToolRun run = RunTool(
      QV_RENDER,
      {{"--dir", scratch_.string(), "--frames", "2"}, "", {}, {"MESA_GL_VERSION_OVERRIDE=3.0"}});
  EXPECT_TRUE(Matches(run.err,
                      "^CreateDevice: SDL_GL_CreateContext: [^\n]+\n"
                      "quenvail-render: no Direct3D device could be made, so nothing was drawn\n$"))
      << run.err;
  // Without a device there is nothing to time: no figures, and the run fails.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
}

TEST_F(RenderRun, WithoutOutNothingIsWritten) {
  const ToolRun run = Render({"--frames", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(Matches(run.out, "written")) << run.out;
  for (const auto& entry : fs::directory_iterator(scratch_))
    EXPECT_NE(entry.path().extension(), ".png") << entry.path();
}

TEST_F(RenderRun, FailedWriteExitsBeforeTheFigures) {
  const ToolRun run = Render({"--frames", "2", "--out", (scratch_ / "no" / "frame.png").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(Matches(run.err, "^quenvail-render: cannot write " +
                                   RegexEscape((scratch_ / "no" / "frame.png").string()) + ": "))
      << run.err;
}

// --strict on files the program draws from: what is wrong, and whether the run fails for it.
struct StrictCase {
  const char* name;
  const char* file;      // the media file changed ("" for none); "image.bmp" is removed
  std::string from, to;  // the text replaced and its replacement; from "": the whole file
  bool strict;
  int status;
  std::string err;  // pattern; "^$": nothing
  bool warningsAsErrors = false;
};

constexpr const char* kEnvironment = "float3 environment = tex2D(testTexture, uv).rgb;";
const std::string kUnused = std::string(kEnvironment) + "\n    float2 unused = environment;";
constexpr const char* kUnusedWarning =
    "pixel_shader\\.cg\\(9,21\\) : warning: implicit truncation of 'float3' to 'float2'\n";

const StrictCase kStrictCases[] = {
    {"GoodFiles", "", "", "", true, 0, "^$"},
    {"BrokenPixelShader", "pixel_shader.cg", "", "float4 main() : COLOR { return nothing; }\n",
     true, 1,
     "^pixel_shader\\.cg\\(1,32\\) : error: undefined variable 'nothing'\n"
     "quenvail-render: --strict: pixel_shader\\.cg did not compile in 3 of 3 frames\n$"},
    {"BrokenPixelShaderNotStrict", "pixel_shader.cg", "",
     "float4 main() : COLOR { return nothing; }\n", false, 0,
     "^pixel_shader\\.cg\\(1,32\\) : error: undefined variable 'nothing'\n$"},
    {"FailedCheck", "vertex_shader.cg", "uniform float4 lightVector", "uniform float3 lightVector",
     true, 1,
     "^Assertion failed: cgD3D9TypeToSize\\(cgGetParameterType\\(my_CGparam_lightVector\\)\\) == 4, file main, line [0-9]+\n"
     "quenvail-render: --strict: a check failed\n$"},
    {"FailedCheckNotStrict", "vertex_shader.cg", "uniform float4 lightVector",
     "uniform float3 lightVector", false, 0,
     "^Assertion failed: cgD3D9TypeToSize\\(cgGetParameterType\\(my_CGparam_lightVector\\)\\) == 4, file main, line [0-9]+\n$"},
    {"MissingImage", "image.bmp", "", "", true, 1,
     "quenvail-render: --strict: image\\.bmp was not loaded\n$"},
    {"MissingImageNotStrict", "image.bmp", "", "", false, 0, "^((?!--strict)[\\s\\S])*$"},
    // Warnings are listed once, as errors are, and fail the run only when asked.
    {"Warning", "pixel_shader.cg", kEnvironment, kUnused, true, 0,
     std::string("^") + kUnusedWarning + "$"},
    {"WarningAsError", "pixel_shader.cg", kEnvironment, kUnused, true, 1,
     std::string("^") + kUnusedWarning +
         "quenvail-render: --strict --warnings-as-errors: a shader compiled with warnings\n$",
     true},
    {"NoWarningAsError", "", "", "", true, 0, "^$", true},
};

void PrintTo(const StrictCase& c, std::ostream* os) { *os << c.name; }

class RenderStrict : public RenderRun, public ::testing::WithParamInterface<StrictCase> {};

TEST_P(RenderStrict, Run) {
  const StrictCase& c = GetParam();
  if (std::string(c.file) == "image.bmp") {
    fs::remove(scratch_ / c.file);
  } else if (*c.file) {
    Replace(c.file, c.from, c.to);
  }
  std::vector<std::string> arguments{"--frames", "3", "--out", (scratch_ / "frame.png").string()};
  if (c.strict) arguments.push_back("--strict");
  if (c.warningsAsErrors) arguments.push_back("--warnings-as-errors");
  const ToolRun run = Render(arguments);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_TRUE(Matches(run.err, c.err)) << "standard error:\n" << run.err;
  // The frames ran and their figures and picture are there, failed or not.
  EXPECT_TRUE(Matches(run.out, "^3 frames in [\\s\\S]*last frame written to ")) << run.out;
  EXPECT_EQ(ReadText(scratch_ / "frame.png").substr(0, 4), "\x89PNG");
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderStrict, ::testing::ValuesIn(kStrictCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tools_test
