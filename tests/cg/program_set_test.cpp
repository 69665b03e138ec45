// A small set of whole programs as people write them: both entries in one file, shared
// include files, struct parameters, helpers for either stage. Each entry is compiled for its
// profile, its GLSL checked by glslangValidator, and the pair drawn through the real driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "cg_support.h"

namespace {

using cgtest::Profile;
using quenvail::cgc::CompileRequest;
using quenvail::cgc::Parameter;

constexpr const char* kPrograms[] = {"sharpen", "scanlines", "tonemap", "bloom"};

quenvail::cgc::CompileResult CompileEntry(const std::string& name, Profile profile) {
  std::string path = std::string(QV_CG_PROGRAMS_DIR) + "/" + name + ".cg";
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

// Gives the uniforms the values a host would: an identity transform, and 4x4 frames.
void SetUniforms(IDirect3DDevice9* device, const std::vector<Parameter>& parameters, bool vertex) {
  constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  constexpr float kSize[4] = {4, 4, 0, 0};
  for (const Parameter& p : parameters) {
    // Samplers have no constant registers; a struct's members are listed after it.
    using Base = quenvail::cgc::ParameterType::Base;
    if (p.registerIndex < 0 || p.type.base == Base::Sampler2D || p.type.base == Base::Struct)
      continue;
    const float* value = p.name == "modelViewProj" ? kIdentity : kSize;
    UINT count = p.name == "modelViewProj" ? 4 : 1;
    if (vertex) {
      device->SetVertexShaderConstantF(p.registerIndex, value, count);
    } else {
      device->SetPixelShaderConstantF(p.registerIndex, value, count);
    }
  }
}

class ProgramSet : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramSet, BothEntriesCompileValidateAndDrawTogether) {
  quenvail::cgc::CompileResult vertex = CompileEntry(GetParam(), Profile::VS_3_0);
  quenvail::cgc::CompileResult pixel = CompileEntry(GetParam(), Profile::PS_3_0);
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
  SetUniforms(device.get(), vertex.parameters, true);
  SetUniforms(device.get(), pixel.parameters, false);
  std::string error;
  std::uint32_t value = device.DrawPixel(vertex.shader, pixel.shader, error);
  ASSERT_EQ(error, "");
  EXPECT_NE(value & 0xFFFFFF, 0x0000FFu) << "nothing drawn\n" << vertex.shader.glsl;
}

INSTANTIATE_TEST_SUITE_P(Cg, ProgramSet, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
