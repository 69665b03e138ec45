// CGtype values: numeric types come in blocks per base type (scalar, vectors, matrices 1x1..4x4
// row by row); samplers, structs and arrays stand alone. Also the names of types and profiles.
#include <cstring>
#include <string>

#include "runtime.h"

namespace quenvail::cg {
namespace {

using Base = cgc::ParameterType::Base;

struct NumericBlock {
  Base base;
  const char* name;
  int scalar;
  int vector1;
  int vector2;    // vector2..vector4 are consecutive
  int matrix1x1;  // then 1x2, 1x3, 1x4, 2x1, ... 4x4
};

constexpr NumericBlock kNumericBlocks[] = {
    {Base::Half, "half", CG_HALF, CG_HALF1, CG_HALF2, CG_HALF1x1},
    {Base::Float, "float", CG_FLOAT, CG_FLOAT1, CG_FLOAT2, CG_FLOAT1x1},
    {Base::Fixed, "fixed", CG_FIXED, CG_FIXED1, CG_FIXED2, CG_FIXED1x1},
    {Base::Int, "int", CG_INT, CG_INT1, CG_INT2, CG_INT1x1},
    {Base::Bool, "bool", CG_BOOL, CG_BOOL1, CG_BOOL2, CG_BOOL1x1},
};

struct NamedType {
  CGtype type;
  const char* name;
};

constexpr NamedType kOtherTypes[] = {
    {CG_STRUCT, "struct"},           {CG_ARRAY, "array"},         {CG_SAMPLER1D, "sampler1D"},
    {CG_SAMPLER2D, "sampler2D"},     {CG_SAMPLER3D, "sampler3D"}, {CG_SAMPLERRECT, "samplerRECT"},
    {CG_SAMPLERCUBE, "samplerCUBE"}, {CG_STRING, "string"},       {CG_PROGRAM_TYPE, "program"},
    {CG_TEXTURE, "texture"},
};

struct NamedProfile {
  CGprofile profile;
  const char* name;
};

constexpr NamedProfile kProfiles[] = {
    {CG_PROFILE_VS_1_1, "vs_1_1"}, {CG_PROFILE_VS_2_0, "vs_2_0"}, {CG_PROFILE_VS_2_X, "vs_2_x"},
    {CG_PROFILE_VS_3_0, "vs_3_0"}, {CG_PROFILE_PS_1_1, "ps_1_1"}, {CG_PROFILE_PS_1_2, "ps_1_2"},
    {CG_PROFILE_PS_1_3, "ps_1_3"}, {CG_PROFILE_PS_2_0, "ps_2_0"}, {CG_PROFILE_PS_2_X, "ps_2_x"},
    {CG_PROFILE_PS_3_0, "ps_3_0"},
};

// A numeric type's block and shape (1x1 for scalars, 1xN for vectors); no block otherwise.
struct NumericType {
  const NumericBlock* block = nullptr;
  int rows = 0;
  int columns = 0;
};

NumericType Classify(CGtype type) {
  const int value = type;
  for (const NumericBlock& block : kNumericBlocks) {
    if (value == block.scalar) return {&block, 1, 1};
    if (value == block.vector1) return {&block, 1, 1};
    if (value >= block.vector2 && value < block.vector2 + 3)
      return {&block, 1, value - block.vector2 + 2};
    if (value >= block.matrix1x1 && value < block.matrix1x1 + 16) {
      const int offset = value - block.matrix1x1;
      return {&block, offset / 4 + 1, offset % 4 + 1};
    }
  }
  return {};
}

// The type names, built once: "float", "float1", "float4", "float4x4", ...
const std::string& NumericName(CGtype type) {
  static const auto names = [] {
    std::vector<std::pair<int, std::string>> all;
    for (const NumericBlock& block : kNumericBlocks) {
      const std::string base = block.name;
      all.emplace_back(block.scalar, base);
      all.emplace_back(block.vector1, base + "1");
      for (int n = 2; n <= 4; ++n)
        all.emplace_back(block.vector2 + n - 2, base + std::to_string(n));
      for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c)
          all.emplace_back(block.matrix1x1 + (r - 1) * 4 + (c - 1),
                           base + std::to_string(r) + "x" + std::to_string(c));
    }
    return all;
  }();
  static const std::string none;
  for (const auto& [value, name] : names)
    if (value == type) return name;
  return none;
}

}  // namespace

CGtype TypeOf(const cgc::ParameterType& type) {
  if (type.arraySize > 0) return CG_ARRAY;
  switch (type.base) {
    case Base::Struct: return CG_STRUCT;
    case Base::Sampler1D: return CG_SAMPLER1D;
    case Base::Sampler2D: return CG_SAMPLER2D;
    case Base::Sampler3D: return CG_SAMPLER3D;
    case Base::SamplerCube: return CG_SAMPLERCUBE;
    case Base::SamplerRect: return CG_SAMPLERRECT;
    default: break;
  }
  for (const NumericBlock& block : kNumericBlocks) {
    if (block.base != type.base) continue;
    const int rows = type.rows, columns = type.columns;
    if (type.isMatrix && rows >= 1 && rows <= 4 && columns >= 1 && columns <= 4)
      return static_cast<CGtype>(block.matrix1x1 + (rows - 1) * 4 + (columns - 1));
    if (type.isVector && columns == 1) return static_cast<CGtype>(block.vector1);
    if (type.isVector && columns >= 2 && columns <= 4)
      return static_cast<CGtype>(block.vector2 + columns - 2);
    if (!type.isMatrix && !type.isVector) return static_cast<CGtype>(block.scalar);
  }
  return CG_UNKNOWN_TYPE;
}

std::optional<NumericShape> ShapeOf(CGtype type) {
  NumericType numeric = Classify(type);
  if (!numeric.block) return std::nullopt;
  return NumericShape{numeric.rows, numeric.columns};
}

}  // namespace quenvail::cg

using namespace quenvail;
using namespace quenvail::cg;

extern "C" {

const char* cgGetTypeString(CGtype type) {
  const std::string& numeric = NumericName(type);
  if (!numeric.empty()) return numeric.c_str();
  for (const NamedType& named : kOtherTypes)
    if (named.type == type) return named.name;
  return "unknown";
}

CGtype cgGetType(const char* typeString) {
  if (!typeString) return CG_UNKNOWN_TYPE;
  for (int value = CG_HALF; value <= CG_BOOL4x4; ++value)
    if (NumericName(static_cast<CGtype>(value)) == typeString) return static_cast<CGtype>(value);
  for (const NamedType& named : kOtherTypes)
    if (std::strcmp(named.name, typeString) == 0) return named.type;
  return CG_UNKNOWN_TYPE;
}

const char* cgGetProfileString(CGprofile profile) {
  for (const NamedProfile& named : kProfiles)
    if (named.profile == profile) return named.name;
  return "unknown";
}

CGprofile cgGetProfile(const char* profileString) {
  if (!profileString) return CG_PROFILE_UNKNOWN;
  for (const NamedProfile& named : kProfiles)
    if (std::strcmp(named.name, profileString) == 0) return named.profile;
  return CG_PROFILE_UNKNOWN;
}

}  // extern "C"
