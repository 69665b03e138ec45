#include "types.h"

namespace quenvail::cgc {

namespace {

std::string_view BaseName(BaseType b) {
  switch (b) {
    case BaseType::Void: return "void";
    case BaseType::Bool: return "bool";
    case BaseType::Int: return "int";
    case BaseType::Fixed: return "fixed";
    case BaseType::Half: return "half";
    case BaseType::Float: return "float";
    case BaseType::Sampler1D: return "sampler1D";
    case BaseType::Sampler2D: return "sampler2D";
    case BaseType::Sampler3D: return "sampler3D";
    case BaseType::SamplerCube: return "samplerCUBE";
    case BaseType::SamplerRect: return "samplerRECT";
    case BaseType::Struct: return "struct";
    case BaseType::Error: return "<error>";
  }
  return "?";
}

}  // namespace

bool StructType::Add(const StructField& field) {
  const bool isNew = indexOf(field.name) < 0;
  fields.push_back(field);
  if (fields.size() == kSearched + 1) {
    for (std::size_t i = 0; i < fields.size(); ++i)
      byName_.emplace(fields[i].name, static_cast<int>(i));
  } else if (fields.size() > kSearched + 1) {
    byName_.emplace(field.name, static_cast<int>(fields.size() - 1));
  }
  return isNew;
}

int StructType::indexOf(std::string_view field) const {
  if (fields.size() > kSearched) {
    const auto found = byName_.find(field);
    return found == byName_.end() ? -1 : found->second;
  }
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == field) return static_cast<int>(i);
  return -1;
}

const StructField* StructType::find(std::string_view field) const {
  const int i = indexOf(field);
  return i < 0 ? nullptr : &fields[static_cast<std::size_t>(i)];
}

bool HoldsSamplers(const Type& t) {
  if (t.isSampler()) return true;
  if (!t.isStruct() || !t.record) return false;
  for (const StructField& f : t.record->fields)
    if (HoldsSamplers(f.type)) return true;
  return false;
}

bool HoldsUniformMembers(const Type& t) {
  if (!t.isStruct() || !t.record) return false;
  for (const StructField& f : t.record->fields)
    if (f.isUniform || f.type.isSampler() || HoldsUniformMembers(f.type)) return true;
  return false;
}

std::string TypeName(const Type& t) {
  std::string s;
  if (t.isStruct() && t.record) {
    s = t.record->name;
  } else {
    s = BaseName(t.base);
    if (t.isMatrix()) {
      s += static_cast<char>('0' + t.rows);
      s += 'x';
      s += static_cast<char>('0' + t.cols);
    } else if (t.isVector()) {
      s += static_cast<char>('0' + t.cols);
    }
  }
  if (t.isTwoDimensional()) {
    s += '[';
    s += std::to_string(t.arraySize / t.rowSize);
    s += "][";
    s += std::to_string(t.rowSize);
    s += ']';
  } else if (t.isArray()) {
    s += '[';
    s += std::to_string(t.arraySize);
    s += ']';
  }
  return s;
}

std::string_view GlslScalarName(BaseType b) {
  switch (b) {
    case BaseType::Bool: return "bool";
    case BaseType::Int: return "int";
    default: return "float";
  }
}

std::string_view GlslTypeName(const Type& t) {
  switch (t.base) {
    case BaseType::Void:
    case BaseType::Error: return "void";
    // Direct3D has no 1D textures: a sampler1D reads a 2D one (see the 1D lookups, builtins.cpp).
    case BaseType::Sampler1D:
    case BaseType::Sampler2D:
    case BaseType::SamplerRect: return "sampler2D";
    case BaseType::Sampler3D: return "sampler3D";
    case BaseType::SamplerCube: return "samplerCube";
    case BaseType::Struct: return t.record ? t.record->name : "void";
    default: break;
  }
  // Indexed by [rows][cols]; matrices of a single row or column keep their data in a vector.
  static constexpr std::string_view kMatrices[5][5] = {{},
                                                       {"", "float", "vec2", "vec3", "vec4"},
                                                       {"", "vec2", "mat2", "mat2x3", "mat2x4"},
                                                       {"", "vec3", "mat3x2", "mat3", "mat3x4"},
                                                       {"", "vec4", "mat4x2", "mat4x3", "mat4"}};
  static constexpr std::string_view kVectors[3][5] = {{"float", "float", "vec2", "vec3", "vec4"},
                                                      {"int", "int", "ivec2", "ivec3", "ivec4"},
                                                      {"bool", "bool", "bvec2", "bvec3", "bvec4"}};
  static constexpr std::string_view kRowArrays[2][5][5] = {
      {{},
       {},
       {"", "", "ivec2[2]", "ivec3[2]", "ivec4[2]"},
       {"", "", "ivec2[3]", "ivec3[3]", "ivec4[3]"},
       {"", "", "ivec2[4]", "ivec3[4]", "ivec4[4]"}},
      {{},
       {},
       {"", "", "bvec2[2]", "bvec3[2]", "bvec4[2]"},
       {"", "", "bvec2[3]", "bvec3[3]", "bvec4[3]"},
       {"", "", "bvec2[4]", "bvec3[4]", "bvec4[4]"}}};
  int row = t.base == BaseType::Int ? 1 : t.base == BaseType::Bool ? 2 : 0;
  if (t.isRowArray()) return kRowArrays[row - 1][t.rows][t.cols];
  if (t.isMatrix() && row == 0) return kMatrices[t.rows][t.cols];
  if (t.isMatrix()) return kVectors[row][t.rows * t.cols];  // one row or one column
  return kVectors[row][t.cols];
}

Conversion ImplicitConversion(const Type& from, const Type& to) {
  if (from.isError() || to.isError()) return Conversion::Exact;
  if (from.isArray() || to.isArray() || from.isStruct() || to.isStruct() || from.isSampler() ||
      to.isSampler()) {
    bool same = from == to || (from.isSampler() && to.isSampler() && from.base == to.base &&
                               from.arraySize == to.arraySize);
    return same ? Conversion::Exact : Conversion::None;
  }
  if (!from.isNumeric() || !to.isNumeric()) return Conversion::None;
  Conversion baseCost = from.base == to.base                       ? Conversion::Exact
                        : (from.isFloatBase() && to.isFloatBase()) ? Conversion::Precision
                                                                   : Conversion::BaseChange;
  bool sameShape = from.rows == to.rows &&
                   (from.cols == to.cols || (from.components() == 1 && to.components() == 1));
  // A matrix of one row or one column holds the same components as the vector.
  auto asVector = [](const Type& m, const Type& v) {
    return m.isMatrix() && (m.rows == 1 || m.cols == 1) && v.isVector() &&
           m.components() == v.components();
  };
  // A 1x1 matrix (what mul of a row and a column gives) holds the one component of a scalar.
  auto asScalar = [](const Type& m, const Type& s) {
    return m.isMatrix() && m.components() == 1 && s.isScalarLike();
  };
  if (sameShape || asVector(from, to) || asVector(to, from) || asScalar(from, to) ||
      asScalar(to, from))
    return baseCost;
  if (from.isScalarLike()) return Conversion::Splat;
  if (from.isVector() && to.isVector() && from.cols > to.cols) return Conversion::Truncate;
  if (from.isVector() && to.isScalar()) return Conversion::Truncate;
  if (from.isMatrix() && to.isMatrix() && from.rows >= to.rows && from.cols >= to.cols)
    return Conversion::Truncate;
  return Conversion::None;
}

bool CastAllowed(const Type& from, const Type& to) {
  if (ImplicitConversion(from, to) != Conversion::None) return true;
  return from.isNumeric() && to.isNumeric() && from.components() == to.components() &&
         !from.isArray() && !to.isArray();
}

int ConversionCost(Conversion c) {
  switch (c) {
    case Conversion::Exact: return 0;
    case Conversion::Precision: return 1;
    case Conversion::BaseChange: return 2;
    case Conversion::Splat: return 4;
    case Conversion::Truncate: return 100;  // dearer than splatting every other argument
    case Conversion::None: return 1000;
  }
  return 1000;
}

BaseType ArithmeticBase(BaseType a, BaseType b) {
  if (a == BaseType::Error || b == BaseType::Error) return BaseType::Error;
  BaseType hi = a > b ? a : b;
  return hi < BaseType::Int ? BaseType::Int : hi;
}

}  // namespace quenvail::cgc
