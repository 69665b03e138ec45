#include "quenvail/compiled_shader.h"

#include <gtest/gtest.h>

namespace quenvail {
namespace {

CompiledShader SampleShader(std::size_t glslLength) {
  CompiledShader s;
  s.stage = ShaderStage::Pixel;
  s.glsl = std::string(glslLength, 'g');
  s.inputs = {{0, 0}, {5, 3}};
  s.varyings = {"COLOR0", "TEXCOORD7"};
  s.constantRegisterCount = 17;
  s.samplers[0] = SamplerKind::Sampler2D;
  s.samplers[15] = SamplerKind::SamplerCube;
  return s;
}

TEST(CompiledShaderTest, RoundTripsThroughTokens) {
  // 200000 characters need several comment blocks of at most 0x7FFF tokens each.
  for (std::size_t length : {0u, 1u, 3u, 4u, 200000u}) {
    const CompiledShader s = SampleShader(length);
    const std::vector<std::uint32_t> tokens = EncodeShader(s);
    EXPECT_EQ(tokens.front(), kPixelShaderVersionToken);
    EXPECT_EQ(tokens.back(), kShaderEndToken);
    EXPECT_EQ(ShaderTokenCount(tokens.data(), tokens.size()), tokens.size());
    CompiledShader back;
    ASSERT_TRUE(DecodeShader(tokens.data(), tokens.size(), back)) << length;
    EXPECT_EQ(back, s) << length;
  }
}

// A vertex shader carries its samplers in registers s0..s3 and has no others.
TEST(CompiledShaderTest, VertexSamplersAreRegistersZeroToThree) {
  CompiledShader s = SampleShader(8);
  s.stage = ShaderStage::Vertex;
  s.samplers = {};
  s.samplers[0] = SamplerKind::Sampler2D;
  s.samplers[3] = SamplerKind::Sampler3D;
  std::vector<std::uint32_t> tokens = EncodeShader(s);
  EXPECT_EQ(tokens.front(), kVertexShaderVersionToken);
  CompiledShader back;
  ASSERT_TRUE(DecodeShader(tokens.data(), tokens.size(), back));
  EXPECT_EQ(back, s);

  for (std::size_t beyond : {std::size_t{4}, std::size_t{15}}) {
    CompiledShader wide = s;
    wide.samplers[beyond] = SamplerKind::Sampler2D;
    tokens = EncodeShader(wide);
    EXPECT_FALSE(DecodeShader(tokens.data(), tokens.size(), back)) << beyond;
  }
}

TEST(CompiledShaderTest, RejectsForeignAndDamagedTokens) {
  std::vector<std::uint32_t> tokens = EncodeShader(SampleShader(10));
  CompiledShader out;
  EXPECT_FALSE(DecodeShader(nullptr, 10, out));
  EXPECT_FALSE(DecodeShader(tokens.data(), tokens.size() - 1, out));  // end token cut off

  std::vector<std::uint32_t> wrongVersion = tokens;
  wrongVersion[0] = 0xFFFE0200;
  EXPECT_FALSE(DecodeShader(wrongVersion.data(), wrongVersion.size(), out));

  std::vector<std::uint32_t> wrongMagic = tokens;
  wrongMagic[2] ^= 1;
  EXPECT_FALSE(DecodeShader(wrongMagic.data(), wrongMagic.size(), out));

  // A string length running past the payload.
  std::vector<std::uint32_t> longString = tokens;
  longString[3] = 0x7FFFFFFF;
  EXPECT_FALSE(DecodeShader(longString.data(), longString.size(), out));

  const std::uint32_t realBytecode[] = {0xFFFE0300, 0x0200001F, 0x80000000, 0x900F0000, 0x0000FFFF};
  EXPECT_FALSE(DecodeShader(realBytecode, 5, out));
}

}  // namespace
}  // namespace quenvail
