// Programs our compiler accepts and the GL driver refuses, through the Cg runtime on the demo's
// device: cgD3D9LoadProgram fails and says why, the driver's words are listed once as an internal
// error of ours, the last good picture stays, and a pair that does not link is listed once.
#include <Cg/cgD3D9.h>

#include "demo_support.h"
#include "device.h"
#include "frame.h"
#include "quenvail/cg_diagnostics.h"
#include "refusing_compiler.h"
#include "scene.h"

namespace demo_test {
namespace {

using quenvail::d3d9::Image;
using refusal_test::kRefusedMarker;
using refusal_test::kUnlinkableMarker;

constexpr const char* kRefusedListing =
    " : internal error: the GL driver refused the generated GLSL: ";
constexpr const char* kUnlinkedListing =
    "vertex_shader.cg, pixel_shader.cg : internal error: the GL driver refused to link the "
    "generated GLSL: ";

std::string WithMarker(const std::string& source, const char* marker) {
  return source + "\n// " + marker + "\n";
}

class CgRefusalTest : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    cgD3D9SetDevice(my_D3Ddevice);
    context_ = cgCreateContext();
    cgGetError();
  }
  void TearDown() override {
    cgDestroyContext(context_);
    DemoTest::TearDown();
  }
  CGcontext context_ = nullptr;
};

TEST_F(CgRefusalTest, LoadFailsWithTheDriversWordsListedOnce) {
  const std::string source =
      WithMarker("float4 main(float4 color : COLOR0) : COLOR { return color; }", kRefusedMarker);
  const std::uint64_t refusalsBefore = quenvail::cg::DriverRefusals();
  StderrCapture capture;
  for (int frame = 0; frame < 3; ++frame) {
    CGprogram program =
        cgCreateProgram(context_, CG_SOURCE, source.c_str(), CG_PROFILE_PS_3_0, "main", nullptr);
    ASSERT_NE(program, nullptr) << cgGetLastListing(context_);  // the compiler accepts it
    EXPECT_EQ(cgD3D9LoadProgram(program, CG_TRUE, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(cgGetError(), CG_PROGRAM_LOAD_ERROR);
    EXPECT_EQ(cgD3D9GetLastError(), D3DERR_INVALIDCALL);
    EXPECT_EQ(cgD3D9IsProgramLoaded(program), CG_FALSE);
    EXPECT_EQ(cgD3D9BindProgram(program), CGD3D9ERR_NOTLOADED);
    const char* listing = cgGetLastListing(context_);
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(std::string(listing).rfind(std::string("(memory)") + kRefusedListing, 0), 0u)
        << listing;
    EXPECT_NE(std::string(listing).find(kRefusedMarker), std::string::npos) << listing;
    cgDestroyProgram(program);
  }
  const std::string printed = capture.Text();
  EXPECT_EQ(Occurrences(printed, kRefusedListing), 1) << printed;
  EXPECT_EQ(Occurrences(printed, kRefusedMarker), 1) << printed;
  EXPECT_EQ(quenvail::cg::DriverRefusals() - refusalsBefore, 3u);
  EXPECT_EQ(quenvail::cg::LiveRuntimeObjects().deviceShaders, 0);
}

// The demo's frames over a pixel program the driver refuses: listed once under the file's name,
// never "compiled again" while it stays so, the last good picture on screen (the refused program
// would draw red), and the fix said once.
TEST_F(CgRefusalTest, ARefusedFileIsListedOnceAndTheLastGoodPictureStays) {
  const float angle = my_angle;  // each frame drawn from the same angle
  const Image good = RenderAndRead();
  const std::string shipped = ReadText(workDir_ / "pixel_shader.cg");
  ReplaceMedia("pixel_shader.cg",
               WithMarker("float4 main(uniform sampler2D testTexture) : COLOR {\n"
                          "  return float4(1, 0, 0, 1) + 0 * tex2D(testTexture, float2(0, 0));\n}",
                          kRefusedMarker));
  std::string printed;
  {
    StderrCapture capture;
    for (int frame = 0; frame < 4; ++frame) {
      my_angle = angle;
      const Image image = RenderAndRead();
      EXPECT_EQ(image.pixels, good.pixels) << "frame " << frame;
    }
    printed = capture.Text();
  }
  EXPECT_EQ(Occurrences(printed, std::string("pixel_shader.cg") + kRefusedListing), 1) << printed;
  EXPECT_EQ(Occurrences(printed, kRefusedMarker), 1) << printed;
  EXPECT_EQ(Occurrences(printed, "compiled again"), 0) << printed;

  ReplaceMedia("pixel_shader.cg", shipped);
  StderrCapture fixed;
  RenderAndRead();
  RenderAndRead();
  EXPECT_EQ(fixed.Text(), "pixel_shader.cg: compiled again\n");
}

TEST_F(CgRefusalTest, APairThatDoesNotLinkIsListedOnce) {
  for (const char* name : {"vertex_shader.cg", "pixel_shader.cg"})
    ReplaceMedia(name, WithMarker(ReadText(workDir_ / name), kUnlinkableMarker));
  const std::uint64_t refusalsBefore = quenvail::cg::DriverRefusals();
  StderrCapture capture;
  for (int frame = 0; frame < 3; ++frame) RenderAndRead();
  const std::string printed = capture.Text();
  EXPECT_EQ(Occurrences(printed, kUnlinkedListing), 1) << printed;
  EXPECT_EQ(Occurrences(printed, "qv_test_unlinkable"), 1) << printed;
  EXPECT_EQ(quenvail::cg::DriverRefusals() - refusalsBefore, 3u) << "one failed draw per frame";
}

}  // namespace
}  // namespace demo_test
