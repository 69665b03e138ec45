// Reflection: every parameter the globals and the entry declare, referenced or not, with its
// type, variability, direction, semantic and registers.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>
#include <string>

#include "cg_support.h"

namespace {

using quenvail::cgc::Direction;
using quenvail::cgc::Parameter;
using quenvail::cgc::ParameterType;
using quenvail::cgc::Variability;

// Compiled as a pixel program and checked against kExpected, so adding, removing or reordering a
// declaration here means changing that table too. It mixes used and unused uniforms, an automatic
// and an explicit sampler, a uniform and a varying struct, and an output parameter. The static
// global gets no row although main reads it, and neither does main's returned COLOR.
constexpr const char* kProgram = R"(
struct Light { float3 dir; float4 color; };
struct PIn { float2 uv : TEXCOORD0; float4 tint : COLOR1; };
uniform float4x4 worldViewProj;
uniform float3x4 bone;
float4 unusedVector;
uniform float2 offset;
uniform float scale;
uniform int count;
uniform bool enabled;
uniform half4 halfColor;
uniform float4 palette[3];
uniform float4x4 bound : register(c20);
uniform Light light;
uniform sampler2D tex;
uniform samplerCUBE unusedCube;
uniform sampler3D volume : register(s4);
static float notAParameter = 1;
float4 main(PIn IN, float4 color : COLOR0, uniform float4 extra, uniform float4 unusedExtra,
            out float depth : DEPTH) : COLOR {
  depth = scale * count * enabled;
  float4 p = mul(worldViewProj, float4(offset, 0, 1)) + float4(mul(bone, halfColor), 0);
  return tex2D(tex, IN.uv) * color * extra + palette[2] + light.color + bound[0] +
         tex3D(volume, IN.tint.xyz) + notAParameter + p;
}
)";

// One row of an expected parameter list. The tables fill it by position, so the order of the
// fields here is the order of the columns in each table, and moving a field would shift the values
// of the rows.
struct Expected {
  const char* name;
  const char* typeName;
  ParameterType::Base base;
  // A vector counts as one row of N columns, so float4 is 1 by 4 while float3x4 is 3 by 4.
  // Scalars, samplers and structs are 1 by 1 with both flags below false.
  int rows, columns;
  bool isMatrix, isVector;
  // Zero for anything that is not an array. For a two-dimensional array it is the total number of
  // elements, so float2 c[4][3] gives 12.
  int arraySize;
  Variability variability;
  Direction direction;
  // Empty where there is none. An explicit binding such as register(c20) or TEXUNIT0 is not
  // reported here; it only shows in registerIndex.
  const char* semantic;
  // Constant registers for numeric uniforms and sampler registers for samplers, two separate
  // numberings that both start at 0. Varyings and unreferenced uniforms have index -1 and count 0.
  // A matrix takes one register per row, and an array that much for each element.
  int registerIndex, registerCount;
  // Numeric members of a uniform struct are marked together: main reads only light.color, yet
  // light.dir is expected as referenced and holds register 15. Sampler members, and members of a
  // varying struct, are marked one by one.
  bool referenced;
};

using B = ParameterType::Base;
// Short names that keep each table row on one line.
constexpr auto U = Variability::Uniform;
constexpr auto V = Variability::Varying;
constexpr auto In = Direction::In;
constexpr auto Out = Direction::Out;

// Unreferenced uniforms are listed without registers; the others fill the registers around
// the explicit bindings in declaration order.
const Expected kExpected[] = {
    {"worldViewProj", "float4x4", B::Float, 4, 4, true, false, 0, U, In, "", 0, 4, true},
    {"bone", "float3x4", B::Float, 3, 4, true, false, 0, U, In, "", 4, 3, true},
    {"unusedVector", "float4", B::Float, 1, 4, false, true, 0, U, In, "", -1, 0, false},
    {"offset", "float2", B::Float, 1, 2, false, true, 0, U, In, "", 7, 1, true},
    {"scale", "float", B::Float, 1, 1, false, false, 0, U, In, "", 8, 1, true},
    {"count", "int", B::Int, 1, 1, false, false, 0, U, In, "", 9, 1, true},
    {"enabled", "bool", B::Bool, 1, 1, false, false, 0, U, In, "", 10, 1, true},
    {"halfColor", "half4", B::Half, 1, 4, false, true, 0, U, In, "", 11, 1, true},
    {"palette", "float4", B::Float, 1, 4, false, true, 3, U, In, "", 12, 3, true},
    {"bound", "float4x4", B::Float, 4, 4, true, false, 0, U, In, "", 20, 4, true},
    {"light", "Light", B::Struct, 1, 1, false, false, 0, U, In, "", 15, 2, true},
    {"light.dir", "float3", B::Float, 1, 3, false, true, 0, U, In, "", 15, 1, true},
    {"light.color", "float4", B::Float, 1, 4, false, true, 0, U, In, "", 16, 1, true},
    {"tex", "sampler2D", B::Sampler2D, 1, 1, false, false, 0, U, In, "", 0, 1, true},
    {"unusedCube", "samplerCUBE", B::SamplerCube, 1, 1, false, false, 0, U, In, "", -1, 0, false},
    {"volume", "sampler3D", B::Sampler3D, 1, 1, false, false, 0, U, In, "", 4, 1, true},
    {"IN", "PIn", B::Struct, 1, 1, false, false, 0, V, In, "", -1, 0, true},
    {"IN.uv", "float2", B::Float, 1, 2, false, true, 0, V, In, "TEXCOORD0", -1, 0, true},
    {"IN.tint", "float4", B::Float, 1, 4, false, true, 0, V, In, "COLOR1", -1, 0, true},
    {"color", "float4", B::Float, 1, 4, false, true, 0, V, In, "COLOR0", -1, 0, true},
    {"extra", "float4", B::Float, 1, 4, false, true, 0, U, In, "", 17, 1, true},
    {"unusedExtra", "float4", B::Float, 1, 4, false, true, 0, U, In, "", -1, 0, false},
    {"depth", "float", B::Float, 1, 1, false, false, 0, V, Out, "DEPTH", -1, 0, true},
};

// Compares a compiled parameter list with a table, entry by entry and in order. N is deduced from
// the table, so a new row is counted without further change. The table must cover the whole list
// passed in; to check a part, the caller copies that range into a vector of its own.
template <std::size_t N>
void ExpectParameters(const std::vector<Parameter>& parameters, const Expected (&expected)[N]) {
  // Stops before the loop when the sizes differ, since the loop indexes both lists up to N. A
  // fatal assertion leaves only this function, so the calling test still goes on to its remaining
  // checks.
  ASSERT_EQ(parameters.size(), N);
  for (size_t i = 0; i < N; ++i) {
    const Expected& e = expected[i];
    const Parameter& p = parameters[i];
    // The checks below are the same for each row, so the trace puts the parameter's name into a
    // failure message.
    SCOPED_TRACE(e.name);
    EXPECT_EQ(p.name, e.name);
    EXPECT_EQ(p.type.name, e.typeName);
    EXPECT_EQ(p.type.base, e.base);
    EXPECT_EQ(p.type.rows, e.rows);
    EXPECT_EQ(p.type.columns, e.columns);
    EXPECT_EQ(p.type.isMatrix, e.isMatrix);
    EXPECT_EQ(p.type.isVector, e.isVector);
    EXPECT_EQ(p.type.arraySize, e.arraySize);
    EXPECT_EQ(p.variability, e.variability);
    EXPECT_EQ(p.direction, e.direction);
    EXPECT_EQ(p.semantic, e.semantic);
    EXPECT_EQ(p.registerIndex, e.registerIndex);
    EXPECT_EQ(p.registerCount, e.registerCount);
    EXPECT_EQ(p.referenced, e.referenced);
  }
}

// Covers the full list for one pixel program, then the shader's own register summary. The
// automatic constants run from 0 to 17: 0 to 16 for the globals apart from bound, with extra, an
// entry parameter, after them at 17.
TEST(CgReflection, ListsEveryParameterWithTypeRegistersAndReference) {
  cgtest::CompileResult result = cgtest::Compile(kProgram, cgtest::Profile::PS_3_0);
  ASSERT_TRUE(result.ok) << result.listing;
  ExpectParameters(result.parameters, kExpected);
  // Registers up to the explicitly bound matrix at c20..c23 are uploaded.
  EXPECT_EQ(result.shader.constantRegisterCount, 24u);
  // The samplers are indexed by register. tex takes 0 as the first referenced one, and volume sits
  // at 4 because it is bound there, not because the slots between are filled.
  EXPECT_EQ(result.shader.samplers[0], quenvail::SamplerKind::Sampler2D);
  EXPECT_EQ(result.shader.samplers[1], quenvail::SamplerKind::None);  // unreferenced
  EXPECT_EQ(result.shader.samplers[4], quenvail::SamplerKind::Sampler3D);
}

// Samplers inside structs take sampler registers of their own (explicit ones first, then in
// declaration order); a varying struct's uniform members take registers and make it mixed.
constexpr const char* kStructSamplerProgram = R"(
struct layer { float2 size; sampler2D image; float2 texel; };
struct input { float2 video_size; sampler2D texture : TEXUNIT0; };
struct PIn { float2 uv : TEXCOORD0; uniform float4 tint; sampler2D mask; };
uniform sampler2D first;
float4 look(layer l, float2 uv) { return tex2D(l.image, uv + l.texel) * l.size.x; }
float4 main(PIn IN, uniform layer BASE, uniform input ORIG, uniform layer LAST : register(c10))
    : COLOR {
  return look(BASE, IN.uv) + look(LAST, IN.uv) + tex2D(ORIG.texture, IN.uv) * IN.tint +
         tex2D(IN.mask, IN.uv) + tex2D(first, IN.uv);
})";

// Expected for a struct parameter that has both varying and uniform members, as IN does here with
// uv beside tint and mask. The members keep their own variability.
constexpr auto M = Variability::Mixed;
constexpr auto S2 = B::Sampler2D;
// ORIG.texture is bound to unit 0, so the others fill in around it: first gets 1, IN.mask 2,
// BASE.image 3 and LAST.image 4. Among the constants IN.tint gets 0, BASE 1 and 2, ORIG 3, and
// LAST starts at its bound c10. BASE.image stands between size and texel but uses no constant
// register, so these stay adjacent.
const Expected kStructSamplerExpected[] = {
    {"first", "sampler2D", S2, 1, 1, false, false, 0, U, In, "", 1, 1, true},
    {"IN", "PIn", B::Struct, 1, 1, false, false, 0, M, In, "", -1, 0, true},
    {"IN.uv", "float2", B::Float, 1, 2, false, true, 0, V, In, "TEXCOORD0", -1, 0, true},
    {"IN.tint", "float4", B::Float, 1, 4, false, true, 0, U, In, "", 0, 1, true},
    {"IN.mask", "sampler2D", S2, 1, 1, false, false, 0, U, In, "", 2, 1, true},
    {"BASE", "layer", B::Struct, 1, 1, false, false, 0, U, In, "", 1, 2, true},
    {"BASE.size", "float2", B::Float, 1, 2, false, true, 0, U, In, "", 1, 1, true},
    {"BASE.image", "sampler2D", S2, 1, 1, false, false, 0, U, In, "", 3, 1, true},
    {"BASE.texel", "float2", B::Float, 1, 2, false, true, 0, U, In, "", 2, 1, true},
    {"ORIG", "input", B::Struct, 1, 1, false, false, 0, U, In, "", 3, 1, true},
    {"ORIG.video_size", "float2", B::Float, 1, 2, false, true, 0, U, In, "", 3, 1, true},
    {"ORIG.texture", "sampler2D", S2, 1, 1, false, false, 0, U, In, "", 0, 1, true},
    {"LAST", "layer", B::Struct, 1, 1, false, false, 0, U, In, "", 10, 2, true},
    {"LAST.size", "float2", B::Float, 1, 2, false, true, 0, U, In, "", 10, 1, true},
    {"LAST.image", "sampler2D", S2, 1, 1, false, false, 0, U, In, "", 4, 1, true},
    {"LAST.texel", "float2", B::Float, 1, 2, false, true, 0, U, In, "", 11, 1, true},
};

// Beyond the table, this checks that the highest constant used, LAST.texel at c11, gives a count
// of 12 although c4 to c9 are unused, and that the sampler is taken out of the generated struct.
TEST(CgReflection, StructSamplersAndUniformMembersTakeTheirOwnRegisters) {
  cgtest::CompileResult result = cgtest::Compile(kStructSamplerProgram, cgtest::Profile::PS_3_0);
  ASSERT_TRUE(result.ok) << result.listing;
  ExpectParameters(result.parameters, kStructSamplerExpected);
  EXPECT_EQ(result.shader.constantRegisterCount, 12u);
  // The five samplers fill registers 0 to 4 without a gap, so 5 must be the first empty one.
  for (int s = 0; s < 5; ++s)
    EXPECT_EQ(result.shader.samplers[s], quenvail::SamplerKind::Sampler2D);
  EXPECT_EQ(result.shader.samplers[5], quenvail::SamplerKind::None);
  // The numeric members stay in the GLSL struct, the sampler goes out of it.
  EXPECT_NE(result.shader.glsl.find("struct qv_t_layer {\n  vec2 size;\n  vec2 texel;\n};"),
            std::string::npos)
      << result.shader.glsl;
}

// A two-dimensional uniform array takes its elements' registers row after row; reflection
// gives both of its sizes.
TEST(CgReflection, TwoDimensionalArraysGiveBothSizes) {
  // c has 4 * 3 = 12 elements of one register each and so takes 0 to 11. m has 2 * 2 = 4 matrices
  // of two rows each and takes the next 8, 12 to 19, which makes 20 in all. The program reads only
  // the last element of each array, yet the whole array is given registers.
  cgtest::CompileResult result = cgtest::Compile(R"(
uniform float2 c[4][3];
uniform float2x2 m[2][2];
float4 main() : COLOR { return c[3][2].xyxy + m[1][1][0].xyxy; })",
                                                 cgtest::Profile::PS_3_0);
  ASSERT_TRUE(result.ok) << result.listing;
  const Expected expected[] = {
      {"c", "float2", B::Float, 1, 2, false, true, 12, U, In, "", 0, 12, true},
      {"m", "float2x2", B::Float, 2, 2, true, false, 4, U, In, "", 12, 8, true},
  };
  ExpectParameters(result.parameters, expected);
  // The row size is the inner dimension, 3 for c[4][3]. The outer one follows from the total: 12 /
  // 3 = 4.
  EXPECT_EQ(result.parameters[0].type.arrayRowSize, 3);
  EXPECT_EQ(result.parameters[1].type.arrayRowSize, 2);
  EXPECT_EQ(result.shader.constantRegisterCount, 20u);
  EXPECT_EQ(cgtest::GlslangErrors(result.shader), "");
}

// A vertex program's samplers are its registers s0..s3, named qv_vs<i>.
TEST(CgReflection, VertexSamplersAreRegistersZeroToThree) {
  // h is bound to unit 2, so v and c take 0 and 1 in declaration order and register 3 stays empty.
  // Three different sampler kinds are used so that a swapped register shows up in the kinds
  // expected below.
  cgtest::CompileResult result = cgtest::Compile(R"(
float4 main(float4 p : POSITION, uniform sampler2D h : TEXUNIT2, uniform sampler3D v,
            uniform samplerCUBE c) : POSITION {
  return p + tex2Dlod(h, p) + tex3Dlod(v, p) + texCUBElod(c, p);
})",
                                                 cgtest::Profile::VS_3_0);
  ASSERT_TRUE(result.ok) << result.listing;
  using quenvail::SamplerKind;
  const std::array<SamplerKind, 4> expected = {SamplerKind::Sampler3D, SamplerKind::SamplerCube,
                                               SamplerKind::Sampler2D, SamplerKind::None};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(result.shader.samplers[s], expected[s]) << s;
  for (const char* name :
       {"uniform sampler2D qv_vs2;", "uniform sampler3D qv_vs0;", "uniform samplerCube qv_vs1;"})
    EXPECT_NE(result.shader.glsl.find(name), std::string::npos) << name;
  // The names qv_vs0 to qv_vs2 do not contain this text, because a v follows the underscore. The
  // search therefore finds only names that begin with qv_s.
  EXPECT_EQ(result.shader.glsl.find("qv_s"), std::string::npos);
  EXPECT_EQ(cgtest::GlslangErrors(result.shader), "");

  // All five samplers are read, so each needs a register. The first four use up 0 to 3, and the
  // error must name e, the one left over.
  cgtest::CompileResult five = cgtest::Compile(R"(
float4 main(float4 p : POSITION, uniform sampler2D a, uniform sampler2D b, uniform sampler2D c,
            uniform sampler2D d, uniform sampler2D e) : POSITION {
  return tex2Dlod(a, p) + tex2Dlod(b, p) + tex2Dlod(c, p) + tex2Dlod(d, p) + tex2Dlod(e, p);
})",
                                               cgtest::Profile::VS_3_0);
  EXPECT_FALSE(five.ok);
  EXPECT_NE(five.listing.find("too many sampler registers for 'e'"), std::string::npos)
      << five.listing;
}

// Registers are counted over what the entry reads: the file's pixel samplers do not count
// against the vertex entry's four, nor do its unread struct member samplers, and an unread
// parameter naming a taken unit overlaps nothing. Everything stays listed.
constexpr const char* kSamplersOfBothEntries = R"(
uniform sampler2D a, b, c, d;
uniform sampler2D e : TEXUNIT0;
struct prev { uniform sampler2D texture; float2 tex_coord; };
float4 blend(float2 uv) { return tex2D(a, uv) + tex2D(b, uv) + tex2D(c, uv) + tex2D(d, uv); }
void main_vertex(float4 p : POSITION, prev PREV, prev PREV1, prev PREV2, prev PREV3, prev PREV4,
                 uniform sampler2D heights : TEXUNIT0, uniform sampler2D unread : TEXUNIT0,
                 out float4 op : POSITION, out float2 uv : TEXCOORD0) {
  op = p + tex2Dlod(heights, p);
  uv = PREV.tex_coord + PREV1.tex_coord + PREV2.tex_coord + PREV3.tex_coord + PREV4.tex_coord;
}
float4 main_fragment(float2 uv : TEXCOORD0, uniform prev PREV) : COLOR {
  return blend(uv) + tex2D(e, uv) + tex2D(PREV.texture, uv);
})";

// Compiles one source for both entries. blend is called only from main_fragment, so a to d have
// registers in the pixel program and none in the vertex program, while both programs list them.
TEST(CgReflection, RegistersAreCountedOverWhatTheEntryReads) {
  cgtest::CompileResult vertex =
      cgtest::Compile(kSamplersOfBothEntries, cgtest::Profile::VS_3_0, "main_vertex");
  ASSERT_TRUE(vertex.ok) << vertex.listing;
  const Expected kVertex[] = {
      {"a", "sampler2D", S2, 1, 1, false, false, 0, U, In, "", -1, 0, false},
      {"b", "sampler2D", S2, 1, 1, false, false, 0, U, In, "", -1, 0, false},
      {"c", "sampler2D", S2, 1, 1, false, false, 0, U, In, "", -1, 0, false},
      {"d", "sampler2D", S2, 1, 1, false, false, 0, U, In, "", -1, 0, false},
      {"e", "sampler2D", S2, 1, 1, false, false, 0, U, In, "", -1, 0, false},
  };
  // The helper wants equal sizes, so the five globals are copied out of the longer list.
  ExpectParameters(std::vector<Parameter>(vertex.parameters.begin(), vertex.parameters.begin() + 5),
                   kVertex);
  // The globals come first, then the entry's parameters in order: p, five PREV structs with a row
  // for the struct and one for each of its two members, the two samplers, and the two outputs, 25
  // in all.
  ASSERT_EQ(vertex.parameters.size(), 5u + 1 + 5 * 3 + 2 + 2);
  for (int i = 0; i < 5; ++i) {
    // Index 5 is p, so struct i starts at 6 + 3 * i and its texture is the row after. For i = 2
    // that is 13, PREV2.texture. The name check below catches a shift in this layout.
    const Parameter& texture = vertex.parameters[6 + 3 * i + 1];
    EXPECT_EQ(texture.name.substr(texture.name.find('.')), ".texture");
    EXPECT_EQ(texture.registerIndex, -1) << texture.name;
    EXPECT_FALSE(texture.referenced) << texture.name;
  }
  const Expected kVertexSamplers[] = {
      {"heights", "sampler2D", S2, 1, 1, false, false, 0, U, In, "", 0, 1, true},
      {"unread", "sampler2D", S2, 1, 1, false, false, 0, U, In, "", -1, 0, false},
  };
  // The structs end at index 20, so heights and unread are 21 and 22. Both name unit 0, but only
  // heights is read and takes it.
  ExpectParameters(
      std::vector<Parameter>(vertex.parameters.begin() + 21, vertex.parameters.begin() + 23),
      kVertexSamplers);
  EXPECT_EQ(vertex.shader.samplers[0], quenvail::SamplerKind::Sampler2D);
  EXPECT_EQ(vertex.shader.samplers[1], quenvail::SamplerKind::None);
  // p and the tex_coord of each of the five structs, which count as inputs even though they have
  // no semantic.
  EXPECT_EQ(vertex.shader.inputs.size(), 6u);

  cgtest::CompileResult pixel =
      cgtest::Compile(kSamplersOfBothEntries, cgtest::Profile::PS_3_0, "main_fragment");
  ASSERT_TRUE(pixel.ok) << pixel.listing;
  // e is bound to unit 0, so a to d move up to 1 to 4 and PREV.texture takes 5. That a to d are
  // referenced shows that reads inside a called helper count for the entry.
  const Expected kPixel[] = {
      {"a", "sampler2D", S2, 1, 1, false, false, 0, U, In, "", 1, 1, true},
      {"b", "sampler2D", S2, 1, 1, false, false, 0, U, In, "", 2, 1, true},
      {"c", "sampler2D", S2, 1, 1, false, false, 0, U, In, "", 3, 1, true},
      {"d", "sampler2D", S2, 1, 1, false, false, 0, U, In, "", 4, 1, true},
      {"e", "sampler2D", S2, 1, 1, false, false, 0, U, In, "", 0, 1, true},
      {"uv", "float2", B::Float, 1, 2, false, true, 0, V, In, "TEXCOORD0", -1, 0, true},
      {"PREV", "prev", B::Struct, 1, 1, false, false, 0, U, In, "", 0, 1, true},
      {"PREV.texture", "sampler2D", S2, 1, 1, false, false, 0, U, In, "", 5, 1, true},
      // The struct's numeric part keeps its register as a whole.
      {"PREV.tex_coord", "float2", B::Float, 1, 2, false, true, 0, U, In, "", 0, 1, true},
  };
  ExpectParameters(pixel.parameters, kPixel);
}

// A program whose lists of calls, globals and member paths read are long (the checker searches
// the first few of a list and looks the rest up): a helper per even global, each called twice
// and each reading a struct uniform's member, so the entry parameter's member paths come late
// in the list of reads: read whole, in part, or not at all.
TEST(CgReflection, ReadsAreFoundInLongLists) {
  // The source is generated: 60 plain and 60 struct globals, of which the even-numbered ones are
  // read through 30 helpers. Keep both counts large enough for the lists to stay long, and
  // kMembers at 3 or more so that each of the three ways of reading a member occurs.
  constexpr int kGlobals = 60;
  constexpr int kMembers = 7;
  std::ostringstream source;
  source << "struct Inner { float4 a; float4 b; };\nfloat4 whole(Inner v) { return v.a + v.b; }\n"
         << "struct Many {";
  for (int i = 0; i < kMembers; ++i) source << " Inner p" << i << ";";
  source << " };\n";
  for (int i = 0; i < kGlobals; ++i)
    source << "uniform float4 g" << i << ";\nuniform Inner u" << i << ";\n";
  for (int i = 0; i < kGlobals; i += 2)
    source << "float4 h" << i << "(float4 x) { return x + g" << i << " + u" << i << ".a; }\n";
  source << "float4 main(Many IN, float4 c : COLOR0) : COLOR {\n  float4 r = c;\n";
  // Two passes over the helpers make 60 calls, so each callee appears twice in the list of calls.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < kGlobals; i += 2) source << "  r = h" << i << "(r);\n";
  // The remainder of i by 3 picks the case. p0, p3 and p6 are not read, p1 and p4 have only their
  // a read, twice, and p2 and p5 are passed whole to a function and have b read as well.
  for (int i = 0; i < kMembers; ++i) {
    if (i % 3 == 1) source << "  r += IN.p" << i << ".a + IN.p" << i << ".a;\n";
    if (i % 3 == 2) source << "  r += whole(IN.p" << i << ") + IN.p" << i << ".b;\n";
  }
  source << "  return r;\n}\n";
  cgtest::CompileResult result = cgtest::Compile(source.str(), cgtest::Profile::PS_3_0);
  ASSERT_TRUE(result.ok) << result.listing;
  // Keyed by name so that the checks do not depend on the order of the list. The lookups use at(),
  // which throws for a missing name, so an unread parameter must still be listed and not merely
  // count as false.
  std::map<std::string, bool> referenced;
  for (const Parameter& p : result.parameters) referenced[p.name] = p.referenced;
  for (int i = 0; i < kGlobals; ++i) {
    const std::string n = std::to_string(i);
    SCOPED_TRACE(n);
    EXPECT_EQ(referenced.at(std::string("g").append(n)), i % 2 == 0);
    EXPECT_EQ(referenced.at(std::string("u").append(n)), i % 2 == 0);
  }
  for (int i = 0; i < kMembers; ++i) {
    const std::string n = std::to_string(i);
    SCOPED_TRACE(n);
    // A member that is itself a struct counts as referenced when any part of it is read. For p1
    // the struct and a are true and b is false; for p2 all three are true; for p3 none is.
    EXPECT_EQ(referenced.at(std::string("IN.p").append(n)), i % 3 != 0);
    EXPECT_EQ(referenced.at(std::string("IN.p").append(n).append(".a")), i % 3 != 0);
    EXPECT_EQ(referenced.at(std::string("IN.p").append(n).append(".b")), i % 3 == 2);
  }
}

// The signature the device links by: inputs in attribute order, varyings by semantic.
TEST(CgReflection, ShaderSignatureOfTheDemoKindOfVertexProgram) {
  // The inputs are deliberately not a plain run of semantics: the texture coordinate has index 2
  // but comes fourth, so its usage index and its attribute location differ.
  cgtest::CompileResult result = cgtest::Compile(R"(
void main(float3 position : POSITION, float3 normal : NORMAL, float4 color : COLOR0,
          float2 uv : TEXCOORD2, uniform float4x4 worldViewProj,
          out float4 oPosition : POSITION, out float4 oColor : COLOR0, out float2 oUv : TEXCOORD0,
          out float fog : FOG) {
  oPosition = mul(worldViewProj, float4(position, 1));
  oColor = color * normal.x;
  oUv = uv;
  fog = 1;
})",
                                                 cgtest::Profile::VS_3_0);
  ASSERT_TRUE(result.ok) << result.listing;
  // Each pair is a Direct3D declaration usage and its index: position 0, normal 3, colour 10 and
  // texture coordinate 5, the last with index 2 from TEXCOORD2.
  const std::vector<quenvail::VertexInput> inputs = {{0, 0}, {3, 0}, {10, 0}, {5, 2}};
  EXPECT_EQ(result.shader.inputs, inputs);
  // The position output is not among the varyings; it goes to gl_Position, as the last check
  // shows.
  EXPECT_EQ(result.shader.varyings, (std::vector<std::string>{"COLOR0", "TEXCOORD0", "FOG"}));
  EXPECT_EQ(result.shader.constantRegisterCount, 4u);
  EXPECT_EQ(result.shader.stage, quenvail::ShaderStage::Vertex);
  // The location is the place in the inputs list, 3 for the fourth entry, while the name keeps the
  // semantic's own index.
  EXPECT_NE(result.shader.glsl.find("layout(location = 3) in vec4 qv_in_TEXCOORD2;"),
            std::string::npos);
  EXPECT_NE(result.shader.glsl.find("gl_Position = qv_finishPosition(oPosition);"),
            std::string::npos);
}

}  // namespace
