// A small set of whole programs as people write them: both entries in one file, shared
// include files, struct parameters, helpers for either stage. Each entry is compiled for its
// profile, its GLSL checked by glslangValidator, and the pair drawn through the real driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "cg_support.h"
#include "source_dir.h"

namespace {

using cgtest::Profile;
using quenvail::cgc::CompileRequest;
using quenvail::cgc::Parameter;

// Every texture the programs read is one solid colour, so a program's result at the centre
// can be worked out by hand where it depends on little else.
constexpr D3DCOLOR kTexel = 0xFF8040C0;
constexpr std::uint32_t kClearColour = 0x0000FF;
constexpr std::uint32_t kAnyColour = 0xFFFFFFFF;  // anything but the clear colour

struct ProgramCase {
  const char* name;
  std::uint32_t expected;  // 0xRRGGBB at the centre, or kAnyColour
};

const ProgramCase kPrograms[] = {
    {"sharpen", kAnyColour},
    {"scanlines", kAnyColour},
    {"tonemap", kAnyColour},
    {"bloom", kAnyColour},
    {"crt_mask", kAnyColour},
    {"gauss_blur", 0x8040C0},       // weights summing to one over equal taps
    {"edge_detect", kClearColour},  // no edge in a flat picture: every pixel clipped
    {"color_grade", kAnyColour},
    {"vignette", kAnyColour},
    {"chroma_shift", 0x8040C0},  // each channel from the same colour
    {"pixelate", 0x8040C0},      // the cell's colour, off the grid lines
    {"ghosting", 0x8040C0},      // the brighter of the frame and 0.6 of the same frame
    {"emboss", kAnyColour},
    {"dither", 0x5500AA},         // 4 levels, Bayer threshold of the first cell
    {"heat_warp", 0x8060A0},      // half the texel, half the height the vertex program read
    {"sharpen_smart", 0x8040C0},  // a flat neighbourhood is left as it is
    {"shadow_mask", kAnyColour},
    {"curved_crt", kAnyColour},
    {"box_taps", 0x402060},  // weights summing to one half, carried in varying arrays
};

bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(x - y) > 2) return false;
  }
  return true;
}

quenvail::cgc::CompileResult CompileEntry(const std::string& name, Profile profile) {
  std::string path = (qvtest::SourceDir() / "tests/cg/programs" / (name + ".cg")).string();
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  CompileRequest request;
  request.source = text.str();
  request.fileName = path;
  request.profile = profile;
  request.entry = profile == Profile::VS_3_0 ? "main_vertex" : "main_fragment";
  return quenvail::cgc::Compile(request);
}

// Gives the uniforms the values a host would: an identity transform, 4x4 frames, and the
// solid texture on every sampler (a vertex program's on the vertex sampler stages).
void SetUniforms(IDirect3DDevice9* device, const std::vector<Parameter>& parameters, bool vertex,
                 IDirect3DTexture9* texture) {
  constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  constexpr float kSize[4] = {4, 4, 0, 0};
  for (const Parameter& p : parameters) {
    // Samplers have no constant registers; a struct's members are listed after it.
    using Base = quenvail::cgc::ParameterType::Base;
    if (p.registerIndex < 0 || p.type.base == Base::Struct) continue;
    if (p.type.base == Base::Sampler2D) {
      DWORD stage = vertex ? D3DVERTEXTEXTURESAMPLER0 + p.registerIndex : p.registerIndex;
      EXPECT_EQ(device->SetTexture(stage, texture), D3D_OK) << p.name;
      continue;
    }
    const float* value = p.name == "modelViewProj" ? kIdentity : kSize;
    UINT count = p.name == "modelViewProj" ? 4 : 1;
    if (vertex) {
      device->SetVertexShaderConstantF(p.registerIndex, value, count);
    } else {
      device->SetPixelShaderConstantF(p.registerIndex, value, count);
    }
  }
}

class ProgramSet : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramSet, BothEntriesCompileValidateAndDrawTogether) {
  quenvail::cgc::CompileResult vertex = CompileEntry(GetParam().name, Profile::VS_3_0);
  quenvail::cgc::CompileResult pixel = CompileEntry(GetParam().name, Profile::PS_3_0);
  ASSERT_TRUE(vertex.ok) << vertex.listing;
  ASSERT_TRUE(pixel.ok) << pixel.listing;
  EXPECT_EQ(vertex.listing.find("warning"), std::string::npos) << vertex.listing;
  EXPECT_EQ(pixel.listing.find("warning"), std::string::npos) << pixel.listing;
  EXPECT_EQ(cgtest::GlslangErrors(vertex.shader), "");
  EXPECT_EQ(cgtest::GlslangErrors(pixel.shader), "");
  // Every varying the pixel program reads is one the vertex program writes.
  for (const std::string& v : pixel.shader.varyings)
    EXPECT_NE(std::find(vertex.shader.varyings.begin(), vertex.shader.varyings.end(), v),
              vertex.shader.varyings.end())
        << v;

  cgtest::Device device;
  ASSERT_TRUE(device.ok());
  IDirect3DTexture9* texture = cgtest::SolidTexture(device, kTexel);
  ASSERT_NE(texture, nullptr);
  SetUniforms(device.get(), vertex.parameters, true, texture);
  SetUniforms(device.get(), pixel.parameters, false, texture);
  std::string error;
  std::uint32_t value = device.DrawPixel(vertex.shader, pixel.shader, error) & 0xFFFFFF;
  texture->Release();
  ASSERT_EQ(error, "");
  if (GetParam().expected == kAnyColour) {
    EXPECT_NE(value, kClearColour) << "nothing drawn\n" << vertex.shader.glsl;
  } else {
    EXPECT_TRUE(Near(value, GetParam().expected))
        << std::hex << value << " instead of " << GetParam().expected << "\n"
        << pixel.shader.glsl;
  }
}

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Cg, ProgramSet, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
