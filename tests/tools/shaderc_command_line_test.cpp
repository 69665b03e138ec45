// quenvail-shaderc from the command line: each case gives arguments (and standard input) and
// names the exit status and what standard output and standard error hold.
#include "tool_run.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;

// A use of an undefined name, whose column is that of 'nothing'.
constexpr const char* kUndefined = "float4 main() : COLOR { return nothing; }\n";
// A statement without its ';' at the end of line 2.
constexpr const char* kMissingSemicolon =
    "float4 main() : COLOR {\n  float4 c = float4(1, 2, 3, 4)\n  return c;\n}\n";
// A return statement without its ';', the block's '}' right after it on line 2.
constexpr const char* kReturnWithoutSemicolon =
    "float4 main() : COLOR {\n  return float4(1, 2, 3, 4) }\n";
// A float4 narrowed to a float2: a warning only.
constexpr const char* kTruncation =
    "float4 main() : COLOR { float2 v = float4(1, 2, 3, 4); return float4(v, 0, 1); }\n";

struct ShadercCase {
  const char* name;
  std::vector<std::string> arguments;  // "{dir}" stands for the scratch folder
  int status;
  std::string out;  // a pattern standard output matches; "^$": empty; "{dir}" as above
  std::string err;  // likewise for standard error
  std::string outNot = "";  // a pattern standard output must not match; "" for none
  std::string input = "";   // standard input
  std::string written = "";  // a file that must hold GLSL afterwards
};

const std::string kVersionLine = std::string("^quenvail-shaderc ") + QV_VERSION + "\n$";
const std::string kUsageLine = "usage: quenvail-shaderc -profile vs_3_0\\|ps_3_0";

const ShadercCase kCases[] = {
    {"Help", {"--help"}, 0, kUsageLine + "[\\s\\S]*-reflect\\[=json\\][\\s\\S]*-fdiagnostics-format=cg\\|gcc", "^$"},
    {"ShortHelp", {"-h"}, 0, "standard input, named <stdin>[\\s\\S]*exit status", "^$"},
    {"Version", {"--version"}, 0, kVersionLine, "^$"},
    {"NoArguments", {}, 2, "^$", "^quenvail-shaderc: no -profile given\n" + kUsageLine},
    {"NoProfile", {"{dir}/good.cg"}, 2, "^$", "^quenvail-shaderc: no -profile given\n" + kUsageLine},
    {"NoInput", {"-profile", "ps_3_0"}, 2, "^$", "no input file"},
    {"UnknownOption", {"-profile", "ps_3_0", "-O3", "{dir}/good.cg"}, 2, "^$", "unknown option '-O3'"},
    {"MissingValue", {"{dir}/good.cg", "-profile", "ps_3_0", "-entry"}, 2, "^$", "-entry needs a value"},
    {"UnknownProfile", {"-profile", "ps_2_0", "{dir}/good.cg"}, 2, "^$", "unknown profile 'ps_2_0'"},
    {"TwoInputs", {"-profile", "ps_3_0", "{dir}/good.cg", "{dir}/good.cg"}, 2, "^$", "more than one input file"},
    {"UnknownDiagnosticsFormat", {"-profile", "ps_3_0", "-fdiagnostics-format=msvc", "{dir}/good.cg"}, 2,
     "^$", "-fdiagnostics-format: expected cg or gcc, got 'msvc'"},
    {"AbsentFile", {"-profile", "ps_3_0", "{dir}/absent.cg"}, 1, "^$",
     "^quenvail-shaderc: cannot read '{dir}/absent\\.cg': No such file or directory\n$"},
    // An endless file ends at the size the compiler takes.
    {"EndlessInput", {"-profile", "ps_3_0", "{dir}/zero.cg"}, 1, "^$",
     "^{dir}/zero\\.cg\\(1\\) : error: source file '{dir}/zero\\.cg' is too large: a file holds at most "
     "1048576 bytes\n$"},
    {"DirectoryAsInput", {"-profile", "ps_3_0", "{dir}"}, 1, "^$", "^quenvail-shaderc: '{dir}' is a directory\n$"},
    {"OutputInAbsentFolder", {"-profile", "ps_3_0", "-o", "{dir}/no/out.glsl", "{dir}/good.cg"}, 1, "^$",
     "^quenvail-shaderc: cannot write '{dir}/no/out\\.glsl': No such file or directory\n$"},
    {"DirectoryAsOutput", {"-profile", "ps_3_0", "-o", "{dir}", "{dir}/good.cg"}, 1, "^$",
     "^quenvail-shaderc: '{dir}' is a directory\n$"},
    // Output: the GLSL to standard output or -o; the table only when asked for.
    {"GlslToStandardOutput", {"-profile", "ps_3_0", "{dir}/good.cg"}, 0, "^#version 330 core\n", "^$",
     "// parameters:"},
    {"OutputFileAlone", {"-profile", "ps_3_0", "-o", "{dir}/out.glsl", "{dir}/good.cg"}, 0, "^$", "^$", "",
     "", "{dir}/out.glsl"},
    {"ReflectTable", {"-profile", "ps_3_0", "-reflect", "-o", "{dir}/out.glsl", "{dir}/good.cg"}, 0,
     "^// parameters:\n//   name +type +variability +direction +semantic +register +referenced\n"
     "[\\s\\S]*//   testTexture +sampler2D +uniform +in +- +s0 +yes\n",
     "^$", "#version", "", "{dir}/out.glsl"},
    {"ReflectTableAfterGlsl", {"-profile", "vs_3_0", "-reflect", "{dir}/vertex.cg"}, 0,
     "^#version 330 core\n[\\s\\S]*\n// parameters:\n[\\s\\S]*worldViewProj +float4x4 +uniform +in +- +c0-c3 +yes",
     "^$"},
    {"ReflectJson", {"-profile", "vs_3_0", "-reflect=json", "-o", "{dir}/out.glsl", "{dir}/vertex.cg"}, 0,
     "^\\[\n(  \\{[^\n]*\\},\n)*  \\{\"name\": \"worldViewProj\", \"type\": \"float4x4\", \"variability\": \"uniform\", "
     "\"direction\": \"in\", \"semantic\": null, \"register\": \"c0-c3\", \"referenced\": true\\},\n"
     "[\\s\\S]*\\{\"name\": \"oPosition\", \"type\": \"float4\", \"variability\": \"varying\", "
     "\"direction\": \"out\", \"semantic\": \"POSITION\", \"register\": null, \"referenced\": true\\},\n[\\s\\S]*\\}\n\\]\n$",
     "^$", "", "", "{dir}/out.glsl"},
    // Standard input, named <stdin>; its includes are found from the working folder.
    {"StandardInput", {"-profile", "ps_3_0", "-o", "{dir}/out.glsl", "-"}, 0, "^$", "^$", "",
     "#include \"lib/tint.h\"\nfloat4 main() : COLOR { return tint; }\n", "{dir}/out.glsl"},
    {"StandardInputBroken", {"-profile", "ps_3_0", "-"}, 1, "^$",
     "^<stdin>\\(1,32\\) : error: undefined variable 'nothing'\n$", "", kUndefined},
    // The listing's two forms, with the column of the offending token; a missing ';' is reported
    // at the end of the line where it belongs.
    {"CgForm", {"-profile", "ps_3_0", "{dir}/undefined.cg"}, 1, "^$",
     "^{dir}/undefined\\.cg\\(1,32\\) : error: undefined variable 'nothing'\n$"},
    {"CgFormNamed", {"-profile", "ps_3_0", "-fdiagnostics-format=cg", "{dir}/undefined.cg"}, 1, "^$",
     "^{dir}/undefined\\.cg\\(1,32\\) : error: undefined variable 'nothing'\n$"},
    {"GccForm", {"-profile", "ps_3_0", "-fdiagnostics-format=gcc", "{dir}/undefined.cg"}, 1, "^$",
     "^{dir}/undefined\\.cg:1:32: error: undefined variable 'nothing'\n$"},
    {"GccFormStandardInput", {"-fdiagnostics-format=gcc", "-profile", "ps_3_0", "-"}, 1, "^$",
     "^<stdin>:1:32: error: undefined variable 'nothing'\n$", "", kUndefined},
    {"GccFormSyntaxError", {"-profile", "ps_3_0", "-fdiagnostics-format=gcc", "{dir}/semicolon.cg"}, 1, "^$",
     "^{dir}/semicolon\\.cg:2:32: error: expected ';' after declaration\n$"},
    {"CgFormSyntaxError", {"-profile", "ps_3_0", "{dir}/semicolon.cg"}, 1, "^$",
     "^{dir}/semicolon\\.cg\\(2,32\\) : error: expected ';' after declaration\n$"},
    {"CgFormReturnWithoutSemicolon", {"-profile", "ps_3_0", "{dir}/return.cg"}, 1, "^$",
     "^{dir}/return\\.cg\\(2,29\\) : error: expected ';' after return statement\n$"},
    {"IncludeOfADirectory", {"-profile", "ps_3_0", "{dir}/directory.cg"}, 1, "^$",
     "^{dir}/directory\\.cg\\(1,10\\) : error: cannot open include file 'lib'\n$"},
    {"GccFormInclude", {"-profile", "ps_3_0", "-fdiagnostics-format=gcc", "{dir}/include.cg"}, 1, "^$",
     "^{dir}/include\\.cg:1:10: error: cannot open include file 'lib/absent\\.h'\n"},
    // Warnings alone still compile.
    {"Warning", {"-profile", "ps_3_0", "-o", "{dir}/out.glsl", "{dir}/truncation.cg"}, 0, "^$",
     "^{dir}/truncation\\.cg\\(1,36\\) : warning: implicit truncation of 'float4' to 'float2'\n$", "", "",
     "{dir}/out.glsl"},
    {"WarningGccForm", {"-fdiagnostics-format=gcc", "-profile", "ps_3_0", "-o", "{dir}/out.glsl", "{dir}/truncation.cg"},
     0, "^$", "^{dir}/truncation\\.cg:1:36: warning: implicit truncation", "", "", "{dir}/out.glsl"},
    {"EntryAndDefinitions", {"-profile", "ps_3_0", "-entry", "shade", "-DRED=0.5", "{dir}/options.cg"}, 0,
     "qv_oC0", "^$"},
    // Without the definition the #else branch is compiled; without -entry, main is looked for.
    {"EntryWithoutDefinition", {"-profile", "ps_3_0", "-entry", "shade", "{dir}/options.cg"}, 1, "^$",
     "^{dir}/options\\.cg\\(5,10\\) : error: undefined variable 'missingColour'\n$"},
    {"DefinitionWithoutEntry", {"-profile", "ps_3_0", "-DRED", "{dir}/options.cg"}, 1, "^$",
     "error: 'main' not found\n$"},
    // A uniform of an included file is in the parameter table.
    {"ReflectIncludedUniform", {"-profile", "ps_3_0", "-reflect", "{dir}/includes.cg"}, 0,
     "//   tint +float4 +uniform +in +- +c0 +yes\n", "^$"},
};

void PrintTo(const ShadercCase& c, std::ostream* os) { *os << c.name; }

class ShadercCommandLine : public ScratchTest, public ::testing::WithParamInterface<ShadercCase> {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    fs::copy_file(SourceDir() / "media" / "pixel_shader.cg", scratch_ / "good.cg");
    fs::copy_file(SourceDir() / "media" / "vertex_shader.cg", scratch_ / "vertex.cg");
    WriteText(scratch_ / "undefined.cg", kUndefined);
    WriteText(scratch_ / "semicolon.cg", kMissingSemicolon);
    WriteText(scratch_ / "truncation.cg", kTruncation);
    WriteText(scratch_ / "include.cg", "#include \"lib/absent.h\"\nfloat4 main() : COLOR { return 1; }\n");
    WriteText(scratch_ / "includes.cg", "#include \"lib/tint.h\"\nfloat4 main() : COLOR { return tint; }\n");
    WriteText(scratch_ / "directory.cg", "#include \"lib\"\n");
    WriteText(scratch_ / "return.cg", kReturnWithoutSemicolon);
    WriteText(scratch_ / "options.cg",
              "float4 shade() : COLOR {\n#ifdef RED\n  return float4(RED, 0, 0, 1);\n#else\n"
              "  return missingColour;\n#endif\n}\n");
    fs::create_symlink("/dev/zero", scratch_ / "zero.cg");
    fs::create_directories(scratch_ / "lib");
    WriteText(scratch_ / "lib" / "tint.h", "float4 tint = float4(1, 0, 0, 1);\n");
  }
};

TEST_P(ShadercCommandLine, Run) {
  const ShadercCase& c = GetParam();
  const std::string dir = scratch_.string();
  ToolCall call;
  for (const std::string& argument : c.arguments) call.arguments.push_back(WithDir(argument, dir));
  call.input = c.input;
  call.directory = scratch_;
  const ToolRun run = RunTool(QV_SHADERC, call);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_TRUE(Matches(run.out, WithDir(c.out, RegexEscape(dir)))) << "standard output:\n" << run.out;
  EXPECT_TRUE(Matches(run.err, WithDir(c.err, RegexEscape(dir)))) << "standard error:\n" << run.err;
  if (!c.outNot.empty()) {
    EXPECT_FALSE(Matches(run.out, c.outNot)) << run.out;
  }
  if (!c.written.empty()) {
    const std::string glsl = ReadText(WithDir(c.written, dir));
    EXPECT_EQ(glsl.rfind("#version 330 core\n", 0), 0u) << glsl.substr(0, 200);
    EXPECT_NE(glsl.find("void main()"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ShadercCommandLine, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed compile leaves an existing output file as it was.
TEST_F(ScratchTest, ShadercFailedCompileLeavesTheOutputFile) {
  WriteText(scratch_ / "broken.cg", kUndefined);
  WriteText(scratch_ / "out.glsl", "earlier");
  const ToolRun run = RunTool(QV_SHADERC, {{"-profile", "ps_3_0", "-o", (scratch_ / "out.glsl").string(),
                                            (scratch_ / "broken.cg").string()}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadText(scratch_ / "out.glsl"), "earlier");
}

}  // namespace
}  // namespace tools_test
