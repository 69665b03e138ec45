// Names the GLSL side reserves, names the generator makes, and the scopes Cg shares with C:
// every word GLSL 3.30 reserves compiles as a variable, a function, a struct, a member and a
// parameter, and the GLSL is accepted by glslangValidator and by the real driver.
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <string_view>

#include "cg_support.h"

namespace {

using cgtest::Profile;

// Word lists packed many to a line.
// clang-format off
// GLSL 3.30, section 3.6: the keywords, then the words reserved for future use.
constexpr std::string_view kGlsl330Words[] = {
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
    "vec3", "vec4", "void", "volatile", "while",
};

// Words of later versions that drivers reserve in 3.30 shaders already (Mesa refuses dmat2).
constexpr std::string_view kLaterWords[] = {
    "atomic_uint", "buffer", "coherent", "dmat2", "dmat2x2", "dmat2x3", "dmat2x4", "dmat3",
    "dmat3x2", "dmat3x3", "dmat3x4", "dmat4", "dmat4x2", "dmat4x3", "dmat4x4", "iimage2DMS",
    "iimage2DMSArray", "iimage2DRect", "iimageCubeArray", "image2DMS", "image2DMSArray",
    "image2DRect", "imageCubeArray", "isamplerCubeArray", "patch", "precise", "readonly",
    "resource", "restrict", "sample", "samplerCubeArray", "samplerCubeArrayShadow", "shared",
    "subroutine", "uimage2DMS", "uimage2DMSArray", "uimage2DRect", "uimageCubeArray",
    "usamplerCubeArray", "writeonly",
};

// Built-in functions: a user name among them would hide the function the GLSL calls.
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
    "textureProjOffset", "textureSize", "transpose", "trunc", "uintBitsToFloat",
};
// clang-format on

// Cg's own keywords, which cannot be names at all, and Cg's type names, which can be names of
// variables but not of functions (a call is a constructor) or structs.
const std::set<std::string_view> kCgKeywords = {
    "break",  "const",  "continue", "discard", "do",      "else",     "extern", "false",
    "for",    "if",     "in",       "inline",  "inout",   "out",      "return", "shared",
    "static", "struct", "true",     "typedef", "uniform", "volatile", "while"};
const std::set<std::string_view> kCgTypeNames = {
    "bool",      "double",    "fixed",   "float",     "half",      "int",       "sampler1D",
    "sampler2D", "sampler3D", "texture", "texture1D", "texture2D", "texture3D", "void"};

const std::span<const std::string_view> kWordLists[] = {kGlsl330Words, kLaterWords,
                                                        kBuiltinFunctions};

enum class Use { Variable, Function, Struct, Member, Parameter, Global };

bool Usable(std::string_view word, Use use) {
  if (kCgKeywords.count(word)) return false;
  if (kCgTypeNames.count(word)) return use != Use::Function && use != Use::Struct;
  // main is the entry function itself.
  return word != "main" || (use != Use::Function && use != Use::Global);
}

// One pixel program using every usable word in one way, and then library functions whose GLSL
// is a built-in function or a helper of another name, which a user name must not hide.
std::string ProgramUsing(Use use) {
  std::string declarations, body;
  int n = 0;
  for (std::span<const std::string_view> list : kWordLists) {
    for (std::string_view w : list) {
      if (!Usable(w, use)) continue;
      std::string word(w), k = std::to_string(n++);
      switch (use) {
        case Use::Variable:
          body += "  float " + word + " = c.x + " + k + ";\n  sum += " + word + ";\n";
          break;
        case Use::Function:
          declarations += "float " + word + "(float x) { return x + " + k + "; }\n";
          body += "  sum += " + word + "(c.x);\n";
          break;
        case Use::Struct:
          declarations += "struct " + word + " { float a; };\n";
          body += "  " + word + " s" + k + ";\n  s" + k + ".a = c.x;\n  sum += s" + k + ".a;\n";
          break;
        case Use::Member:
          declarations += "  float " + word + ";\n";
          body += "  s." + word + " = c.x + " + k + ";\n  sum += s." + word + ";\n";
          break;
        case Use::Parameter:
          declarations += "float p" + k + "(float " + word + ") { return " + word + " * 2; }\n";
          body += "  sum += p" + k + "(c.x);\n";
          break;
        case Use::Global:
          declarations += "static float " + word + " = " + k + ";\n";
          body += "  sum += " + word + ";\n";
          break;
      }
    }
  }
  if (use == Use::Member) declarations = "struct S {\n" + declarations + "};\n";
  std::string local = use == Use::Member ? "  S s;\n" : "";
  return declarations + "uniform sampler2D image;\n" +
         "float4 main(float4 c : COLOR0, float2 uv : TEXCOORD0) : COLOR {\n  float sum = 0;\n" +
         local + body +
         "  float4 t = tex2D(image, uv) + tex2Dlod(image, c) + tex2Dproj(image, c);\n"
         "  int2 q = int2(c.xy) / int2(2, 0) + int2(c.xy) % 3;\n"
         "  float4 m = c < t ? c : t;\n"
         "  return lerp(c, t, 0.5) * frac(sum) * rsqrt(sum + 1) * fmod(sum, 2) * saturate(c) *\n"
         "         ddx(c.x) * atan2(c.y, c.x) * m * q.x;\n}\n";
}

std::string UseName(Use use) {
  constexpr const char* kNames[] = {"Variable", "Function",  "Struct",
                                    "Member",   "Parameter", "Global"};
  return kNames[static_cast<int>(use)];
}

// Compiles the program, and has glslangValidator and the driver (with a partner program of the
// other stage that passes COLOR0 and TEXCOORD0 on) accept its GLSL.
void ExpectAccepted(const std::string& source, Profile profile) {
  cgtest::CompileResult result = cgtest::Compile(source, profile);
  ASSERT_TRUE(result.ok) << result.listing;
  EXPECT_EQ(cgtest::GlslangErrors(result.shader), "");
  EXPECT_EQ(
      cgtest::DriverRefusal(
          result.shader,
          profile == Profile::VS_3_0
              ? "float4 main(float4 c : COLOR0, float2 uv : TEXCOORD0) : COLOR { return c + uv.x; }"
              : "void main(float4 p : POSITION, out float4 o : POSITION, out float4 c : COLOR0,\n"
                "          out float2 uv : TEXCOORD0) { o = p; c = p; uv = p.xy; }"),
      "");
}

class ReservedWord : public ::testing::TestWithParam<Use> {};

TEST_P(ReservedWord, CompilesToGlslThatGlslangAndTheDriverAccept) {
  ExpectAccepted(ProgramUsing(GetParam()), Profile::PS_3_0);
}

void PrintTo(Use use, std::ostream* os) { *os << UseName(use); }

INSTANTIATE_TEST_SUITE_P(Cg, ReservedWord,
                         ::testing::Values(Use::Variable, Use::Function, Use::Struct, Use::Member,
                                           Use::Parameter, Use::Global),
                         [](const auto& info) { return UseName(info.param); });

struct Program {
  const char* name;
  Profile profile;
  const char* source;
};

// User names that look like the generator's, or that the generator's names were once made of.
const Program kGeneratedLookingNames[] = {
    {"UserNamesInTheGeneratedSpaces", Profile::PS_3_0, R"(
uniform float cg_main;
uniform float4 qv_pc, qv_vc;
static float qv_result = 1, qv_i = 2, gl_Position = 3, GL_core_profile = 4;
static float QV_UNWRITTEN_COLOR0 = 5, a__b = 6, _x = 7, x_ = 8, cg_cg0_0main = 9, cg_a0_0_0b = 10;
float4 main(float4 c : COLOR0) : COLOR {
  return c * cg_main + qv_pc + qv_vc + qv_result + qv_i + gl_Position + GL_core_profile +
         QV_UNWRITTEN_COLOR0 + a__b + _x + x_ + cg_cg0_0main + cg_a0_0_0b;
})"},
    {"NumberedStructsAndOverloadsBesideNamesWithNumbers", Profile::PS_3_0, R"(
struct S_2 { float b; };
float f(float x) { return x; }
float f(half x) { return x * 2; }
float f_1(float x) { return x * 3; }
float f_2(float x) { return x * 4; }
float g() { struct S { float a; }; S s; s.a = 1; return s.a; }
float h() { struct S { float c; }; S s; s.c = 2; S_2 t; t.b = 3; return s.c + t.b; }
float4 main(float4 c : COLOR0) : COLOR {
  half y = c.y;
  return f(c.x) + f(y) + f_1(c.z) + f_2(c.w) + g() + h();
})"},
    {"EntryParametersNamedLikeTheEntryAndAGlobal", Profile::PS_3_0, R"(
uniform float4 x;
float4 g() { return x; }
float4 main(float4 main : COLOR0, uniform float4 x) : COLOR { return main * x + g(); })"},
    {"UniformEntryParameterNamedLikeAFunction", Profile::VS_3_0, R"(
float4 scale(float4 v) { return v * 2; }
float4 grow(float4 v) { return scale(v); }
float4 main(float4 p : POSITION, uniform float4 scale) : POSITION { return grow(p) + scale; })"},
};

class GeneratedLookingName : public ::testing::TestWithParam<Program> {};

TEST_P(GeneratedLookingName, CompilesToGlslThatGlslangAndTheDriverAccept) {
  ExpectAccepted(GetParam().source, GetParam().profile);
}

void PrintTo(const Program& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Cg, GeneratedLookingName, ::testing::ValuesIn(kGeneratedLookingNames),
                         [](const auto& info) { return std::string(info.param.name); });

struct Refusal {
  const char* name;
  const char* source;
  const char* diagnostic;  // a whole line of the listing
};

// Scopes as in C: parameters share the function's outermost block; a call names what the
// innermost declaration of its name is.
const Refusal kScopeRefusals[] = {
    {"LocalRedeclaresAParameter",
     "float4 main(float4 color : COLOR0) : COLOR {\n  float color = 0.5;\n  return color * color;\n}",
     "test.cg(2,9) : error: declaration of 'color' shadows a parameter"},
    {"CallThroughAParameterThatHidesTheFunction",
     "float color(float x) { return x; }\nfloat4 main(float4 color : COLOR0) : COLOR {\n"
     "  return color * color(0.5);\n}",
     "test.cg(3,18) : error: 'color' is a variable here, not a function"},
    {"CallThroughALocalThatHidesALibraryFunction",
     "float4 main(float4 c : COLOR0) : COLOR {\n  float dot = 1;\n  {\n    return dot(c, c) * dot;\n  }\n}",
     "test.cg(4,12) : error: 'dot' is a variable here, not a function"},
    {"FunctionAfterAGlobalOfItsName",
     "uniform float f;\nfloat f(float x) { return x; }\nfloat4 main() : COLOR { return f; }",
     "test.cg(2,7) : error: 'f' redeclared as a different kind of symbol"},
    {"GlobalAfterAFunctionOfItsName",
     "float f(float x) { return x; }\nfloat4 main() : COLOR { return f(1); }\nuniform float f;",
     "test.cg(3,15) : error: 'f' redeclared as a different kind of symbol"},
};

class ScopeRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ScopeRefusal, IsReportedAtItsLineAndColumn) {
  cgtest::CompileResult result = cgtest::Compile(GetParam().source, Profile::PS_3_0);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.listing.find(std::string(GetParam().diagnostic) + "\n"), std::string::npos)
      << result.listing;
}

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Cg, ScopeRefusal, ::testing::ValuesIn(kScopeRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// What C allows stays allowed: a parameter hidden in a nested block or a for statement, and a
// local that hides a function it does not call.
TEST(CgScopes, InnerBlocksMayHideParametersAndFunctions) {
  ExpectAccepted(R"(
float color(float x) { return x; }
float4 main(float4 c : COLOR0) : COLOR {
  float4 sum = color(c.x);
  { float c = 0.5; sum += c; }
  for (int c = 0; c < 2; c++) sum += c;
  float color = 2;
  return sum * color;
})",
                 Profile::PS_3_0);
}

}  // namespace
