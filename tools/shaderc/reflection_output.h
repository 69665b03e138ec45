// The parameter table quenvail-shaderc prints with -reflect: as GLSL comments, or as JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quenvail/cgc/compiler.h"

namespace shaderc {

// One row per parameter as "//" comment lines, columns padded to their widest entry: name,
// type, variability, direction, semantic, register (c0-c3 for a float4x4, s0 for a sampler),
// referenced.
std::string ParameterTable(const std::vector<quenvail::cgc::Parameter>& parameters);

// What the JSON reflection says of the program besides its parameters.
struct ProgramHeader {
  std::string tool;  // "quenvail-shaderc 0.9.0"
  quenvail::cgc::Profile profile = quenvail::cgc::Profile::VS_3_0;
  std::string entry;
  const std::string* glsl = nullptr;  // the GLSL, held in the object when not written elsewhere
};

// The program as one JSON object: the header's fields, the constant array's GLSL name and size,
// and "parameters", one object a line with the table's fields, the register as
// {"set": "c" or "s", "index", "count"} (null when none) and "glsl", the GLSL expression that
// holds the parameter's first register (qv_vc[4], qv_s1; null when none).
std::string ReflectionJson(const ProgramHeader& header, const quenvail::CompiledShader& shader,
                           const std::vector<quenvail::cgc::Parameter>& parameters);

// The text as a JSON string literal, quotes included.
std::string JsonString(std::string_view text);

}  // namespace shaderc
