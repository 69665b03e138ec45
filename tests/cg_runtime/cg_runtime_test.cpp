// The Cg core runtime on its own: handles, errors, compiling, listings, parameters, types.
#include <Cg/cg.h>
#include <Cg/cgD3D9.h>

#include <chrono>
#include <filesystem>

#include "demo_support.h"
#include "quenvail/cg_diagnostics.h"

namespace demo_test {
namespace {

// One program that covers the kinds of parameter queried below: varying inputs, outputs, a matrix,
// a struct, and a uniform that main never reads.
constexpr const char* kVertexProgram =
    "struct Light { float4 direction; float4 colour; };\n"
    "void main(float3 position : POSITION, float3 normal : NORMAL, float4 color : COLOR0,\n"
    "          uniform float4x4 worldViewProj, uniform float3 unused, uniform Light light,\n"
    "          out float4 oPosition : POSITION, out float4 oColor : COLOR0)\n"
    "{\n"
    "    oPosition = mul(worldViewProj, float4(position, 1.0));\n"
    "    oColor = color * light.colour * saturate(dot(normal, light.direction.xyz));\n"
    "}\n";

constexpr const char* kPixelProgram =
    "float4 main(float2 uv : TEXCOORD0, uniform sampler2D image) : COLOR\n"
    "{\n"
    "    return tex2D(image, uv);\n"
    "}\n";

constexpr const char* kBrokenProgram =
    "float4 main() : COLOR\n"
    "{\n"
    "    return missing;\n"
    "}\n";

// Gives each test a context of its own and checks afterwards that no program outlived it. It needs
// no device, as the compiling and the queries here work without one.
class CgRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The error state belongs to the runtime, not to a context, so it carries over from one test
    // to the next. The first and the latest error are kept apart, hence the two reads.
    cgGetError();
    cgGetFirstError();
    context_ = cgCreateContext();
  }
  void TearDown() override {
    // Destroying the context takes its programs with it, so tests needn't destroy what Compile
    // returned. The count covers the whole runtime: a test that makes a context of its own must
    // destroy that one too.
    cgDestroyContext(context_);
    EXPECT_EQ(quenvail::cg::LiveRuntimeObjects().programs, 0);
  }

  // Returns null when compiling fails, with the reason in the listing of context_. The program
  // belongs to context_. Pixel programs must name their profile, since the default is a vertex
  // one.
  CGprogram Compile(const char* source, CGprofile profile = CG_PROFILE_VS_3_0) {
    return cgCreateProgram(context_, CG_SOURCE, source, profile, "main", nullptr);
  }

  CGcontext context_ = nullptr;
};

// Each refused call is followed by cgGetError, which also clears the error. Without that read, a
// later check could pass on the error of an earlier call.
TEST_F(CgRuntimeTest, NullHandlesSetTheMatchingErrorAndReturnNothing) {
  EXPECT_EQ(cgCreateProgram(nullptr, CG_SOURCE, kPixelProgram, CG_PROFILE_PS_3_0, "main", nullptr),
            nullptr);
  EXPECT_EQ(cgGetError(), CG_INVALID_CONTEXT_HANDLE_ERROR);
  EXPECT_EQ(cgGetLastListing(nullptr), nullptr);
  EXPECT_EQ(cgGetError(), CG_INVALID_CONTEXT_HANDLE_ERROR);
  cgDestroyContext(nullptr);
  EXPECT_EQ(cgGetError(), CG_INVALID_CONTEXT_HANDLE_ERROR);

  EXPECT_EQ(cgGetNamedParameter(nullptr, "x"), nullptr);
  EXPECT_EQ(cgGetError(), CG_INVALID_PROGRAM_HANDLE_ERROR);
  // This query answers a bad handle with an empty string, unlike cgGetLastListing and
  // cgGetParameterName, which answer with null.
  EXPECT_STREQ(cgGetProgramString(nullptr, CG_COMPILED_PROGRAM), "");
  EXPECT_EQ(cgGetError(), CG_INVALID_PROGRAM_HANDLE_ERROR);
  cgDestroyProgram(nullptr);
  EXPECT_EQ(cgGetError(), CG_INVALID_PROGRAM_HANDLE_ERROR);
  EXPECT_EQ(cgD3D9ValidateVertexDeclaration(nullptr, nullptr), CG_FALSE);
  EXPECT_EQ(cgGetError(), CG_INVALID_PROGRAM_HANDLE_ERROR);
  // A failing HRESULT is negative, so this accepts whichever failure code is returned. The core
  // error is checked separately on the next line.
  EXPECT_LT(cgD3D9LoadProgram(nullptr, CG_TRUE, 0), 0);
  EXPECT_EQ(cgGetError(), CG_INVALID_PROGRAM_HANDLE_ERROR);
  EXPECT_LT(cgD3D9BindProgram(nullptr), 0);
  EXPECT_EQ(cgGetError(), CG_INVALID_PROGRAM_HANDLE_ERROR);

  EXPECT_EQ(cgGetParameterType(nullptr), CG_UNKNOWN_TYPE);
  EXPECT_EQ(cgGetError(), CG_INVALID_PARAM_HANDLE_ERROR);
  EXPECT_EQ(cgGetParameterName(nullptr), nullptr);
  EXPECT_EQ(cgGetError(), CG_INVALID_PARAM_HANDLE_ERROR);
  EXPECT_EQ(cgGetNextParameter(nullptr), nullptr);
  EXPECT_EQ(cgGetError(), CG_INVALID_PARAM_HANDLE_ERROR);
  EXPECT_EQ(cgIsParameterReferenced(nullptr), CG_FALSE);
  EXPECT_EQ(cgGetError(), CG_INVALID_PARAM_HANDLE_ERROR);
  const float values[16] = {};
  EXPECT_LT(cgD3D9SetUniform(nullptr, values), 0);
  EXPECT_EQ(cgGetError(), CG_INVALID_PARAM_HANDLE_ERROR);
  // The matrix is null as well, yet the error named is the parameter's.
  EXPECT_LT(cgD3D9SetUniformMatrix(nullptr, nullptr), 0);
  EXPECT_EQ(cgGetError(), CG_INVALID_PARAM_HANDLE_ERROR);
  EXPECT_LT(cgD3D9SetTexture(nullptr, nullptr), 0);
  EXPECT_EQ(cgGetError(), CG_INVALID_PARAM_HANDLE_ERROR);
  // An unknown type counts as no floats, so the two calls can be chained on a bad handle. The
  // inner call leaves its error pending, which is one reason SetUp reads errors first.
  EXPECT_EQ(cgD3D9TypeToSize(cgGetParameterType(nullptr)), 0u);
}

TEST_F(CgRuntimeTest, StaleHandlesAreRefusedLikeNullOnes) {
  // A separate context, because this test destroys it partway through while TearDown still
  // destroys context_.
  CGcontext context = cgCreateContext();
  CGprogram program =
      cgCreateProgram(context, CG_SOURCE, kPixelProgram, CG_PROFILE_PS_3_0, "main", nullptr);
  ASSERT_NE(program, nullptr) << cgGetLastListing(context);
  CGparameter image = cgGetNamedParameter(program, "image");
  ASSERT_NE(image, nullptr);
  cgDestroyContext(context);  // takes the program and its parameters with it

  EXPECT_EQ(cgIsContext(context), CG_FALSE);
  EXPECT_EQ(cgIsProgram(program), CG_FALSE);
  EXPECT_EQ(cgIsParameter(image), CG_FALSE);
  EXPECT_EQ(cgGetError(), CG_NO_ERROR) << "the cgIs calls only ask";

  // Destroying a second time must be refused by looking the handle up, without touching the freed
  // context.
  cgDestroyContext(context);
  EXPECT_EQ(cgGetError(), CG_INVALID_CONTEXT_HANDLE_ERROR);
  EXPECT_EQ(cgCreateProgram(context, CG_SOURCE, kPixelProgram, CG_PROFILE_PS_3_0, "main", nullptr),
            nullptr);
  EXPECT_EQ(cgGetError(), CG_INVALID_CONTEXT_HANDLE_ERROR);
  cgDestroyProgram(program);
  EXPECT_EQ(cgGetError(), CG_INVALID_PROGRAM_HANDLE_ERROR);
  EXPECT_EQ(cgGetNamedParameter(program, "image"), nullptr);
  EXPECT_EQ(cgGetError(), CG_INVALID_PROGRAM_HANDLE_ERROR);
  // Parameters go stale along with their program, even though nothing destroyed this one directly.
  EXPECT_EQ(cgGetParameterType(image), CG_UNKNOWN_TYPE);
  EXPECT_EQ(cgGetError(), CG_INVALID_PARAM_HANDLE_ERROR);
  EXPECT_LT(cgD3D9SetTexture(image, nullptr), 0);
  EXPECT_EQ(cgGetError(), CG_INVALID_PARAM_HANDLE_ERROR);
}

// Programs made and destroyed in turn (as the demo does every frame) reuse memory, never
// handles: the new program and its parameters answer to handles of their own, the old ones
// stay stale, and only a program's parameters are parameters.
TEST_F(CgRuntimeTest, ProgramsMadeAfterOthersWentHaveHandlesOfTheirOwn) {
  CGcontext context = cgCreateContext();
  CGprogram first =
      cgCreateProgram(context, CG_SOURCE, kPixelProgram, CG_PROFILE_PS_3_0, "main", nullptr);
  ASSERT_NE(first, nullptr) << cgGetLastListing(context);
  // Kept past its program's destruction so that its value can be compared with the new handle and
  // shown to be stale.
  CGparameter firstImage = cgGetNamedParameter(first, "image");
  cgDestroyProgram(first);
  CGprogram second =
      cgCreateProgram(context, CG_SOURCE, kPixelProgram, CG_PROFILE_PS_3_0, "main", nullptr);
  ASSERT_NE(second, nullptr);
  CGparameter secondImage = cgGetNamedParameter(second, "image");
  ASSERT_NE(secondImage, nullptr);

  // The source, profile and entry are the same both times, so only the handles can tell the two
  // programs apart.
  EXPECT_NE(second, first);
  EXPECT_NE(secondImage, firstImage);
  EXPECT_EQ(cgIsProgram(first), CG_FALSE);
  EXPECT_EQ(cgIsParameter(firstImage), CG_FALSE);
  EXPECT_EQ(cgGetParameterType(secondImage), CG_SAMPLER2D);
  EXPECT_STREQ(cgGetParameterName(secondImage), "image");
  EXPECT_STREQ(cgGetProgramString(second, CG_PROGRAM_ENTRY), "main");
  // Handles are opaque pointers, so a cast lets a live handle of another kind through the type
  // system. The runtime has to check the kind as well as whether the handle is live.
  EXPECT_EQ(cgIsParameter(reinterpret_cast<CGparameter>(second)), CG_FALSE);
  EXPECT_EQ(cgIsParameter(reinterpret_cast<CGparameter>(context)), CG_FALSE);
  // Only the second program is left: the first was destroyed, and the fixture's context_ has
  // compiled nothing in this test.
  EXPECT_EQ(quenvail::cg::LiveRuntimeObjects().programs, 1);

  cgDestroyContext(context);
  EXPECT_EQ(cgIsParameter(secondImage), CG_FALSE);
  EXPECT_EQ(quenvail::cg::LiveRuntimeObjects().parameters, 0);
}

TEST_F(CgRuntimeTest, ErrorsAreKeptUntilAskedAndReachTheCallback) {
  // Static so that the lambda can use it without a capture; a capturing lambda wouldn't convert to
  // the plain function pointer of a C callback. It is reset by hand because a static keeps its
  // value if the test is repeated in one process.
  static int calls = 0;
  calls = 0;
  cgSetErrorCallback([] { ++calls; });
  cgDestroyProgram(nullptr);
  cgGetParameterType(nullptr);
  // The callback is removed before the checks, so no later error, here or in another test, reaches
  // this counter.
  cgSetErrorCallback(nullptr);
  EXPECT_EQ(calls, 2);
  // Two errors were raised, program then parameter. cgGetFirstError gives the older and cgGetError
  // the newer, and a second cgGetError finds nothing left.
  EXPECT_EQ(cgGetFirstError(), CG_INVALID_PROGRAM_HANDLE_ERROR);
  EXPECT_EQ(cgGetError(), CG_INVALID_PARAM_HANDLE_ERROR);
  EXPECT_EQ(cgGetError(), CG_NO_ERROR);
  EXPECT_STRNE(cgGetErrorString(CG_COMPILER_ERROR), cgGetErrorString(CG_NO_ERROR));
  EXPECT_STRNE(cgGetErrorString(CG_INVALID_PARAM_HANDLE_ERROR), "");
}

TEST_F(CgRuntimeTest, CompiledProgramGivesGlslAndItsParameters) {
  CGprogram program = Compile(kVertexProgram);
  ASSERT_NE(program, nullptr) << cgGetLastListing(context_);
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // the version line.
  EXPECT_EQ(
      std::string(cgGetProgramString(program, CG_COMPILED_PROGRAM)).rfind("#version 330 core", 0),
      0u);
  EXPECT_STREQ(cgGetProgramString(program, CG_PROGRAM_PROFILE), "vs_3_0");
  EXPECT_STREQ(cgGetProgramString(program, CG_PROGRAM_ENTRY), "main");
  EXPECT_STREQ(cgGetProgramString(program, CG_PROGRAM_SOURCE), kVertexProgram);
  EXPECT_EQ(cgGetProgramContext(program), context_);

  std::vector<std::string> names;
  // The walk ends when cgGetNextParameter returns null. It stays at the top level: "light" is one
  // entry, and its members don't appear on their own.
  for (CGparameter p = cgGetFirstParameter(program, CG_PROGRAM); p; p = cgGetNextParameter(p))
    names.push_back(cgGetParameterName(p));
  // The order is that of main's parameter list, with uniforms and outputs in their places.
  // "unused" is listed although the program never reads it.
  EXPECT_EQ(names, (std::vector<std::string>{"position", "normal", "color", "worldViewProj",
                                             "unused", "light", "oPosition", "oColor"}));

  CGparameter wvp = cgGetNamedParameter(program, "worldViewProj");
  EXPECT_EQ(cgGetParameterType(wvp), CG_FLOAT4x4);
  EXPECT_EQ(cgGetParameterVariability(wvp), CG_UNIFORM);
  EXPECT_EQ(cgIsParameterReferenced(wvp), CG_TRUE);
  CGparameter unused = cgGetNamedParameter(program, "unused");
  EXPECT_EQ(cgGetParameterType(unused), CG_FLOAT3);
  // Declared but never read by main, so it can be found and has its type, yet it counts as
  // unreferenced.
  EXPECT_EQ(cgIsParameterReferenced(unused), CG_FALSE);
  CGparameter position = cgGetNamedParameter(program, "position");
  EXPECT_EQ(cgGetParameterType(position), CG_FLOAT3);
  EXPECT_EQ(cgGetParameterVariability(position), CG_VARYING);
  EXPECT_STREQ(cgGetParameterSemantic(position), "POSITION");
  CGparameter oColor = cgGetNamedParameter(program, "oColor");
  EXPECT_EQ(cgGetParameterDirection(oColor), CG_OUT);
  EXPECT_EQ(cgGetParameterType(cgGetNamedParameter(program, "light")), CG_STRUCT);
  // A struct's member is reached by its dotted name, and it has the member's own type rather than
  // CG_STRUCT.
  EXPECT_EQ(cgGetParameterType(cgGetNamedParameter(program, "light.colour")), CG_FLOAT4);
  EXPECT_EQ(cgGetNamedParameter(program, "nothing"), nullptr);
  EXPECT_EQ(cgGetError(), CG_NO_ERROR) << "a missing name is not an error";

  CGprogram pixel = Compile(kPixelProgram, CG_PROFILE_PS_3_0);
  ASSERT_NE(pixel, nullptr) << cgGetLastListing(context_);
  EXPECT_EQ(cgGetParameterType(cgGetNamedParameter(pixel, "image")), CG_SAMPLER2D);
}

TEST_F(CgRuntimeTest, FailedCompileReturnsNullWithItsListing) {
  // Catches what the failing compiles print, which would otherwise clutter the test's output.
  StderrCapture capture;
  EXPECT_EQ(Compile(kBrokenProgram, CG_PROFILE_PS_3_0), nullptr);
  EXPECT_EQ(cgGetError(), CG_COMPILER_ERROR);
  ASSERT_NE(cgGetLastListing(context_), nullptr);
  EXPECT_NE(
      std::string(cgGetLastListing(context_)).find("(3,12) : error: undefined variable 'missing'"),
      std::string::npos)
      << cgGetLastListing(context_);
  // The same source compiles as ps_3_0 elsewhere, so the failure comes from the profile, and the
  // error says so instead of CG_COMPILER_ERROR.
  EXPECT_EQ(Compile(kPixelProgram, CG_PROFILE_VS_1_1), nullptr);
  EXPECT_EQ(cgGetError(), CG_INVALID_PROFILE_ERROR);
  EXPECT_EQ(cgCreateProgram(context_, CG_OBJECT, kPixelProgram, CG_PROFILE_PS_3_0, "main", nullptr),
            nullptr);
  EXPECT_EQ(cgGetError(), CG_INVALID_ENUMERANT_ERROR);
  EXPECT_EQ(cgCreateProgramFromFile(context_, CG_SOURCE, "no such file.cg", CG_PROFILE_PS_3_0,
                                    "main", nullptr),
            nullptr);
  EXPECT_EQ(cgGetError(), CG_FILE_READ_ERROR);
}

// The same file is compiled again and again with its text changed in between. What counts is how
// often its listing reaches stderr, while every failing compile must still return null.
TEST_F(CgRuntimeTest, ListingIsPrintedOncePerDistinctTextOfAFile) {
  const qvtest::TempFolder folder("qv-listing");
  const std::filesystem::path file = folder / "listed.cg";
  const std::string name = file.string();
  auto compile = [&] {
    return cgCreateProgramFromFile(context_, CG_SOURCE, name.c_str(), CG_PROFILE_PS_3_0, "main",
                                   nullptr);
  };
  // The file's name with the error's position, which marks one printed listing of this file and
  // ignores any other output.
  const std::string marker = name + "(3,12)";
  auto save = [&](const std::string& text) {  // and left at rest: no save in progress
    WriteText(file, text);
    // Moves the write time one second back, so that the file doesn't look as if it had only just
    // been written.
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1));
  };
  std::string printed;
  {
    StderrCapture capture;
    save(kBrokenProgram);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(compile(), nullptr);
    // The comment is added after the last line, so the text differs while the error stays at
    // (3,12) and the marker still matches.
    save(std::string(kBrokenProgram) + "// changed\n");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(compile(), nullptr);
    save(kPixelProgram);
    EXPECT_NE(compile(), nullptr);
    save(kBrokenProgram);  // the first text again, after a good one
    EXPECT_EQ(compile(), nullptr);
    // Copied out while the capture still exists. The block then ends it before the count is
    // checked.
    printed = capture.Text();
  }
  std::filesystem::remove(file);
  // One listing for three compiles of the first text, one for three of the changed text, none for
  // the good one, and one when the first text comes back: 1 + 1 + 0 + 1 = 3.
  EXPECT_EQ(Occurrences(printed, marker), 3) << printed;
}

struct SizeCase {
  CGtype type;
  // The expected number of components, rows times columns, not bytes; 0 for a type that isn't
  // numeric.
  DWORD floats;
};

class TypeToSizeTest : public ::testing::TestWithParam<SizeCase> {};

// The type's Cg name ("float4x4"), or its number when it has none.
std::string TypeName(const SizeCase& c) {
  const std::string name = cgGetTypeString(c.type);
  // The result becomes part of a test's name, which GoogleTest requires to be unique. Types
  // without a name would all share one, so their number is used: 2000 gives "Type2000".
  return name.empty() || name == "unknown" ? "Type" + std::to_string(static_cast<int>(c.type))
                                           : name;
}

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// SizeCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << TypeName(c); }

TEST_P(TypeToSizeTest, CountsTheFloatsOfATypeAndNoneForOthers) {
  EXPECT_EQ(cgD3D9TypeToSize(GetParam().type), GetParam().floats)
      << cgGetTypeString(GetParam().type);
}

// Half, fixed, int and bool types count the same way as float ones: CG_FLOAT4x3 gives 4 * 3 = 12
// and CG_BOOL3x2 gives 3 * 2 = 6. Samplers, structs, arrays and strings give 0.
INSTANTIATE_TEST_SUITE_P(
    Types, TypeToSizeTest,
    ::testing::Values(SizeCase{CG_FLOAT4x4, 16}, SizeCase{CG_FLOAT4, 4}, SizeCase{CG_FLOAT3, 3},
                      SizeCase{CG_FLOAT2, 2}, SizeCase{CG_FLOAT, 1}, SizeCase{CG_FLOAT1, 1},
                      SizeCase{CG_FLOAT3x3, 9}, SizeCase{CG_FLOAT4x3, 12}, SizeCase{CG_FLOAT2x4, 8},
                      SizeCase{CG_FLOAT1x1, 1}, SizeCase{CG_HALF4, 4}, SizeCase{CG_HALF4x4, 16},
                      SizeCase{CG_FIXED3, 3}, SizeCase{CG_INT2, 2}, SizeCase{CG_INT4x4, 16},
                      SizeCase{CG_BOOL, 1}, SizeCase{CG_BOOL3x2, 6}, SizeCase{CG_SAMPLER2D, 0},
                      SizeCase{CG_SAMPLERCUBE, 0}, SizeCase{CG_STRUCT, 0}, SizeCase{CG_ARRAY, 0},
                      SizeCase{CG_STRING, 0},
                      // 2000: no type has it, and it is still a value the enumeration can hold.
                      SizeCase{CG_UNKNOWN_TYPE, 0}, SizeCase{static_cast<CGtype>(2000), 0}),
    [](const auto& info) { return TypeName(info.param); });

// Pins the numeric values as well as the names, since code that passes these constants on as plain
// integers depends on them. The lookups are checked in both directions, and none of them needs a
// context.
TEST(CgTypeNames, NamesAndValuesMatch) {
  EXPECT_EQ(CG_FLOAT4x4, 1064);
  EXPECT_EQ(CG_FLOAT4, 1048);
  EXPECT_EQ(CG_SAMPLER2D, 1066);
  EXPECT_EQ(CG_PROFILE_VS_3_0, 6156);
  EXPECT_EQ(CG_PROFILE_PS_3_0, 6164);
  EXPECT_EQ(CG_SOURCE, 4112);
  EXPECT_STREQ(cgGetTypeString(CG_FLOAT4x4), "float4x4");
  // The one-component vector keeps a name of its own, "half1".
  EXPECT_STREQ(cgGetTypeString(CG_HALF1), "half1");
  EXPECT_EQ(cgGetType("float3x2"), CG_FLOAT3x2);
  EXPECT_EQ(cgGetType("sampler2D"), CG_SAMPLER2D);
  EXPECT_STREQ(cgGetProfileString(CG_PROFILE_PS_3_0), "ps_3_0");
  EXPECT_EQ(cgGetProfile("vs_3_0"), CG_PROFILE_VS_3_0);
}

}  // namespace
}  // namespace demo_test
