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

TEST(ParameterJson, OneObjectPerParameter) {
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
  EXPECT_EQ(shaderc::ParameterJson({matrix, sampler, output}),
            "[\n"
            "  {\"name\": \"bones\", \"type\": \"float4x4[2]\", \"variability\": \"uniform\", "
            "\"direction\": \"in\", \"semantic\": null, \"register\": \"c4-c11\", \"referenced\": true},\n"
            "  {\"name\": \"tex\", \"type\": \"sampler2D\", \"variability\": \"uniform\", "
            "\"direction\": \"in\", \"semantic\": null, \"register\": \"s1\", \"referenced\": false},\n"
            "  {\"name\": \"OUT.colour\\\"\", \"type\": \"float4\", \"variability\": \"varying\", "
            "\"direction\": \"out\", \"semantic\": \"COLOR0\", \"register\": null, \"referenced\": false}\n"
            "]\n");
  EXPECT_EQ(shaderc::ParameterJson({}), "[]\n");
}

}  // namespace
