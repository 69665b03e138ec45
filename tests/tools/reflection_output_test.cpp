// The parameter table as JSON: field values, absent fields and escaping.
#include <gtest/gtest.h>

#include "reflection_output.h"

namespace {

using quenvail::cgc::Direction;
using quenvail::cgc::Parameter;
using quenvail::cgc::ParameterType;
using quenvail::cgc::Variability;

TEST(JsonString, EscapesWhatJsonRequires) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"tab\tnew\nline\rret", "\"tab\\tnew\\nline\\rret\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"\x01\x1f\b\f", "\"\\u0001\\u001f\\b\\f\""},
      {"caf\xc3\xa9 /", "\"caf\xc3\xa9 /\""},
  };
  for (const auto& c : cases) EXPECT_EQ(shaderc::JsonString(c.text), c.json) << c.json;
}

// One object: the header, the constant array, each parameter with its register as numbers and
// the GLSL expression of its first register, or null for both.
TEST(ReflectionJson, OneObjectWithOneLinePerParameter) {
  Parameter matrix;
  matrix.name = "bones";
  matrix.type.name = "float4x4";
  matrix.type.arraySize = 2;
  matrix.registerIndex = 4;
  matrix.registerCount = 8;
  matrix.referenced = true;
  Parameter sampler;
  sampler.name = "tex";
  sampler.type.base = ParameterType::Base::Sampler2D;
  sampler.type.name = "sampler2D";
  sampler.registerIndex = 1;
  sampler.registerCount = 1;
  Parameter output;
  output.name = "OUT.colour\"";
  output.type.name = "float4";
  output.variability = Variability::Varying;
  output.direction = Direction::Out;
  output.semantic = "COLOR0";
  quenvail::CompiledShader shader;
  shader.constantRegisterCount = 12;
  const shaderc::ProgramHeader pixel{"quenvail-shaderc 1.2", quenvail::cgc::Profile::PS_3_0,
                                     "shade"};
  EXPECT_EQ(
      shaderc::ReflectionJson(pixel, shader, {matrix, sampler, output}),
      "{\"tool\": \"quenvail-shaderc 1.2\", \"profile\": \"ps_3_0\", \"entry\": \"shade\",\n"
      " \"constants\": {\"glsl\": \"qv_pc\", \"count\": 12},\n"
      " \"parameters\": [\n"
      "  {\"name\": \"bones\", \"type\": \"float4x4[2]\", \"variability\": \"uniform\", "
      "\"direction\": \"in\", \"semantic\": null, \"register\": {\"set\": \"c\", \"index\": 4, "
      "\"count\": 8}, \"referenced\": true, \"glsl\": \"qv_pc[4]\"},\n"
      "  {\"name\": \"tex\", \"type\": \"sampler2D\", \"variability\": \"uniform\", "
      "\"direction\": \"in\", \"semantic\": null, \"register\": {\"set\": \"s\", \"index\": 1, "
      "\"count\": 1}, \"referenced\": false, \"glsl\": \"qv_s1\"},\n"
      "  {\"name\": \"OUT.colour\\\"\", \"type\": \"float4\", \"variability\": \"varying\", "
      "\"direction\": \"out\", \"semantic\": \"COLOR0\", \"register\": null, \"referenced\": false, "
      "\"glsl\": null}\n"
      " ]}\n");
  const std::string glsl = "#version 330 core\n";
  const shaderc::ProgramHeader vertex{"t", quenvail::cgc::Profile::VS_3_0, "main", &glsl};
  EXPECT_EQ(
      shaderc::ReflectionJson(vertex, {}, {sampler}),
      "{\"tool\": \"t\", \"profile\": \"vs_3_0\", \"entry\": \"main\",\n"
      " \"constants\": {\"glsl\": \"qv_vc\", \"count\": 0},\n"
      " \"glsl\": \"#version 330 core\\n\",\n"
      " \"parameters\": [\n"
      "  {\"name\": \"tex\", \"type\": \"sampler2D\", \"variability\": \"uniform\", "
      "\"direction\": \"in\", \"semantic\": null, \"register\": {\"set\": \"s\", \"index\": 1, "
      "\"count\": 1}, \"referenced\": false, \"glsl\": \"qv_vs1\"}\n"
      " ]}\n");
}

}  // namespace
