// The demo's frames as quenvail-render writes them, against the raw-OpenGL reference loop's
// (its command line is tested with the other tools').
#include <filesystem>

#include "child_process.h"
#include "demo_support.h"
#include "png_file.h"

namespace demo_test {
namespace {

namespace fs = std::filesystem;

qvtest::ProcessRun RunRender(const std::vector<std::string>& arguments) {
  return qvtest::RunProcess(QV_RENDER, {arguments});
}

// The demo's frame and the reference loop's of the same frame differ at most in a few pixels
// along edges, and both show the model.
void ExpectSamePicture(const fs::path& demoPng, const fs::path& referencePng) {
  const qvtest::PngPixels demo = qvtest::ReadPng(demoPng);
  const qvtest::PngPixels reference = qvtest::ReadPng(referencePng);
  ASSERT_FALSE(demo.pixels.empty());
  ASSERT_EQ(demo.width, reference.width);
  ASSERT_EQ(demo.height, reference.height);
  std::size_t differing = 0, model = 0;
  for (std::size_t i = 0; i < demo.pixels.size(); ++i) {
    differing += Rgb(demo.pixels[i]) != Rgb(reference.pixels[i]);
    model += Rgb(demo.pixels[i]) != kBackground;
  }
  EXPECT_GT(model, 20000u);
  EXPECT_LT(differing, demo.pixels.size() / 1000) << differing << " pixels differ";
}

class RenderToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch_ / "media");
    for (const char* name : {"vertex_shader.cg", "pixel_shader.cg", "image.bmp"})
      fs::copy_file(SourceDir() / "media" / name, scratch_ / "media" / name);
  }

  qvtest::TempFolder folder_{"quenvail-render-test"};
  const fs::path scratch_ = folder_.path();
};

// The reference loop draws the demo's picture: the same frame differs at most in a few pixels
// along edges.
TEST_F(RenderToolTest, ReferenceLoopDrawsTheSamePicture) {
  const std::string media = (scratch_ / "media").string();
  const qvtest::ProcessRun demo =
      RunRender({"--frames", "5", "--dir", media, "--out", (scratch_ / "demo.png").string()});
  ASSERT_EQ(demo.status, 0) << demo.err;
  const qvtest::ProcessRun reference = qvtest::RunProcess(
      QV_REFERENCE,
      {{"--frames", "5", "--dir", media, "--out", (scratch_ / "reference.png").string()}});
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
    const qvtest::ProcessRun compiled =
        qvtest::RunProcess(QV_SHADERC, {{"-reflect", "-profile", profile, cg}});
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    WriteText(pair / (std::string(name) + ".glsl"), compiled.out);
  }
  const qvtest::ProcessRun demo = RunRender(
      {"--frames", "5", "--dir", pair.string(), "--out", (scratch_ / "demo.png").string()});
  ASSERT_EQ(demo.status, 0) << demo.err;
  EXPECT_EQ(demo.err, "");
  const qvtest::ProcessRun reference = qvtest::RunProcess(
      QV_REFERENCE,
      {{"--frames", "5", "--dir", pair.string(), "--vertex-glsl", (pair / "vertex.glsl").string(),
        "--pixel-glsl", (pair / "pixel.glsl").string(), "--out",
        (scratch_ / "reference.png").string()}});
  ASSERT_EQ(reference.status, 0) << reference.err;
  EXPECT_EQ(reference.err, "");
  ExpectSamePicture(scratch_ / "demo.png", scratch_ / "reference.png");
}

}  // namespace
}  // namespace demo_test
