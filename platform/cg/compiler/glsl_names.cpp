#include "glsl_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <unordered_set>

namespace quenvail::cgc {

namespace {

// Word lists packed many to a line.
// clang-format off
// GLSL 3.30's keywords and the words it reserves for future use.
constexpr std::string_view kKeywords[] = {
    "active", "asm", "attribute", "bool", "break", "bvec2", "bvec3", "bvec4", "case", "cast",
    "centroid", "class", "common", "const", "continue", "default", "discard", "do", "double",
    "dvec2", "dvec3", "dvec4", "else", "enum", "extern", "external", "false", "filter", "fixed",
    "flat", "float", "for", "fvec2", "fvec3", "fvec4", "goto", "half", "highp", "hvec2", "hvec3",
    "hvec4", "if", "iimage1D", "iimage1DArray", "iimage2D", "iimage2DArray", "iimage3D",
    "iimageBuffer", "iimageCube", "image1D", "image1DArray", "image1DArrayShadow", "image1DShadow",
    "image2D", "image2DArray", "image2DArrayShadow", "image2DShadow", "image3D", "imageBuffer",
    "imageCube", "in", "inline", "inout", "input", "int", "interface", "invariant", "isampler1D",
    "isampler1DArray", "isampler2D", "isampler2DArray", "isampler2DMS", "isampler2DMSArray",
    "isampler2DRect", "isampler3D", "isamplerBuffer", "isamplerCube", "ivec2", "ivec3", "ivec4",
    "layout", "long", "lowp", "mat2", "mat2x2", "mat2x3", "mat2x4", "mat3", "mat3x2", "mat3x3",
    "mat3x4", "mat4", "mat4x2", "mat4x3", "mat4x4", "mediump", "namespace", "noinline",
    "noperspective", "out", "output", "packed", "partition", "precision", "public", "return",
    "row_major", "sampler1D", "sampler1DArray", "sampler1DArrayShadow", "sampler1DShadow",
    "sampler2D", "sampler2DArray", "sampler2DArrayShadow", "sampler2DMS", "sampler2DMSArray",
    "sampler2DRect", "sampler2DRectShadow", "sampler2DShadow", "sampler3D", "sampler3DRect",
    "samplerBuffer", "samplerCube", "samplerCubeShadow", "short", "sizeof", "smooth", "static",
    "struct", "superp", "switch", "template", "this", "true", "typedef", "uimage1D",
    "uimage1DArray", "uimage2D", "uimage2DArray", "uimage3D", "uimageBuffer", "uimageCube", "uint",
    "uniform", "union", "unsigned", "usampler1D", "usampler1DArray", "usampler2D",
    "usampler2DArray", "usampler2DMS", "usampler2DMSArray", "usampler2DRect", "usampler3D",
    "usamplerBuffer", "usamplerCube", "using", "uvec2", "uvec3", "uvec4", "varying", "vec2",
    "vec3", "vec4", "void", "volatile", "while",};

// Words of later GLSL versions that drivers reserve in 3.30 shaders too (Mesa refuses dmat2).
constexpr std::string_view kLaterKeywords[] = {
    "atomic_uint", "buffer", "coherent", "dmat2", "dmat2x2", "dmat2x3", "dmat2x4", "dmat3",
    "dmat3x2", "dmat3x3", "dmat3x4", "dmat4", "dmat4x2", "dmat4x3", "dmat4x4", "iimage2DMS",
    "iimage2DMSArray", "iimage2DRect", "iimageCubeArray", "image2DMS", "image2DMSArray",
    "image2DRect", "imageCubeArray", "isamplerCubeArray", "patch", "precise", "readonly",
    "resource", "restrict", "sample", "samplerCubeArray", "samplerCubeArrayShadow", "shared",
    "subroutine", "uimage2DMS", "uimage2DMSArray", "uimage2DRect", "uimageCubeArray",
    "usamplerCubeArray", "writeonly",};

// Built-in functions (a user variable of such a name would hide the one the GLSL calls), and
// main, which the generator defines.
constexpr std::string_view kBuiltinFunctions[] = {
    "EmitVertex", "EndPrimitive", "abs", "acos", "acosh", "all", "any", "asin", "asinh", "atan",
    "atanh", "ceil", "clamp", "cos", "cosh", "cross", "dFdx", "dFdy", "degrees", "determinant",
    "distance", "dot", "equal", "exp", "exp2", "faceforward", "floatBitsToInt", "floatBitsToUint",
    "floor", "fract", "ftransform", "fwidth", "greaterThan", "greaterThanEqual", "intBitsToFloat",
    "inverse", "inversesqrt", "isinf", "isnan", "length", "lessThan", "lessThanEqual", "log",
    "log2", "main", "matrixCompMult", "max", "min", "mix", "mod", "modf", "noise1", "noise2",
    "noise3", "noise4", "normalize", "not", "notEqual", "outerProduct", "pow", "radians",
    "reflect", "refract", "round", "roundEven", "shadow1D", "shadow1DLod", "shadow1DProj",
    "shadow1DProjLod", "shadow2D", "shadow2DLod", "shadow2DProj", "shadow2DProjLod", "sign", "sin",
    "sinh", "smoothstep", "sqrt", "step", "tan", "tanh", "texelFetch", "texelFetchOffset",
    "texture", "texture1D", "texture1DLod", "texture1DProj", "texture1DProjLod", "texture2D",
    "texture2DLod", "texture2DProj", "texture2DProjLod", "texture3D", "texture3DLod",
    "texture3DProj", "texture3DProjLod", "textureCube", "textureCubeLod", "textureGrad",
    "textureGradOffset", "textureLod", "textureLodOffset", "textureOffset", "textureProj",
    "textureProjGrad", "textureProjGradOffset", "textureProjLod", "textureProjLodOffset",
    "textureProjOffset", "textureSize", "transpose", "trunc", "uintBitsToFloat",};
// clang-format on

bool IsReservedWord(std::string_view name) {
  static const auto words = [] {
    std::unordered_set<std::string_view> all(std::begin(kKeywords), std::end(kKeywords));
    all.insert(std::begin(kLaterKeywords), std::end(kLaterKeywords));
    all.insert(std::begin(kBuiltinFunctions), std::end(kBuiltinFunctions));
    return all;
  }();
  // Most names share first letter and length with no reserved word: a bit per length under
  // each first letter settles them without hashing.
  static const auto lengths = [] {
    std::array<std::uint32_t, 128> bits{};
    for (std::string_view w : words) bits[w[0] & 127] |= 1u << std::min<size_t>(w.size(), 31);
    return bits;
  }();
  if (!(lengths[name[0] & 127] & (1u << std::min<size_t>(name.size(), 31)))) return false;
  return words.count(name) != 0;
}

bool StartsWith(std::string_view name, std::string_view prefix) {
  return name.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool NeedsGlslEscape(std::string_view name) {
  if (name.empty()) return false;
  for (std::string_view space : {"gl_", "GL_", "qv_", "QV_", "cg_"})
    if (StartsWith(name, space)) return true;
  return name.front() == '_' || name.back() == '_' || name.find("__") != std::string_view::npos ||
         IsReservedWord(name);
}

void AppendGlslName(std::string& out, std::string_view name) {
  if (!NeedsGlslEscape(name)) {
    out += name;
    return;
  }
  out += "cg_";
  for (char c : name) {
    if (c == '_') {
      out += "0_0";
    } else {
      out += c;
    }
  }
}

std::string GlslName(std::string_view name) {
  std::string out;
  AppendGlslName(out, name);
  return out;
}

std::string GeneratedName(std::string_view tag, int number, std::string_view name) {
  std::string out = "qv_";
  out += tag;
  if (number >= 0) out += std::to_string(number);
  out += '_';
  AppendGlslName(out, name);
  return out;
}

}  // namespace quenvail::cgc
