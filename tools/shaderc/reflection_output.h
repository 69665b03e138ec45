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

// The same fields as a JSON array of objects, one per line; an absent semantic or register is
// null, referenced a boolean.
std::string ParameterJson(const std::vector<quenvail::cgc::Parameter>& parameters);

// The text as a JSON string literal, quotes included.
std::string JsonString(std::string_view text);

}  // namespace shaderc
