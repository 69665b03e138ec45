// The demo's frames as a user sees them: the first picture, live edits of the shader files,
// broken files, a missing texture, and the values the vertex program receives.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

#include "call_log.h"
#include "call_recorder.h"
#include "demo_support.h"
#include "device.h"
#include "expected_transforms.h"
#include "frame.h"
#include "quenvail/cg_diagnostics.h"
#include "scene.h"
#include "shaders.h"

namespace demo_test {
namespace {

using quenvail::Call;
using quenvail::d3d9::Image;

// Counts over the sample points inside the model. The categories overlap: a black pixel also
// counts as blueOnly.
struct PixelCensus {
  int samples = 0;
  int background = 0;
  int black = 0;     // r + g + b below 24
  int blueOnly = 0;  // red and green both below 0x20
};

PixelCensus CensusAt(const Image& image, const ModelFootprint& footprint) {
  PixelCensus census;
  for (const ScreenPoint& p : footprint.inside) {
    const std::uint32_t rgb = Rgb(image.At(p.x, p.y));
    const unsigned r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    ++census.samples;
    // Each comparison adds 1 when it is true, so one pixel can raise several counters.
    census.background += rgb == kBackground;
    census.black += r + g + b < 24;
    census.blueOnly += r < 0x20 && g < 0x20;
  }
  return census;
}

// Every pixel outside the model's bounding box (with a pixel of margin) is background.
int ForeignPixelsOutside(const Image& image, const ModelFootprint& footprint) {
  int foreign = 0;
  for (unsigned y = 0; y < image.height; ++y)
    for (unsigned x = 0; x < image.width; ++x) {
      // The margin is added to x and y instead of being taken from left and top, because the
      // coordinates are unsigned and 0 - 1 would wrap around to a huge value.
      const bool inBox = x + 1 >= footprint.left && x <= footprint.right + 1 &&
                         y + 1 >= footprint.top && y <= footprint.bottom + 1;
      if (!inBox && Rgb(image.At(x, y)) != kBackground) ++foreign;
    }
  return foreign;
}

// The pixels of the image that are not background, and how many of them have the colour.
std::pair<int, int> ModelPixelsWithColour(const Image& image, std::uint32_t rgb) {
  int model = 0, matching = 0;
  for (std::uint32_t pixel : image.pixels) {
    if (Rgb(pixel) == kBackground) continue;
    ++model;
    // The channels become int before the subtraction so that a difference can be negative. Red
    // goes through Rgb first, as a plain shift of the pixel would leave the alpha bits above it.
    const int dr = int(Rgb(pixel) >> 16) - int(rgb >> 16);
    const int dg = int((pixel >> 8) & 0xFF) - int((rgb >> 8) & 0xFF);
    const int db = int(pixel & 0xFF) - int(rgb & 0xFF);
    matching += std::abs(dr) <= 1 && std::abs(dg) <= 1 && std::abs(db) <= 1;
  }
  return {model, matching};
}

// Ignores both the vertex colour and the texture, so every pixel it draws has the same colour and
// the picture tells whether this program was in use.
constexpr const char* kConstantPixelProgram =
    "float4 main(float4 color : COLOR0, float2 uv : TEXCOORD0,\n"
    "            uniform sampler2D testTexture) : COLOR\n"
    "{\n"
    "    return float4(1.0, 0.5, 0.0, 1.0);\n"
    "}\n";
constexpr std::uint32_t kConstantColour = 0xFF8000;  // 0.5 of 255 may round either way

constexpr const char* kBrokenPixelProgram =
    "float4 main(float4 color : COLOR0) : COLOR\n"
    "{\n"
    "    return color * undefinedThing;\n"
    "}\n";

class FrameTest : public DemoTest {};

TEST_F(FrameTest, FirstFrameShowsTheModelOverTheBackground) {
  const Image image = RenderAndRead();
  ASSERT_GT(image.width, 100u);
  ASSERT_GT(image.height, 100u);
  // The frame itself advances the angle by one step, from 0 to 0.08.
  EXPECT_FLOAT_EQ(my_angle, 0.08f);

  EXPECT_EQ(Rgb(image.At(0, 0)), kBackground);
  EXPECT_EQ(Rgb(image.At(image.width - 1, 0)), kBackground);
  EXPECT_EQ(Rgb(image.At(0, image.height - 1)), kBackground);
  EXPECT_EQ(Rgb(image.At(image.width - 1, image.height - 1)), kBackground);

  // FootprintAt takes the angle my_angle held before the frame, 0 here, and not the 0.08 it holds
  // now.
  const ModelFootprint placed = FootprintAt(0.0f, image.width, image.height);
  // Having more than 100 points also keeps the limits below meaningful: they use integer division,
  // and 101 / 20 still allows a few black points.
  ASSERT_GT(placed.inside.size(), 100u);
  const PixelCensus census = CensusAt(image, placed);
  EXPECT_EQ(census.background, 0) << "of " << census.samples << " points inside the model";
  EXPECT_LT(census.black, census.samples / 20);
  EXPECT_LT(census.blueOnly, census.samples / 2);
  EXPECT_EQ(ForeignPixelsOutside(image, placed), 0);
}

TEST_F(FrameTest, EditingThePixelProgramShowsOnTheNextFrame) {
  // Draws one frame with the shipped program first, so the edit reaches a demo that is already
  // running.
  RenderAndRead();
  ReplaceMedia("pixel_shader.cg", kConstantPixelProgram);
  const Image edited = RenderAndRead();
  auto [model, matching] = ModelPixelsWithColour(edited, kConstantColour);
  // Without this lower bound, a picture with no model at all would pass the next check as 0 equal
  // to 0.
  EXPECT_GT(model, 1000);
  EXPECT_EQ(matching, model);
}

TEST_F(FrameTest, BrokenPixelProgramIsListedOnceAndKeepsTheLastGoodPicture) {
  // The constant colour serves as the last good program, because its picture can't be mistaken for
  // the shipped program's.
  ReplaceMedia("pixel_shader.cg", kConstantPixelProgram);
  RenderAndRead();

  ReplaceMedia("pixel_shader.cg", kBrokenPixelProgram);
  std::string errors;
  Image broken;
  {
    StderrCapture capture;
    // Five frames give a repeated listing the chance to show up; only the last picture is kept for
    // the colour check.
    for (int frame = 0; frame < 5; ++frame) broken = RenderAndRead();
    errors = capture.Text();
  }
  EXPECT_EQ(Occurrences(errors, "pixel_shader.cg(3,20)"), 1) << errors;
  // The word may occur once in the whole output, so no second message of another kind can slip by.
  EXPECT_EQ(Occurrences(errors, "error"), 1) << errors;
  auto [model, matching] = ModelPixelsWithColour(broken, kConstantColour);
  EXPECT_GT(model, 1000);
  EXPECT_EQ(matching, model) << "the last good pixel program stays in use";

  // Fixed: the shipped program draws again from the next frame on.
  RestoreMedia();
  // Must come before the render, which advances my_angle.
  const ModelFootprint footprint = FootprintAt(my_angle, broken.width, broken.height);
  const Image fixed = RenderAndRead();
  auto [fixedModel, fixedMatching] = ModelPixelsWithColour(fixed, kConstantColour);
  EXPECT_GT(fixedModel, 1000);
  // A few pixels of the shipped picture may come close to the constant colour by chance, hence a
  // tenth and not zero.
  EXPECT_LT(fixedMatching, fixedModel / 10);
  EXPECT_EQ(CensusAt(fixed, footprint).background, 0);
}

TEST_F(FrameTest, EachDistinctBrokenTextIsListedAgain) {
  std::string errors;
  {
    StderrCapture capture;
    ReplaceMedia("pixel_shader.cg", kBrokenPixelProgram);
    RenderFrame();
    RenderFrame();
    // The added comment changes the text but leaves the error at the same line and column. The
    // same position must therefore be listed twice, once per text, although each text is rendered
    // for two frames.
    ReplaceMedia("pixel_shader.cg", std::string(kBrokenPixelProgram) + "\n// another text\n");
    RenderFrame();
    RenderFrame();
    errors = capture.Text();
  }
  EXPECT_EQ(Occurrences(errors, "pixel_shader.cg(3,20)"), 2) << errors;
}

TEST_F(FrameTest, WithNoGoodProgramEverFramesStillClearAndPresent) {
  // Both programs are broken before the first frame, so there is no earlier good one to fall back
  // on, and no shader may be set on the device.
  ReplaceMedia("vertex_shader.cg", "void main( {\n");
  ReplaceMedia("pixel_shader.cg", kBrokenPixelProgram);
  qvtest::CallLog log;
  Image image;
  {
    StderrCapture quiet;
    for (int frame = 0; frame < 3; ++frame) image = RenderAndRead();
  }
  EXPECT_EQ(log.Count(Call::Clear), 3);
  EXPECT_EQ(log.Count(Call::Present), 3);
  EXPECT_EQ(log.Count(Call::SetVertexShader), 0);
  EXPECT_EQ(log.Count(Call::SetPixelShader), 0);
  // Guards the corner below, where a width of 0 would wrap around when 1 is subtracted.
  ASSERT_GT(image.width, 0u);
  EXPECT_EQ(Rgb(image.At(0, 0)), kBackground);
  EXPECT_EQ(Rgb(image.At(image.width - 1, image.height - 1)), kBackground);
}

// The constant registers of the vertex program's four parameters, as the device holds them.
struct VertexConstants {
  // Each inner array is one register of four floats, so the first index is the register's offset
  // from the parameter's first one.
  std::array<std::array<float, 4>, 4> worldViewProj{};
  std::array<std::array<float, 4>, 4> worldViewInv{};
  std::array<float, 4> eyePosition{};
  std::array<float, 4> lightVector{};
};

// Here count is in registers, and out must have room for four floats for each. A failed ASSERT
// returns from this helper only: the caller goes on, and its values stay at the zeros they started
// with.
void ReadRegisters(IDirect3DDevice9* device, CGparameter parameter, float* out, UINT count) {
  ASSERT_NE(parameter, nullptr);
  const auto first = static_cast<UINT>(cgGetParameterResourceIndex(parameter));
  ASSERT_GE(device->GetVertexShaderConstantF(first, out, count), 0);
}

VertexConstants ReadVertexConstants(IDirect3DDevice9* device) {
  const ShaderSet& s = my_shaderSet;
  VertexConstants c;
  // Passes the first row's address for all four registers, relying on the rows lying directly one
  // after another.
  ReadRegisters(device, s.my_CGparam_worldViewProj, c.worldViewProj[0].data(), 4);
  ReadRegisters(device, s.my_CGparam_worldViewInv, c.worldViewInv[0].data(), 4);
  ReadRegisters(device, s.my_CGparam_eyePosition, c.eyePosition.data(), 1);
  ReadRegisters(device, s.my_CGparam_lightVector, c.lightVector.data(), 1);
  return c;
}

class ShaderValuesTest : public RecordedDemoTest {};

// A matrix parameter holds one row per register; the program is handed world*view*projection
// transposed, so that mul(worldViewProj, position) transforms a point, and the inverse of
// world*view as it is.
TEST_F(ShaderValuesTest, TheVertexProgramReceivesTheFrameTransformsInFramesOneAndTwo) {
  // The test's formulas give the values listed for the first frame.
  const ExpectedFrame first = ExpectedFrameNumber(1);
  // These literals guard the test's own formulas. In the last row, -12.07107 is -5 * 2.414214, 95
  // is the world z of 90 plus the eye's distance of 5, and 94.91898 is 95 * 1.0002 - 0.10002.
  const double projection[4][4] = {
      {1.810660, 0, 0, 0}, {0, 2.414214, 0, 0}, {0, 0, 1.000200, 1}, {0, 0, -0.1000200, 0}};
  const double lastRow[4] = {0, -12.07107, 94.91898, 95.0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(first.worldViewProjection[3][i], lastRow[i], 1e-4);
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(first.projection[i][j], projection[i][j], 1e-6);
  }

  // Read right after SetShaderParameters: the frame's next device call is SetFVF.
  std::vector<VertexConstants> frames;
  // The hook runs before the call is made and picks out SetFVF by the start of its text. It
  // depends on exactly one SetFVF per frame, which the size check after the frames confirms.
  recorder_.beforeCall = [&](const std::string& call) {
    if (call.starts_with("SetFVF(")) frames.push_back(ReadVertexConstants(recorder_.RealDevice()));
  };
  RenderFrame();
  RenderFrame();
  // The hook refers to the local frames vector, while recorder_ belongs to the fixture and
  // outlives it.
  recorder_.beforeCall = nullptr;
  ASSERT_EQ(frames.size(), 2u);

  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const VertexConstants& got = frames[n - 1];
    const ExpectedFrame want = ExpectedFrameNumber(n);
    const Matrix worldViewProj = Transpose(want.worldViewProjection);
    Matrix worldViewInv{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        EXPECT_PRED2(Near, got.worldViewProj[i][j], worldViewProj[i][j]) << i << "," << j;
        // Copied into doubles so that the product below adds no float rounding of its own.
        worldViewInv[i][j] = got.worldViewInv[i][j];
      }
    // The inverse: world*view times it is the identity (a transposed inverse is not, for the
    // translation).
    const Matrix identity = Multiply(want.worldView, worldViewInv);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(identity[i][j], i == j ? 1.0 : 0.0, 1e-4) << i << "," << j;
    // The eye at the origin as a point (w = 1), the light along -z as a direction (w = 0).
    EXPECT_EQ(got.eyePosition, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(got.lightVector, (std::array<float, 4>{0, 0, -1, 0}));
  }
}

// Leaves the device uncreated after SetUp, so a test can run without one or change the folder
// before starting it.
class DeviceLaterTest : public DemoTest {
 protected:
  bool InitDeviceInSetUp() const override { return false; }
};

TEST_F(DeviceLaterTest, WithoutADeviceFramesDoNothing) {
  ASSERT_EQ(my_D3Ddevice, nullptr);
  // Equal counts before and after show that the two frames left no additional Cg objects alive.
  const quenvail::cg::RuntimeObjects before = quenvail::cg::LiveRuntimeObjects();
  RenderFrame();
  RenderFrame();
  EXPECT_EQ(quenvail::cg::LiveRuntimeObjects(), before);
  EXPECT_FLOAT_EQ(my_angle, 0.0f);
}

TEST_F(DeviceLaterTest, WithoutImageBmpFramesStillClearDrawAndPresent) {
  // Has to happen before StartDevice to have the device set up without the image.
  std::filesystem::remove(workDir_ / "image.bmp");
  StartDevice();
  qvtest::CallLog log;
  Image image;
  for (int frame = 0; frame < 3; ++frame) {
    // Saved before the render, since the frame is drawn from this angle and my_angle has moved on
    // afterwards.
    const float angleBefore = my_angle;
    image = RenderAndRead();
    const ModelFootprint placed = FootprintAt(angleBefore, image.width, image.height);
    EXPECT_EQ(Rgb(image.At(0, 0)), kBackground);
    EXPECT_EQ(CensusAt(image, placed).background, 0) << "frame " << frame;
  }
  EXPECT_EQ(log.Count(Call::Clear), 3);
  // One draw call per frame: the missing texture must not make the demo skip the model.
  EXPECT_EQ(log.Count(Call::DrawPrimitive), 3);
  EXPECT_EQ(log.Count(Call::Present), 3);
}

}  // namespace
}  // namespace demo_test
