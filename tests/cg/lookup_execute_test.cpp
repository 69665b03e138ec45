// Every texture lookup form of the library, run through the real driver on small mipmapped
// textures whose texels all differ (per level too), against the texels worked out by hand. Each
// case paints the target green when all of its lookups find their texels, red otherwise.
//
// The texel (x, y, z) of level L (z: a 3D slice or a cube face) holds, as bytes,
// (60x + 10, 60y + 10, 40z + 10, 255 - 80L). The 2D texture is 4x4 with levels 4, 2, 1 and is
// also the RECT texture; the 1D texture is 4 wide with levels 4, 2, 1; the 3D texture is 2x2x2
// with levels 2, 1; the cube's faces are 2x2 with levels 2, 1. Direct3D 9 has no 1D textures: the
// 1D one is a 2D texture of height 1, as a program on the real platform is fed. All are made and
// filled through the device.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "cg_support.h"

namespace {

using cgtest::Profile;

// Green sits in bits 8 to 15, the middle byte, so the constant is the same whether red or blue is
// lowest. Comparisons mask with 0xFFFFFF first, which leaves the target's alpha out of the
// verdict.
constexpr std::uint32_t kGreen = 0x00FF00;

// CPU twin of texel() in kHelpers: this fills the textures and the shader recomputes the same
// formula, so the two must change together. Level 0, texel (1, 2, 0) gives {70, 130, 10, 255}, in
// the order red, green, blue, alpha.
std::array<std::uint8_t, 4> TexelBytes(int level, int x, int y, int z) {
  // The casts lose nothing at the sizes used here: x and y reach 3 (190), z reaches cube face 5
  // (210), and level 2 still leaves alpha at 95. From x = 5 or level 4 on, the values would wrap
  // and texels could collide.
  return {static_cast<std::uint8_t>(60 * x + 10), static_cast<std::uint8_t>(60 * y + 10),
          static_cast<std::uint8_t>(40 * z + 10), static_cast<std::uint8_t>(255 - 80 * level)};
}

// The tolerance of 0.002 is about half a byte step (1/255 is roughly 0.0039), so it absorbs float
// rounding but rejects a value one byte off. Neighbouring texels differ by 60/255, about 0.24, so
// a wrong texel cannot pass. The centre helpers keep point sampling away from texel edges: c1(2)
// is 2.5 / 4 = 0.625. same() compares integers exactly, for the size queries.
constexpr const char* kHelpers = R"(
float4 texel(float level, float x, float y, float z) {
  return float4(60 * x + 10, 60 * y + 10, 40 * z + 10, 255 - 80 * level) / 255;
}
float4 texel(float level, float x, float y) { return texel(level, x, y, 0); }
float4 texel(float level, float x) { return texel(level, x, 0, 0); }
bool near(float4 a, float4 b) { return all(abs(a - b) < 0.002); }
bool same(int3 a, int3 b) { return all(a == b); }
// Level-0 texel centres of the 1D (4), 2D (4x4) and 3D (2x2x2) textures; RECT takes texels.
float c1(float x) { return (x + 0.5) / 4; }
float2 c2(float x, float y) { return (float2(x, y) + 0.5) / 4; }
float3 c3(float x, float y, float z) { return (float3(x, y, z) + 0.5) / 2; }
float2 r2(float x, float y) { return float2(x, y) + 0.5; }
)";

// Pixel samplers: s0 2D, s1 1D, s2 3D, s3 cube, s4 RECT (the 2D texture again).
constexpr const char* kPixelSamplers = R"(
uniform sampler2D t2 : register(s0);
uniform sampler1D t1 : register(s1);
uniform sampler3D t3 : register(s2);
uniform samplerCUBE tc : register(s3);
uniform samplerRECT tr : register(s4);
)";

// Vertex samplers: s0 2D, s1 1D, s2 3D, s3 RECT; the cube case has s0 alone.
constexpr const char* kVertexSamplers = R"(
uniform sampler2D t2 : register(s0);
uniform sampler1D t1 : register(s1);
uniform sampler3D t3 : register(s2);
uniform samplerRECT tr : register(s3);
)";
// Direct3D 9 has four vertex samplers and kVertexSamplers takes them all, so the cube needs a
// program of its own that reuses s0.
constexpr const char* kVertexCube = "uniform samplerCUBE tc : register(s0);\n";

// The pixel entry hands the case the pixel's position: the centre pixel is (2, 2), and a
// coordinate `uv + (vpos - 2) * step` moves by `step` per pixel, for the forms whose level
// comes from the screen-space derivatives.
constexpr const char* kPixelMain = R"(
float4 main(float2 vpos : VPOS) : COLOR {
  return test(vpos) ? float4(0, 1, 0, 1) : float4(1, 0, 0, 1);
}
)";
// test() takes no input here, so the vertices all reach the same verdict and interpolating the
// colour leaves it pure green or pure red. The position goes through untouched.
constexpr const char* kVertexMain = R"(
void main(float4 p : POSITION, out float4 o : POSITION, out float4 colour : COLOR0) {
  o = p;
  colour = test() ? float4(0, 1, 0, 1) : float4(1, 0, 0, 1);
}
)";
// Partner of the vertex cases: it hands on the verdict the vertex program wrote to COLOR0, so the
// drawn pixel shows what the vertex stage read.
constexpr const char* kColourPixel = "float4 main(float4 c : COLOR0) : COLOR { return c; }";
// Partner of the pixel cases. It needs to output nothing but the position, as kPixelMain takes its
// only input from VPOS.
constexpr const char* kScreenVertex = "float4 main(float4 p : POSITION) : POSITION { return p; }";

// Tells which program the case's lookups run in, and with it which sampler declarations are put in
// front of the source and which stages get textures. The test's switch must handle each value, or
// its programs stay uncompiled.
enum class Stage { Pixel, Vertex, VertexCube };

// One table row. It holds plain pointers to string literals, so copies that the test framework
// makes stay valid.
struct Case {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters and digits only.
  const char* name;
  Stage stage;
  const char* source;  // bool test(float2 vpos) for pixel cases, bool test() for vertex ones
};

// How the expected texels follow: a derivative of 0.5 across 4 texels spans 2 texels, and log2(2)
// selects level 1. There c2(1, 2) = (0.375, 0.625) scales by 2 to (0.75, 1.25), which is texel (0,
// 1). Offsets count texels of the selected level, so int2(1, 0) moves that to (1, 1). In the bias
// forms the ramp advances one level-0 texel per pixel, giving level 0, and a bias of 1 then gives
// level 1. Lookups are joined with &&, so a red pixel names the case but not the form that failed.
const Case kCases[] = {
    {"Plain2D", Stage::Pixel, R"(
bool test(float2 vpos) {
  return near(tex2D(t2, c2(1, 2)), texel(0, 1, 2)) &&
         near(tex2D(t2, float3(c2(3, 0), 0.7)), texel(0, 3, 0)) &&
         near(tex2D(t2, c2(1, 2), int2(1, -1)), texel(0, 2, 1)) &&
         near(tex2D(t2, float3(c2(1, 2), 0.2), int2(-1, 1)), texel(0, 0, 3)) &&
         near(tex2D(t2, c2(0, 0), 1), texel(0, 1, 1)) &&
         near(tex2D(t2, c2(1, 2), -int2(1, -1)), texel(0, 0, 3)) &&
         near(tex2D(t2, c2(1, 3), 2 * int2(1, -1) - 1), texel(0, 2, 0));
})"},
    {"Derivatives2D", Stage::Pixel, R"(
bool test(float2 vpos) {
  float2 half = float2(0.5, 0), halfY = float2(0, 0.5);
  return near(tex2D(t2, c2(1, 2), half, halfY), texel(1, 0, 1)) &&
         near(tex2D(t2, c2(1, 2), half * 2, halfY), texel(2, 0, 0)) &&
         near(tex2D(t2, float3(c2(3, 1), 0.5), half, halfY), texel(1, 1, 0)) &&
         near(tex2D(t2, c2(1, 2), half, halfY, int2(1, 0)), texel(1, 1, 1)) &&
         near(tex2D(t2, float3(c2(2, 0), 0.5), half, halfY, int2(-1, 1)), texel(1, 0, 1)) &&
         near(tex2Dgrad(t2, c2(2, 1), half, halfY), texel(1, 1, 0)) &&
         near(tex2D(t2, c2(3, 3), float2(0.1, 0), float2(0, 0.1)), texel(0, 3, 3));
})"},
    {"Projected2D", Stage::Pixel, R"(
bool test(float2 vpos) {
  return near(tex2Dproj(t2, float3(c2(3, 0) * 2, 2)), texel(0, 3, 0)) &&
         near(tex2Dproj(t2, float4(c2(0, 3) * 4, 0.5, 4)), texel(0, 0, 3)) &&
         near(tex2Dproj(t2, float3(c2(3, 0) * 2, 2), int2(-3, 1)), texel(0, 0, 1)) &&
         near(tex2Dproj(t2, float4(c2(0, 3) * 4, 0.5, 4), int2(2, -2)), texel(0, 2, 1));
})"},
    {"LodBiasFetchSize2D", Stage::Pixel, R"(
bool test(float2 vpos) {
  float2 ramp = (vpos - 2) * 0.25;  // one level-0 texel per pixel: level 0 before the bias
  return near(tex2Dlod(t2, float4(c2(3, 3), 0, 1)), texel(1, 1, 1)) &&
         near(tex2Dlod(t2, float4(c2(3, 3), 0, 2)), texel(2, 0, 0)) &&
         near(tex2Dlod(t2, float4(c2(0, 0), 0, 1), int2(1, 0)), texel(1, 1, 0)) &&
         near(tex2Dbias(t2, float4(c2(2, 2) + ramp, 0, 0)), texel(0, 2, 2)) &&
         near(tex2Dbias(t2, float4(c2(2, 2) + ramp, 0, 1)), texel(1, 1, 1)) &&
         near(tex2Dbias(t2, float4(c2(2, 2) + ramp, 0, 1), int2(-1, 0)), texel(1, 0, 1)) &&
         near(tex2Dcmplod(t2, float4(c2(3, 3), 0.5, 1)), texel(1, 1, 1)) &&
         near(tex2Dcmplod(t2, float4(c2(0, 0), 0.5, 1), int2(1, 0)), texel(1, 1, 0)) &&
         near(tex2Dcmpbias(t2, float4(c2(2, 2) + ramp, 0.5, 1)), texel(1, 1, 1)) &&
         near(tex2Dcmpbias(t2, float4(c2(2, 2) + ramp, 0.5, 1), int2(-1, 0)), texel(1, 0, 1)) &&
         near(tex2Dfetch(t2, int4(3, 1, 0, 0)), texel(0, 3, 1)) &&
         near(tex2Dfetch(t2, int4(1, 0, 0, 1)), texel(1, 1, 0)) &&
         near(tex2Dfetch(t2, int4(0, 0, 0, 2)), texel(2, 0, 0)) &&
         near(tex2Dfetch(t2, int4(1, 1, 0, 0), int2(2, -1)), texel(0, 3, 0)) &&
         near(tex2Dfetch(t2, int4(0, 1, 0, 1), int2(1, -1)), texel(1, 1, 0)) &&
         same(tex2Dsize(t2, 0), int3(4, 4, 0)) && same(tex2Dsize(t2, 1), int3(2, 2, 0)) &&
         same(tex2Dsize(t2, 2), int3(1, 1, 0));
})"},
    // The wrappers of the gamma header the library was missing forms for.
    {"GammaHeaderWrappers", Stage::Pixel, R"(
float4 gradOffset(sampler2D s, float2 uv, float2 dx, float2 dy) { return tex2D(s, uv, dx, dy, 1); }
float4 biasOffset(sampler2D s, float4 uv) { return tex2Dbias(s, uv, 1); }
float4 fetch(sampler2D s, int4 c) { return tex2Dfetch(s, c); }
bool test(float2 vpos) {
  return near(gradOffset(t2, c2(0, 0), float2(0.5, 0), float2(0, 0.5)), texel(1, 1, 1)) &&
         near(biasOffset(t2, float4(c2(1, 1) + (vpos - 2) * 0.25, 0, 0)), texel(0, 2, 2)) &&
         near(fetch(t2, int4(2, 3, 0, 0)), texel(0, 2, 3));
})"},
    {"Every1DForm", Stage::Pixel, R"(
bool test(float2 vpos) {
  float ramp = (vpos.x - 2) * 0.25;
  return near(tex1D(t1, c1(2)), texel(0, 2)) && near(tex1D(t1, float2(c1(2), 0.5)), texel(0, 2)) &&
         near(tex1D(t1, c1(2), 1), texel(0, 3)) && near(tex1D(t1, float2(c1(2), 0.5), -2), texel(0, 0)) &&
         near(tex1D(t1, c1(2), 0.5, 0.0), texel(1, 1)) &&
         near(tex1D(t1, float2(c1(3), 0.5), 0.5, 0.0), texel(1, 1)) &&
         near(tex1D(t1, c1(0), 0.5, 0.0, 1), texel(1, 1)) &&
         near(tex1D(t1, float2(c1(3), 0.5), 1.0, 0.0, 0), texel(2, 0)) &&
         near(tex1Dproj(t1, float2(c1(3) * 4, 4)), texel(0, 3)) &&
         near(tex1Dproj(t1, float3(c1(3) * 4, 0.2, 4)), texel(0, 3)) &&
         near(tex1Dproj(t1, float2(c1(3) * 4, 4), -1), texel(0, 2)) &&
         near(tex1Dproj(t1, float3(c1(3) * 4, 0.2, 4), -3), texel(0, 0)) &&
         near(tex1Dlod(t1, float4(c1(3), 0, 0, 1)), texel(1, 1)) &&
         near(tex1Dlod(t1, float4(c1(0), 0, 0, 1), 1), texel(1, 1)) &&
         near(tex1Dlod(t1, float4(c1(0), 0, 0, 2)), texel(2, 0)) &&
         near(tex1Dbias(t1, float4(c1(1) + ramp, 0, 0, 2)), texel(2, 0)) &&
         near(tex1Dbias(t1, float4(c1(1) + ramp, 0, 0, 1), 1), texel(1, 1)) &&
         near(tex1Dcmpbias(t1, float4(c1(1) + ramp, 0.5, 0, 2)), texel(2, 0)) &&
         near(tex1Dcmpbias(t1, float4(c1(1) + ramp, 0.5, 0, 1), 1), texel(1, 1)) &&
         near(tex1Dcmplod(t1, float4(c1(3), 0.5, 0, 1)), texel(1, 1)) &&
         near(tex1Dcmplod(t1, float4(c1(0), 0.5, 0, 1), 1), texel(1, 1)) &&
         near(tex1Dgrad(t1, c1(1), 1.0, 0.0), texel(2, 0)) &&
         near(tex1Dfetch(t1, int4(2, 0, 0, 0)), texel(0, 2)) &&
         near(tex1Dfetch(t1, int4(1, 0, 0, 1)), texel(1, 1)) &&
         near(tex1Dfetch(t1, int4(0, 0, 0, 0), 3), texel(0, 3)) &&
         same(tex1Dsize(t1, 0), int3(4, 0, 0)) && same(tex1Dsize(t1, 1), int3(2, 0, 0));
})"},
    {"Every3DForm", Stage::Pixel, R"(
bool test(float2 vpos) {
  float3 ramp = float3((vpos - 2) * 0.5, 0);  // one level-0 texel per pixel
  return near(tex3D(t3, c3(1, 0, 1)), texel(0, 1, 0, 1)) &&
         near(tex3D(t3, c3(1, 0, 1), int3(-1, 1, -1)), texel(0, 0, 1, 0)) &&
         near(tex3D(t3, c3(1, 1, 1), float3(1, 0, 0), float3(0, 1, 0)), texel(1, 0, 0, 0)) &&
         near(tex3D(t3, c3(0, 0, 0), float3(0.25, 0, 0), float3(0, 0.25, 0), int3(1, 1, 1)),
              texel(0, 1, 1, 1)) &&
         near(tex3Dproj(t3, float4(c3(0, 1, 1) * 2, 2)), texel(0, 0, 1, 1)) &&
         near(tex3Dproj(t3, float4(c3(0, 1, 1) * 2, 2), int3(1, -1, 0)), texel(0, 1, 0, 1)) &&
         near(tex3Dlod(t3, float4(c3(1, 1, 0), 1)), texel(1, 0, 0, 0)) &&
         near(tex3Dlod(t3, float4(c3(1, 1, 0), 0), int3(-1, 0, 1)), texel(0, 0, 1, 1)) &&
         near(tex3Dbias(t3, float4(c3(1, 1, 1) + ramp, 1)), texel(1, 0, 0, 0)) &&
         near(tex3Dbias(t3, float4(c3(0, 1, 1) + ramp, 0), int3(1, 0, -1)), texel(0, 1, 1, 0)) &&
         near(tex3Dgrad(t3, c3(1, 0, 0), float3(1, 0, 0), float3(0, 1, 0)), texel(1, 0, 0, 0)) &&
         near(tex3Dfetch(t3, int4(1, 1, 0, 0)), texel(0, 1, 1, 0)) &&
         near(tex3Dfetch(t3, int4(0, 0, 0, 1)), texel(1, 0, 0, 0)) &&
         near(tex3Dfetch(t3, int4(0, 0, 0, 0), int3(1, 0, 1)), texel(0, 1, 0, 1)) &&
         same(tex3Dsize(t3, 0), int3(2, 2, 2)) && same(tex3Dsize(t3, 1), int3(1, 1, 1));
})"},
    // Faces: +X is 0, +Y 2, -Z 5; on +X, s = (1 - z/x) / 2 and t = (1 - y/x) / 2.
    {"EveryCubeForm", Stage::Pixel, R"(
bool test(float2 vpos) {
  float3 ramp = float3(0, (vpos.y - 2) * 0.5, (vpos.x - 2) * 0.5);
  return near(texCUBE(tc, float3(1, 0.5, 0.5)), texel(0, 0, 0, 0)) &&
         near(texCUBE(tc, float4(1, -0.5, 0.5, 0.3)), texel(0, 0, 1, 0)) &&
         near(texCUBE(tc, float3(0.5, 1, -0.5)), texel(0, 1, 0, 2)) &&
         near(texCUBE(tc, float3(0.5, 0.5, -1)), texel(0, 0, 0, 5)) &&
         near(texCUBE(tc, float3(1, 0.5, 0.5), float3(0, 0, 2), float3(0, 2, 0)), texel(1, 0, 0, 0)) &&
         near(texCUBE(tc, float4(1, 0.5, 0.5, 0.3), float3(0, 0, 2), float3(0, 2, 0)), texel(1, 0, 0, 0)) &&
         near(texCUBEgrad(tc, float3(0.5, 1, -0.5), float3(2, 0, 0), float3(0, 0, 2)), texel(1, 0, 0, 2)) &&
         near(texCUBEproj(tc, float4(2, -1, 1, 2)), texel(0, 0, 1, 0)) &&
         near(texCUBElod(tc, float4(0.5, 1, -0.5, 1)), texel(1, 0, 0, 2)) &&
         near(texCUBEbias(tc, float4(float3(1, 0.5, 0.5) + ramp, 0)), texel(0, 0, 0, 0)) &&
         near(texCUBEbias(tc, float4(float3(1, 0.5, 0.5) + ramp, 2)), texel(1, 0, 0, 0)) &&
         same(texCUBEsize(tc, 0), int3(2, 2, 0)) && same(texCUBEsize(tc, 1), int3(1, 1, 0));
})"},
    {"EveryRectForm", Stage::Pixel, R"(
bool test(float2 vpos) {
  float2 ramp = vpos - 2;  // one texel per pixel
  float2 two = float2(2, 0), twoY = float2(0, 2);
  return near(texRECT(tr, r2(1, 3)), texel(0, 1, 3)) &&
         near(texRECT(tr, float3(r2(1, 3), 0.5)), texel(0, 1, 3)) &&
         near(texRECT(tr, r2(1, 3), int2(1, -1)), texel(0, 2, 2)) &&
         near(texRECT(tr, float3(r2(1, 3), 0.5), int2(2, -3)), texel(0, 3, 0)) &&
         near(texRECT(tr, r2(1, 3), two, twoY), texel(1, 0, 1)) &&
         near(texRECT(tr, float3(r2(3, 0), 0.5), two, twoY), texel(1, 1, 0)) &&
         near(texRECT(tr, r2(1, 3), two, twoY, int2(1, 0)), texel(1, 1, 1)) &&
         near(texRECT(tr, float3(r2(3, 0), 0.5), two, twoY, int2(-1, 1)), texel(1, 0, 1)) &&
         near(texRECTproj(tr, float3(r2(2, 0) * 2, 2)), texel(0, 2, 0)) &&
         near(texRECTproj(tr, float4(r2(0, 1) * 2, 0.5, 2)), texel(0, 0, 1)) &&
         near(texRECTproj(tr, float3(r2(2, 0) * 2, 2), int2(1, 1)), texel(0, 3, 1)) &&
         near(texRECTproj(tr, float4(r2(0, 1) * 2, 0.5, 2), int2(2, 2)), texel(0, 2, 3)) &&
         near(texRECTlod(tr, float4(r2(3, 3), 0, 1)), texel(1, 1, 1)) &&
         near(texRECTlod(tr, float4(r2(0, 3), 0, 1), int2(1, -1)), texel(1, 1, 0)) &&
         near(texRECTbias(tr, float4(r2(2, 1) + ramp, 0, 0)), texel(0, 2, 1)) &&
         near(texRECTbias(tr, float4(r2(2, 1) + ramp, 0, 1)), texel(1, 1, 0)) &&
         near(texRECTbias(tr, float4(r2(2, 1) + ramp, 0, 1), int2(-1, 1)), texel(1, 0, 1)) &&
         near(texRECTfetch(tr, int4(2, 3, 0, 0)), texel(0, 2, 3)) &&
         near(texRECTfetch(tr, int4(1, 0, 0, 1)), texel(1, 1, 0)) &&
         near(texRECTfetch(tr, int4(0, 0, 0, 0), int2(3, 3)), texel(0, 3, 3)) &&
         same(texRECTsize(tr, 0), int3(4, 4, 0)) && same(texRECTsize(tr, 1), int3(2, 2, 0));
})"},
    // A NaN coordinate component reads as 0 (the result is the driver's to pick otherwise, and
    // llvmpipe's sampling code crashes on some). `zero` is 0 on every pixel, unknown to the
    // compilers, so the NaNs are made as the program runs.
    {"NanCoordinates", Stage::Pixel, R"(
bool test(float2 vpos) {
  float zero = floor(vpos.x / 64), nan = zero / zero;
  float2 nan2 = float2(nan, 1);
  float3 nan3 = float3(0, nan, nan);
  return near(tex2D(t2, c2(2, 1)), texel(0, 2, 1)) &&
         near(tex2D(t2, nan2.yx * 0.125), texel(0, 0, 0)) &&
         near(tex2D(t2, nan2.xx, int2(1, 2)), texel(0, 1, 2)) &&
         near(tex2D(t2, nan2.xx, float2(0, 0), float2(0, 0)), texel(0, 0, 0)) &&
         near(tex2Dproj(t2, float3(0, 0, zero)), texel(0, 0, 0)) &&
         near(tex2Dproj(t2, float4(0, 0, 0, zero), int2(1, 2)), texel(0, 1, 2)) &&
         near(tex2Dlod(t2, float4(nan2.xx, 0, 1)), texel(1, 0, 0)) &&
         near(tex2Dbias(t2, float4(nan2.xx, 0, 0)), texel(0, 0, 0)) &&
         near(tex1D(t1, nan), texel(0, 0)) &&
         near(tex1Dproj(t1, float2(zero, zero)), texel(0, 0)) &&
         near(tex1Dproj(t1, float3(zero, 0, zero), 2), texel(0, 2)) &&
         near(tex3D(t3, nan3), texel(0, 0, 0, 0)) &&
         near(tex3Dproj(t3, zero.xxxx), texel(0, 0, 0, 0)) &&
         near(tex3Dlod(t3, float4(nan3, 1)), texel(1, 0, 0, 0)) &&
         near(texRECT(tr, nan2.xx), texel(0, 0, 0)) &&
         near(texRECTproj(tr, zero.xxx), texel(0, 0, 0)) &&
         near(texRECTproj(tr, zero.xxxx, int2(3, 1)), texel(0, 3, 1)) &&
         abs(texCUBE(tc, nan3).a - 1) < 0.002 && abs(texCUBEproj(tc, zero.xxxx).a - 1) < 0.002 &&
         abs(texCUBElod(tc, float4(nan3, 1)).a - texel(1, 0, 0).a) < 0.002;
})"},
    // Vertex programs have the forms that need no screen-space derivatives.
    {"VertexForms", Stage::Vertex, R"(
bool test() {
  return near(tex2Dlod(t2, float4(c2(3, 3), 0, 1)), texel(1, 1, 1)) &&
         near(tex2Dlod(t2, float4(c2(0, 0), 0, 1), int2(1, 0)), texel(1, 1, 0)) &&
         near(tex2D(t2, c2(1, 2), float2(0.5, 0), float2(0, 0.5)), texel(1, 0, 1)) &&
         near(tex2D(t2, float3(c2(1, 2), 0.5), float2(0.5, 0), float2(0, 0.5), int2(1, 0)), texel(1, 1, 1)) &&
         near(tex2Dgrad(t2, c2(2, 1), float2(0.5, 0), float2(0, 0.5)), texel(1, 1, 0)) &&
         near(tex2Dfetch(t2, int4(3, 1, 0, 0)), texel(0, 3, 1)) &&
         near(tex2Dfetch(t2, int4(0, 1, 0, 1), int2(1, -1)), texel(1, 1, 0)) &&
         same(tex2Dsize(t2, 1), int3(2, 2, 0)) && near(tex2Dcmplod(t2, float4(c2(3, 3), 0, 1)), texel(1, 1, 1)) &&
         near(tex1Dlod(t1, float4(c1(0), 0, 0, 1), 1), texel(1, 1)) &&
         near(tex1Dcmplod(t1, float4(c1(0), 0.5, 0, 1), 1), texel(1, 1)) &&
         near(tex1D(t1, c1(0), 0.5, 0.0, 1), texel(1, 1)) &&
         near(tex1Dfetch(t1, int4(0, 0, 0, 0), 3), texel(0, 3)) && same(tex1Dsize(t1, 0), int3(4, 0, 0)) &&
         near(tex3Dlod(t3, float4(c3(1, 1, 0), 0), int3(-1, 0, 1)), texel(0, 0, 1, 1)) &&
         near(tex3D(t3, c3(1, 1, 1), float3(1, 0, 0), float3(0, 1, 0)), texel(1, 0, 0, 0)) &&
         near(tex3Dfetch(t3, int4(0, 0, 0, 0), int3(1, 0, 1)), texel(0, 1, 0, 1)) &&
         same(tex3Dsize(t3, 1), int3(1, 1, 1)) &&
         near(texRECTlod(tr, float4(r2(0, 3), 0, 1), int2(1, -1)), texel(1, 1, 0)) &&
         near(texRECT(tr, r2(1, 3), float2(2, 0), float2(0, 2), int2(1, 0)), texel(1, 1, 1)) &&
         near(texRECTfetch(tr, int4(2, 3, 0, 0)), texel(0, 2, 3)) && same(texRECTsize(tr, 0), int3(4, 4, 0));
})"},
    {"VertexCubeForms", Stage::VertexCube, R"(
bool test() {
  return near(texCUBElod(tc, float4(0.5, 1, -0.5, 1)), texel(1, 0, 0, 2)) &&
         near(texCUBElod(tc, float4(1, -0.5, 0.5, 0)), texel(0, 0, 1, 0)) &&
         near(texCUBE(tc, float3(1, 0.5, 0.5), float3(0, 0, 2), float3(0, 2, 0)), texel(1, 0, 0, 0)) &&
         near(texCUBEgrad(tc, float3(0.5, 0.5, -1), float3(0, 0.1, 0), float3(0.1, 0, 0)), texel(0, 0, 0, 5)) &&
         same(texCUBEsize(tc, 0), int3(2, 2, 0));
})"},
};

// Writes texel bytes (x, y, z) of `level` into a locked image of `width` x `height` x `depth`.
void Fill(void* bits, INT rowPitch, INT slicePitch, int level, int width, int height, int depth,
          int face) {
  // Rows and slices are reached through the pitches the lock returned, never through width * 4,
  // because a driver may pad them. Callers with a flat image pass depth 1 and slicePitch 0.
  for (int z = 0; z < depth; ++z)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // A face of 0 or more replaces z, since a cube face is filled as a flat image whose own z
        // stays 0. Flat and volume textures pass -1 and get their slice number. Face 5 therefore
        // stores 40 * 5 + 10 = 210 in blue.
        auto b = TexelBytes(level, x, y, face >= 0 ? face : z);
        // The macro takes alpha first while TexelBytes returns it last, hence the index order 3,
        // 0, 1, 2. {70, 130, 10, 255} becomes 0xFF46820A.
        D3DCOLOR c = D3DCOLOR_ARGB(b[3], b[0], b[1], b[2]);
        // A8R8G8B8 is one 32-bit word per texel, the same layout as D3DCOLOR, so the word is
        // copied whole. With a row pitch of 16, texel (1, 2) of slice 0 lands at byte 2 * 16 + 4 =
        // 36.
        std::memcpy(static_cast<char*>(bits) + z * slicePitch + y * rowPitch + 4 * x, &c, 4);
      }
}

// The textures above, made and filled through the device.
class LookupTextures : public ::testing::Test {
 protected:
  // A failed ASSERT leaves this function at once and the test body is then skipped, but TearDown
  // still runs. It has to cope with whichever textures were not made yet.
  void SetUp() override {
    // Must come first, as everything below calls through the device pointer.
    ASSERT_TRUE(device_.ok());
    IDirect3DDevice9* d = device_.get();
    // Three levels of 4, 2 and 1 texels a side. The managed pool lets each level be locked and
    // written directly, which a default-pool texture without dynamic usage would refuse.
    ASSERT_EQ(d->CreateTexture(4, 4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture2D_, nullptr),
              D3D_OK);
    // The height is already 1 and stays 1 down the chain, so the levels are 4x1, 2x1 and 1x1.
    ASSERT_EQ(d->CreateTexture(4, 1, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture1D_, nullptr),
              D3D_OK);
    // The first three 2s are width, height and depth; the fourth is the number of levels.
    ASSERT_EQ(d->CreateVolumeTexture(2, 2, 2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture3D_,
                                     nullptr),
              D3D_OK);
    // The first 2 is the edge length of a face, the second the number of levels.
    ASSERT_EQ(d->CreateCubeTexture(2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube_, nullptr),
              D3D_OK);
    // Both textures have widths 4, 2, 1 at levels 0, 1, 2, so one loop serves them. No level may
    // be left out, because the cases read texels from each of them.
    for (int level = 0, size = 4; level < 3; ++level, size /= 2) {
      D3DLOCKED_RECT locked;
      ASSERT_EQ(texture2D_->LockRect(level, &locked, nullptr, 0), D3D_OK);
      Fill(locked.pBits, locked.Pitch, 0, level, size, size, 1, -1);
      ASSERT_EQ(texture2D_->UnlockRect(level), D3D_OK);
      ASSERT_EQ(texture1D_->LockRect(level, &locked, nullptr, 0), D3D_OK);
      // The height passed is 1 at every level, whatever the width, to match the texture's real
      // levels. Passing size here would write rows the locked image does not have.
      Fill(locked.pBits, locked.Pitch, 0, level, size, 1, 1, -1);
      ASSERT_EQ(texture1D_->UnlockRect(level), D3D_OK);
    }
    // The volume and the cube both go 2, 1, so they share this loop too.
    for (int level = 0, size = 2; level < 2; ++level, size /= 2) {
      D3DLOCKED_BOX box;
      ASSERT_EQ(texture3D_->LockBox(level, &box, nullptr, 0), D3D_OK);
      // Depth halves together with width and height, so level 1 is a single texel. No face is
      // given, so blue carries the slice number.
      Fill(box.pBits, box.RowPitch, box.SlicePitch, level, size, size, size, -1);
      ASSERT_EQ(texture3D_->UnlockBox(level), D3D_OK);
      // Each face is a separate image with its own lock, so each of the six is filled at both
      // levels.
      for (int face = 0; face < 6; ++face) {
        // The Direct3D face constants run from 0 for +X to 5 for -Z in the order +X, -X, +Y, -Y,
        // +Z, -Z. The loop index is therefore also the z that the cube cases expect.
        const auto f = static_cast<D3DCUBEMAP_FACES>(face);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(cube_->LockRect(f, level, &locked, nullptr, 0), D3D_OK);
        Fill(locked.pBits, locked.Pitch, 0, level, size, size, 1, face);
        ASSERT_EQ(cube_->UnlockRect(f, level), D3D_OK);
      }
    }
  }

  // Stages are cleared before the textures are released, so that no stage still refers to a
  // texture when the fixture gives up its own reference.
  void TearDown() override {
    // The list is empty when SetUp failed, so the device is not touched here in that case.
    for (DWORD stage : bound_) device_.get()->SetTexture(stage, nullptr);
    // The four pointers have different interface types, so the list type is spelled out to convert
    // them to their common base.
    for (IDirect3DBaseTexture9* t :
         std::initializer_list<IDirect3DBaseTexture9*>{texture2D_, texture1D_, texture3D_, cube_}) {
      // A pointer is still null if SetUp stopped before making that texture.
      if (t) t->Release();
    }
  }

  // Point sampling between levels too, on every stage a case reads, each given its texture.
  void Bind(std::initializer_list<std::pair<DWORD, IDirect3DBaseTexture9*>> stages) {
    for (auto [stage, texture] : stages) {
      // The default mip filter in Direct3D 9 is none, which reads level 0 only, so each
      // expectation for level 1 or 2 would fail without this. Point rather than linear keeps two
      // levels from being blended.
      device_.get()->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
      ASSERT_EQ(device_.get()->SetTexture(stage, texture), D3D_OK);
      // Recorded only once the texture is really set, which gives TearDown the exact stages to
      // clear.
      bound_.push_back(stage);
    }
  }

  // Declared before the texture pointers and destroyed after TearDown has released them, so the
  // device outlives its textures.
  cgtest::Device device_;
  // These four pointers each own one reference, dropped in TearDown. They start as null so that
  // TearDown can tell which were created.
  IDirect3DTexture9* texture2D_ = nullptr;
  IDirect3DTexture9* texture1D_ = nullptr;
  IDirect3DVolumeTexture9* texture3D_ = nullptr;
  IDirect3DCubeTexture9* cube_ = nullptr;
  // Stage numbers as SetTexture takes them, so vertex stages appear here with their
  // D3DVERTEXTEXTURESAMPLER0 offset.
  std::vector<DWORD> bound_;
};

// The parameter comes in through WithParamInterface rather than TestWithParam, because the fixture
// already derives from Test. That lets the same fixture serve the tests without parameters below.
class LookupForms : public LookupTextures, public ::testing::WithParamInterface<Case> {};

TEST_P(LookupForms, FindTheTexelsWorkedOutByHand) {
  const Case& c = GetParam();
  // Held as std::string so that the + chains below concatenate; two plain character pointers could
  // not be added.
  std::string helpers = kHelpers;
  cgtest::CompileResult vertex, pixel;
  // Direct3D 9 numbers vertex texture stages from this constant, apart from the pixel stages.
  // Register s0 of a vertex program is this stage, s1 the next, and so on.
  constexpr DWORD kVertexStage = D3DVERTEXTEXTURESAMPLER0;
  switch (c.stage) {
    case Stage::Pixel:
      vertex = cgtest::Compile(kScreenVertex, Profile::VS_3_0);
      // The order matters: the case's test() uses the samplers and helpers, and main calls test(),
      // so each part must follow what it names.
      pixel = cgtest::Compile(kPixelSamplers + helpers + c.source + kPixelMain, Profile::PS_3_0);
      // Stage numbers match the registers in kPixelSamplers. The 2D texture is bound twice, at 0
      // for sampler2D and at 4 for samplerRECT, which differ only in how coordinates are scaled.
      Bind({{0, texture2D_}, {1, texture1D_}, {2, texture3D_}, {3, cube_}, {4, texture2D_}});
      break;
    case Stage::Vertex:
      vertex = cgtest::Compile(kVertexSamplers + helpers + c.source + kVertexMain, Profile::VS_3_0);
      pixel = cgtest::Compile(kColourPixel, Profile::PS_3_0);
      // The stages follow the registers in kVertexSamplers, where RECT is s3 and not s4 as in the
      // pixel programs.
      Bind({{kVertexStage, texture2D_},
            {kVertexStage + 1, texture1D_},
            {kVertexStage + 2, texture3D_},
            {kVertexStage + 3, texture2D_}});
      break;
    case Stage::VertexCube:
      vertex = cgtest::Compile(kVertexCube + helpers + c.source + kVertexMain, Profile::VS_3_0);
      pixel = cgtest::Compile(kColourPixel, Profile::PS_3_0);
      Bind({{kVertexStage, cube_}});
      break;
  }
  // Compiler messages are printed on failure, since the sources are assembled from pieces and have
  // no file to look at.
  ASSERT_TRUE(vertex.ok) << vertex.listing;
  ASSERT_TRUE(pixel.ok) << pixel.listing;
  // A successful compile may still leave warnings in its listing, so both listings must be empty.
  // This is an EXPECT, so the draw below still runs and shows whether the texels were right as
  // well.
  EXPECT_EQ(vertex.listing + pixel.listing, "");  // no truncation warning from any form
  std::string error;
  // Draws with both programs and returns the colour to judge; a failure to draw is reported
  // through error instead, so that is checked before the colour means anything.
  std::uint32_t value = device_.DrawPixel(vertex.shader, pixel.shader, error);
  ASSERT_EQ(error, "");
  // Red here means some lookup missed its texel. The generated GLSL of both stages is printed
  // because the colour alone does not tell which one.
  EXPECT_EQ(value & 0xFFFFFF, kGreen) << std::hex << value << "\n"
                                      << vertex.shader.glsl << pixel.shader.glsl;
}

// A sampler whose stage holds no texture of its kind, none at all or one of another kind, reads
// (0, 0, 0, 1) at any coordinate: what the reference rasterizer of the real platform reads from
// a stage with no texture, and what GL reads from one with no complete texture of the kind.
using UnmatchedSamplers = LookupTextures;

// The programs are compiled once and drawn twice, first with empty stages and then with textures
// of the wrong kinds. What a stage holds can change between draws, so the same compiled shader
// must cope with both.
TEST_F(UnmatchedSamplers, ReadOpaqueBlackAtAnyCoordinate) {
  // The expected colour cannot come from a filled texel by accident: red, green and blue there are
  // at least 10/255, about 0.039, far beyond the 0.002 tolerance. NaN coordinates and projections
  // by zero are included, so the two special treatments are also tested together.
  constexpr const char* kTest = R"(
bool test(float2 vpos) {
  float zero = floor(vpos.x / 64), nan = zero / zero;
  float4 none = float4(0, 0, 0, 1);
  return near(tex2D(t2, float2(0.5, 0.25)), none) && near(tex2D(t2, float2(nan, nan)), none) &&
         near(tex2Dproj(t2, zero.xxx), none) && near(tex1D(t1, 0.5), none) &&
         near(tex1Dproj(t1, zero.xx), none) && near(tex3D(t3, float3(0.5, 0.25, 0.75)), none) &&
         near(tex3Dproj(t3, zero.xxxx), none) && near(texCUBE(tc, float3(1, 0.5, 0.25)), none) &&
         near(texCUBEproj(tc, zero.xxxx), none) && near(texRECT(tr, float2(1, 2)), none) &&
         near(texRECTproj(tr, zero.xxx), none);
})";
  cgtest::CompileResult vertex = cgtest::Compile(kScreenVertex, Profile::VS_3_0);
  // The first operand is made a std::string so that the whole chain concatenates.
  cgtest::CompileResult pixel =
      cgtest::Compile(std::string(kPixelSamplers) + kHelpers + kTest + kPixelMain, Profile::PS_3_0);
  ASSERT_TRUE(vertex.ok) << vertex.listing;
  ASSERT_TRUE(pixel.ok) << pixel.listing;
  // The pass without textures has to come first, since Bind is not undone until TearDown.
  for (bool otherKinds : {false, true}) {
    if (otherKinds) {
      // Every stage gets a kind its sampler cannot read. The 1D and RECT samplers are given the
      // volume texture, not the 2D one, because 2D textures are what they normally read and would
      // count as a match.
      Bind({{0, cube_}, {1, texture3D_}, {2, texture2D_}, {3, texture2D_}, {4, texture3D_}});
    }
    std::string error;
    std::uint32_t value = device_.DrawPixel(vertex.shader, pixel.shader, error);
    ASSERT_EQ(error, "");
    // EXPECT lets the second pass run even if the first fails, and the message says which of the
    // two it was.
    EXPECT_EQ(value & 0xFFFFFF, kGreen)
        << (otherKinds ? "other kinds" : "no textures") << " " << std::hex << value << "\n"
        << pixel.shader.glsl;
  }
}

// Found by the test framework through the parameter's namespace. Without it a failure would print
// the raw bytes of the struct, which are mostly pointer values.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The last argument builds each test's suffix from the case name instead of an index, as in
// Cg/LookupForms.FindTheTexelsWorkedOutByHand/Plain2D. A new row in kCases thus becomes a test
// with no further registration.
INSTANTIATE_TEST_SUITE_P(Cg, LookupForms, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
