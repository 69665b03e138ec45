// The checks on the vertex program: the C run-time's assertion report for each check that
// starts failing, with its text, "file main" and its line in code/shaders.cpp, in the order the
// checks run; nothing while a check keeps failing; again once it fails anew.
#include <sstream>

#include "demo_support.h"
#include "frame.h"

namespace demo_test {
namespace {

// The defaults are the types under which each of the four size checks holds: float4x4 counts 16
// floats and float4 counts 4. The field order matters, because the AllFail case fills the struct
// by position.
struct VertexProgramTypes {
  std::string extraInput;  // an input the declaration does not provide, or ""
  std::string worldViewProj = "float4x4";
  std::string worldViewInv = "float4x4";
  std::string eyePosition = "float4";
  std::string lightVector = "float4";
};

// The right types, but for one field.
VertexProgramTypes With(std::string VertexProgramTypes::*field, const char* type) {
  // The pointer to member picks the field, so one helper serves all five. The other fields keep
  // their defaults, and a case can therefore fail only the check that its field feeds.
  VertexProgramTypes types;
  types.*field = type;
  return types;
}

// Pastes the five strings into a fixed program. The body reads only position and color, so
// changing a uniform's type changes its size without causing a type error in the body. An
// extraInput goes in as it stands and must bring its own trailing comma; an empty one leaves a
// blank line.
std::string VertexProgram(const VertexProgramTypes& types) {
  std::ostringstream text;
  text << "void main(float3 position : POSITION, float3 normal : NORMAL, float4 color : COLOR0,\n"
       << "          " << types.extraInput << "\n"
       << "          uniform " << types.worldViewProj << " worldViewProj,\n"
       << "          uniform " << types.worldViewInv << " worldViewInv,\n"
       << "          uniform " << types.eyePosition << " eyePosition,\n"
       << "          uniform " << types.lightVector << " lightVector,\n"
       << "          out float4 oPosition : POSITION, out float4 oColor : COLOR0)\n"
       << "{\n"
       << "    oPosition = float4(position * 0.01, 1.0);\n"
       << "    oColor = color;\n"
       << "}\n";
  return text.str();
}

// These texts must match the source of the checks character for character, including the spaces
// inside the outer parentheses: Report both searches code/shaders.cpp for them and puts them in
// the expected message.
const char* const kDeclarationCheck =
    "cgD3D9ValidateVertexDeclaration( my_CGprogram_vertex, declaration )";
const char* const kWorldViewProjCheck =
    "cgD3D9TypeToSize(cgGetParameterType(my_CGparam_worldViewProj)) == 16";
const char* const kWorldViewInvCheck =
    "cgD3D9TypeToSize(cgGetParameterType(my_CGparam_worldViewInv)) == 16";
const char* const kEyePositionCheck =
    "cgD3D9TypeToSize(cgGetParameterType(my_CGparam_eyePosition)) == 4";
const char* const kLightVectorCheck =
    "cgD3D9TypeToSize(cgGetParameterType(my_CGparam_lightVector)) == 4";

// The report the C run-time makes for a check of code/shaders.cpp.
std::string Report(const char* check) {
  // The line is looked up when the test runs, so moving a check within code/shaders.cpp needs no
  // change here. Rewording a check does, and then the expectation below names the text that was
  // not found.
  const int line = LineOf("code/shaders.cpp", check);
  EXPECT_GT(line, 0) << "no line of code/shaders.cpp holds " << check;
  return std::string("Assertion failed: ") + check + ", file main, line " + std::to_string(line) +
         "\n";
}

struct CheckCase {
  const char* name;
  VertexProgramTypes types;
  std::vector<const char*> failing;  // in the order they must be reported
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

// Each single failure is one wrong size: float3 is 3 floats instead of 4, float3x3 is 9 and
// float4x3 is 12 instead of 16. AllFail breaks all five at once, which is the case that shows
// their order.
const CheckCase kCases[] = {
    {"AllHold", {}, {}},
    {"EyePositionFloat3", With(&VertexProgramTypes::eyePosition, "float3"), {kEyePositionCheck}},
    {"LightVectorFloat3", With(&VertexProgramTypes::lightVector, "float3"), {kLightVectorCheck}},
    {"WorldViewProjFloat3x3",
     With(&VertexProgramTypes::worldViewProj, "float3x3"),
     {kWorldViewProjCheck}},
    {"WorldViewInvFloat4x3",
     With(&VertexProgramTypes::worldViewInv, "float4x3"),
     {kWorldViewInvCheck}},
    {"InputTheDeclarationLacks",
     With(&VertexProgramTypes::extraInput, "float2 uv : TEXCOORD0,"),
     {kDeclarationCheck}},
    {"AllFail",
     {"float4 weights : BLENDWEIGHT,", "float3x3", "float4", "float3", "float2"},
     {kDeclarationCheck, kWorldViewProjCheck, kWorldViewInvCheck, kEyePositionCheck,
      kLightVectorCheck}},
};

class CheckReportTest : public DemoTest, public ::testing::WithParamInterface<CheckCase> {};

// The first frame must write exactly the expected reports, and the two after it nothing. For
// AllHold the expected text is empty, so all three frames must be silent.
TEST_P(CheckReportTest, ReportsEachFailingCheckOnceInOrder) {
  const CheckCase& c = GetParam();
  ReplaceMedia("vertex_shader.cg", VertexProgram(c.types));
  std::string expected;
  for (const char* check : c.failing) expected += Report(check);

  std::string first, later;
  {
    StderrCapture capture;
    RenderFrame();
    first = capture.Text();
  }
  {
    // A second capture, begun after the first frame's text was taken, holds only what frames two
    // and three write.
    StderrCapture capture;
    RenderFrame();
    RenderFrame();
    later = capture.Text();
  }
  EXPECT_EQ(first, expected);
  EXPECT_EQ(later, "") << "a check that keeps failing is reported once";
}

INSTANTIATE_TEST_SUITE_P(VertexPrograms, CheckReportTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class CheckRecoveryTest : public DemoTest {};

TEST_F(CheckRecoveryTest, ACheckThatHoldsAgainIsReportedWhenItFailsAnew) {
  const std::string eyeFloat3 = VertexProgram(With(&VertexProgramTypes::eyePosition, "float3"));
  std::string errors;
  {
    StderrCapture capture;
    ReplaceMedia("vertex_shader.cg", eyeFloat3);
    RenderFrame();
    // The good program needs a rendered frame of its own between the two bad ones; without it the
    // check would simply keep failing and be reported once.
    ReplaceMedia("vertex_shader.cg", VertexProgram({}));
    RenderFrame();
    ReplaceMedia("vertex_shader.cg", eyeFloat3);
    RenderFrame();
    errors = capture.Text();
  }
  // Comparing the whole text also shows that the middle frame wrote nothing.
  EXPECT_EQ(errors, Report(kEyePositionCheck) + Report(kEyePositionCheck));
}

TEST_F(CheckRecoveryTest, ABrokenVertexProgramFailsEveryCheckAfterItsListing) {
  std::string errors;
  {
    StderrCapture capture;
    ReplaceMedia("vertex_shader.cg", "void main( {\n");
    RenderFrame();
    errors = capture.Text();
  }
  const std::string checks = Report(kDeclarationCheck) + Report(kWorldViewProjCheck) +
                             Report(kWorldViewInvCheck) + Report(kEyePositionCheck) +
                             Report(kLightVectorCheck);
  // Keeps the subtraction below from wrapping around when the output is shorter than the five
  // reports.
  ASSERT_GE(errors.size(), checks.size()) << errors;
  // Only the tail is compared, since the listing before it may have any length.
  EXPECT_EQ(errors.substr(errors.size() - checks.size()), checks);
  // Column 12 is the brace in "void main( {", counted from 1. Finding the message at offset 0
  // means nothing was written before it.
  EXPECT_EQ(errors.find("vertex_shader.cg(1,12) : error: expected a type before '{'"), 0u)
      << "the listing comes first: " << errors;
}

}  // namespace
}  // namespace demo_test
