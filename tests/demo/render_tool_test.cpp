// quenvail-render as a user runs it: statistics on standard output, the program's own messages
// passed on on standard error, the last frame as a PNG.
#include <SDL_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "demo_support.h"

namespace demo_test {
namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

RunResult RunProgram(const char* program, const std::string& arguments, const fs::path& scratch) {
  const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
  const std::string command = std::string("'") + program + "' " + arguments + " >'" +
                              out.string() + "' 2>'" + err.string() + "'";
  RunResult result;
  const int status = std::system(command.c_str());
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadText(out);
  result.err = ReadText(err);
  return result;
}

RunResult RunRender(const std::string& arguments, const fs::path& scratch) {
  return RunProgram(QV_RENDER, arguments, scratch);
}

// The pixels of a PNG as 0xRRGGBB; empty when it cannot be read.
std::vector<std::uint32_t> ReadPng(const fs::path& path, int& width, int& height) {
  std::vector<std::uint32_t> pixels;
  SDL_Surface* loaded = IMG_Load(path.string().c_str());
  if (!loaded) return pixels;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  width = argb->w;
  height = argb->h;
  for (int y = 0; y < argb->h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch);
    for (int x = 0; x < argb->w; ++x) pixels.push_back(row[x] & 0xFFFFFF);
  }
  SDL_FreeSurface(argb);
  return pixels;
}

// The demo's frame and the reference loop's of the same frame differ at most in a few pixels
// along edges, and both show the model.
void ExpectSamePicture(const fs::path& demoPng, const fs::path& referencePng) {
  int demoWidth = 0, demoHeight = 0, width = 0, height = 0;
  const std::vector<std::uint32_t> demoPixels = ReadPng(demoPng, demoWidth, demoHeight);
  const std::vector<std::uint32_t> referencePixels = ReadPng(referencePng, width, height);
  ASSERT_FALSE(demoPixels.empty());
  ASSERT_EQ(demoWidth, width);
  ASSERT_EQ(demoHeight, height);
  std::size_t differing = 0, model = 0;
  for (std::size_t i = 0; i < demoPixels.size(); ++i) {
    differing += demoPixels[i] != referencePixels[i];
    model += demoPixels[i] != kBackground;
  }
  EXPECT_GT(model, 20000u);
  EXPECT_LT(differing, demoPixels.size() / 1000) << differing << " pixels differ";
}

class RenderToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = fs::temp_directory_path() / ("quenvail-render-test-" + std::to_string(getpid()));
    fs::remove_all(scratch_);
    fs::create_directories(scratch_ / "media");
    for (const char* name : {"vertex_shader.cg", "pixel_shader.cg", "image.bmp"})
      fs::copy_file(SourceDir() / "media" / name, scratch_ / "media" / name);
  }
  void TearDown() override { fs::remove_all(scratch_); }

  fs::path scratch_;
};

TEST_F(RenderToolTest, PrintsItsFiguresAndWritesTheLastFrame) {
  const fs::path png = scratch_ / "frame.png";
  const RunResult run =
      RunRender("--frames 3 --dir '" + (scratch_ / "media").string() + "' --out '" +
                    png.string() + "'",
                scratch_);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("3 frames in"), std::string::npos) << run.out;
  for (const char* figure : {"frames per second", "median", "99th percentile",
                             "compiling shaders", "building the stream", "drawing and presenting"})
    EXPECT_NE(run.out.find(figure), std::string::npos) << figure << " in " << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadText(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(RenderToolTest, PassesOnWhatTheProgramWritesToStandardError) {
  WriteText(scratch_ / "media" / "pixel_shader.cg", "float4 main() : COLOR { return nothing; }\n");
  const RunResult run = RunRender(
      "--frames 4 --dir '" + (scratch_ / "media").string() + "' --out '" +
          (scratch_ / "frame.png").string() + "'",
      scratch_);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Occurrences(run.err, "pixel_shader.cg(1,32) : error: undefined variable 'nothing'"), 1) << run.err;
}

// The reference loop draws the demo's picture: the same frame differs at most in a few pixels
// along edges.
TEST_F(RenderToolTest, ReferenceLoopDrawsTheSamePicture) {
  const std::string media = (scratch_ / "media").string();
  const RunResult demo =
      RunRender("--frames 5 --dir '" + media + "' --out '" + (scratch_ / "demo.png").string() + "'",
                scratch_);
  ASSERT_EQ(demo.status, 0) << demo.err;
  const std::string referenceArguments =
      "--frames 5 --dir '" + media + "' --out '" + (scratch_ / "reference.png").string() + "'";
  const RunResult reference = RunProgram(QV_REFERENCE, referenceArguments, scratch_);
  ASSERT_EQ(reference.status, 0) << reference.err;
  EXPECT_NE(reference.out.find("5 frames in"), std::string::npos) << reference.out;
  ExpectSamePicture(scratch_ / "demo.png", scratch_ / "reference.png");
}

// The benchmark's real-world pair: the demo compiles the Cg files, the reference loop links the
// GLSL files quenvail-shaderc printed for them and sets the uniforms by their parameter tables.
TEST_F(RenderToolTest, ReferenceLoopDrawsTheRealWorldPairFromShadercOutput) {
  const fs::path pair = scratch_ / "realworld";
  fs::create_directories(pair);
  for (const char* name : {"vertex_shader.cg", "pixel_shader.cg"})
    fs::copy_file(SourceDir() / "bench" / "realworld" / name, pair / name);
  fs::copy_file(scratch_ / "media" / "image.bmp", pair / "image.bmp");
  const std::pair<const char*, const char*> stages[] = {{"vs_3_0", "vertex"}, {"ps_3_0", "pixel"}};
  for (const auto& [profile, name] : stages) {
    const std::string cg = (pair / name).string() + "_shader.cg";
    const RunResult compiled =
        RunProgram(QV_SHADERC, std::string("-reflect -profile ") + profile + " '" + cg + "'", scratch_);
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    WriteText(pair / (std::string(name) + ".glsl"), compiled.out);
  }
  const RunResult demo = RunRender(
      "--frames 5 --dir '" + pair.string() + "' --out '" + (scratch_ / "demo.png").string() + "'",
      scratch_);
  ASSERT_EQ(demo.status, 0) << demo.err;
  EXPECT_EQ(demo.err, "");
  const RunResult reference = RunProgram(
      QV_REFERENCE,
      "--frames 5 --dir '" + pair.string() + "' --vertex-glsl '" + (pair / "vertex.glsl").string() +
          "' --pixel-glsl '" + (pair / "pixel.glsl").string() + "' --out '" +
          (scratch_ / "reference.png").string() + "'",
      scratch_);
  ASSERT_EQ(reference.status, 0) << reference.err;
  EXPECT_EQ(reference.err, "");
  ExpectSamePicture(scratch_ / "demo.png", scratch_ / "reference.png");
}

TEST_F(RenderToolTest, RefusesUnknownArguments) {
  const RunResult run = RunRender("--colour blue", scratch_);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("usage: quenvail-render"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace demo_test
