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
  std::string out;           // a pattern standard output matches; "^$": empty; "{dir}" as above
  std::string err;           // likewise for standard error
  std::string outNot = "";   // a pattern standard output must not match; "" for none
  std::string input = "";    // standard input
  std::string written = "";  // a file that must hold GLSL afterwards
};

const std::string kVersionLine = std::string("^quenvail-shaderc ") + QV_VERSION + "\n$";
const std::string kUsageLine = "usage: quenvail-shaderc -profile vs_3_0\\|ps_3_0";

// One case a line, its fields packed.
// clang-format off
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
    {"OutputFileForTwoInputs", {"-profile", "ps_3_0", "-o", "{dir}/out.glsl", "{dir}/good.cg", "{dir}/good.cg"}, 2,
     "^$", "-o FILE takes one input; 2 were given"},
    {"UnknownDiagnosticsFormat", {"-profile", "ps_3_0", "-fdiagnostics-format=msvc", "{dir}/good.cg"}, 2,
     "^$", "-fdiagnostics-format: expected cg, gcc or json, got 'msvc'"},
    {"UnknownColourChoice", {"-profile", "ps_3_0", "-fdiagnostics-color=sometimes", "{dir}/good.cg"}, 2,
     "^$", "-fdiagnostics-color: expected auto, always or never, got 'sometimes'"},
    {"UnknownReflection", {"-profile", "ps_3_0", "-reflect=xml", "{dir}/good.cg"}, 2, "^$",
     "-reflect: expected -reflect or -reflect=json, got -reflect=xml"},
    {"PreprocessAndReflect", {"-profile", "ps_3_0", "-E", "-reflect", "{dir}/good.cg"}, 2, "^$",
     "-E prints the preprocessed text only"},
    {"OptionsAfterTheEndOfOptions", {"-profile", "ps_3_0", "--", "-o"}, 1, "^$", "cannot read '-o'"},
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
     "^\\{\"tool\": \"quenvail-shaderc [^\"]+\", \"profile\": \"vs_3_0\", \"entry\": \"main\",\n"
     " \"constants\": \\{\"glsl\": \"qv_vc\", \"count\": [0-9]+\\},\n \"parameters\": \\[\n"
     "(  \\{[^\n]*\\},\n)*  \\{\"name\": \"worldViewProj\", \"type\": \"float4x4\", \"variability\": \"uniform\", "
     "\"direction\": \"in\", \"semantic\": null, \"register\": \\{\"set\": \"c\", \"index\": 0, \"count\": 4\\}, "
     "\"referenced\": true, \"glsl\": \"qv_vc\\[0\\]\"\\},\n"
     "[\\s\\S]*\\{\"name\": \"oPosition\", \"type\": \"float4\", \"variability\": \"varying\", "
     "\"direction\": \"out\", \"semantic\": \"POSITION\", \"register\": null, \"referenced\": true, "
     "\"glsl\": null\\}[\\s\\S]*\\n \\]\\}\n$",
     "^$", "#version", "", "{dir}/out.glsl"},
    // Without -o the GLSL is a member of the object, so standard output stays one JSON value.
    {"ReflectJsonHoldsTheGlsl", {"-profile", "ps_3_0", "-reflect=json", "{dir}/good.cg"}, 0,
     "^\\{\"tool\"[^\n]*\n[^\n]*\n \"glsl\": \"#version 330 core\\\\n[^\n]*\",\n \"parameters\": \\[\n"
     "[\\s\\S]*\"testTexture\"[^\n]*\"glsl\": \"qv_s0\"", "^$"},
    {"ReflectJsonSyntaxOnly", {"-profile", "ps_3_0", "-reflect=json", "-fsyntax-only", "{dir}/good.cg"}, 0,
     "^\\{\"tool\"", "^$", "\"glsl\": \"#version"},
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
    // -o - is standard output; -D, -U and -I take their value separately too.
    {"OutputDash", {"-profile", "ps_3_0", "-o", "-", "{dir}/good.cg"}, 0, "^#version 330 core\n", "^$"},
    {"DefinitionSeparate", {"-profile", "ps_3_0", "-entry", "shade", "-D", "RED=0.5", "{dir}/options.cg"}, 0,
     "qv_oC0", "^$"},
    {"UndefinitionSeparate", {"-profile", "ps_3_0", "-entry", "shade", "-DRED=0.5", "-U", "RED", "{dir}/options.cg"},
     1, "^$", "undefined variable 'missingColour'"},
    {"UndefinitionJoined", {"-profile", "ps_3_0", "-entry", "shade", "-DRED=0.5", "-URED", "{dir}/options.cg"},
     1, "^$", "undefined variable 'missingColour'"},
    {"IncludeNotFound", {"-profile", "ps_3_0", "{dir}/tinted.cg"}, 1, "^$",
     "tinted\\.cg\\(1,10\\) : error: cannot open include file 'tint\\.h'"},
    {"IncludeFolder", {"-profile", "ps_3_0", "-I", "{dir}/lib", "{dir}/tinted.cg"}, 0, "^#version", "^$"},
    {"IncludeFolderJoined", {"-profile", "ps_3_0", "-I{dir}/absent", "-I{dir}/lib", "{dir}/tinted.cg"}, 0,
     "^#version", "^$"},
    // The including file's own folder comes first: its tint.h names no 'tint', so 'tint' is undefined.
    {"IncludeOwnFolderFirst", {"-profile", "ps_3_0", "-I", "{dir}/lib", "{dir}/own/tinted.cg"}, 1, "^$",
     "undefined variable 'tint'"},
    // -E: the text after the preprocessor, with a marker naming where it comes from.
    {"PreprocessOnly", {"-profile", "ps_3_0", "-E", "-DRED=0.5", "{dir}/options.cg"}, 0,
     "^#line 1 \"{dir}/options\\.cg\"\nfloat4 shade\\(\\) : COLOR \\{\n\n  return float4\\(0\\.5, 0, 0, 1\\);\n", "^$",
     "#ifdef|missingColour"},
    {"PreprocessOnlyInclude", {"-profile", "ps_3_0", "-E", "{dir}/includes.cg"}, 0,
     "^#line 1 \"{dir}/lib/tint\\.h\"\nfloat4 tint = float4\\(1, 0, 0, 1\\);\n#line 2 \"{dir}/includes\\.cg\"\n"
     "float4 main\\(\\) : COLOR \\{ return tint; \\}\n$", "^$"},
    {"PreprocessOnlyError", {"-profile", "ps_3_0", "-E", "{dir}/include.cg"}, 1, "^$",
     "include\\.cg\\(1,10\\) : error: cannot open include file"},
    // The last -D of a name wins, with a warning; the source's own redefinitions stay errors.
    {"CommandLineRedefinition", {"-profile", "ps_3_0", "-E", "-DRED=0.5", "-DRED=0.25", "{dir}/options.cg"}, 0,
     "return float4\\(0\\.25, 0, 0, 1\\);",
     "^<command line> : warning: macro 'RED' redefined on the command line; the last definition wins\n$"},
    {"CommandLineSameDefinition", {"-profile", "ps_3_0", "-E", "-DRED=0.5", "-DRED=0.5", "{dir}/options.cg"}, 0,
     "0\\.5", "^$"},
    {"SourceRedefinition", {"-profile", "ps_3_0", "{dir}/redefined.cg"}, 1, "^$",
     "redefined\\.cg\\(2,9\\) : error: macro 'A' redefined with a different body"},
    // -w hides warnings, -Werror makes them errors (and no GLSL is written).
    {"NoWarnings", {"-profile", "ps_3_0", "-w", "-o", "{dir}/out.glsl", "{dir}/truncation.cg"}, 0, "^$", "^$", "",
     "", "{dir}/out.glsl"},
    {"WarningsAsErrors", {"-profile", "ps_3_0", "-Werror", "{dir}/truncation.cg"}, 1, "^$",
     "^{dir}/truncation\\.cg\\(1,36\\) : error: implicit truncation of 'float4' to 'float2' \\[-Werror\\]\n$"},
    // The source line and a caret under the column, in colour when asked, and the closing count.
    {"Caret", {"-profile", "ps_3_0", "-fdiagnostics-show-caret", "{dir}/undefined.cg"}, 1, "^$",
     "^{dir}/undefined\\.cg\\(1,32\\) : error: undefined variable 'nothing'\n"
     "float4 main\\(\\) : COLOR \\{ return nothing; \\}\n {31}\\^\n1 error\n$"},
    {"CaretCountsBoth", {"-profile", "ps_3_0", "-fdiagnostics-show-caret", "{dir}/several.cg"}, 1, "^$",
     "\n2 errors, 1 warning\n$"},
    {"CaretKeepsTabs", {"-profile", "ps_3_0", "-fdiagnostics-show-caret", "{dir}/tabbed.cg"}, 1, "^$",
     "\n\t\treturn nothing;\n\t\t       \\^\n"},
    {"Colour", {"-profile", "ps_3_0", "-fdiagnostics-color=always", "{dir}/undefined.cg"}, 1, "^$",
     "^\x1b\\[1m{dir}/undefined\\.cg\\(1,32\\) : \x1b\\[0m\x1b\\[1;31merror:\x1b\\[0m undefined variable 'nothing'\n$"},
    {"ColourWarning", {"-profile", "ps_3_0", "-fdiagnostics-color", "-o", "{dir}/out.glsl", "{dir}/truncation.cg"}, 0,
     "^$", "\x1b\\[1;35mwarning:\x1b\\[0m implicit truncation"},
    {"NoColourNoCaret", {"-profile", "ps_3_0", "-fno-diagnostics-color", "-fno-diagnostics-show-caret", "{dir}/undefined.cg"},
     1, "^$", "^{dir}/undefined\\.cg\\(1,32\\) : error: undefined variable 'nothing'\n$"},
    // One JSON object a line.
    // The checker's warnings follow its errors: only those of code the entry reaches are listed.
    {"JsonDiagnostics", {"-profile", "ps_3_0", "-fdiagnostics-format=json", "{dir}/several.cg"}, 1, "^$",
     "^\\{\"file\": \"{dir}/several\\.cg\", \"line\": 2, \"column\": 21, \"severity\": \"error\", "
     "\"message\": \"undefined variable 'missing'\"\\}\n"
     "\\{[^\n]*\"line\": 3, \"column\": 38, \"severity\": \"error\", \"message\": \"undefined variable 'nothing'\"\\}\n"
     "\\{\"file\": \"{dir}/several\\.cg\", \"line\": 1, \"column\": 25, \"severity\": \"warning\", "
     "\"message\": \"implicit truncation of 'float4' to 'float2'\"\\}\n$"},
    {"JsonDiagnosticsWholeFile", {"-profile", "ps_3_0", "-fdiagnostics-format=json", "{dir}/zero.cg"}, 1, "^$",
     "^\\{\"file\": \"{dir}/zero\\.cg\", \"line\": 1, \"column\": null, \"severity\": \"error\""},
    // The parser goes on after a syntax error: the independent errors of a file in one listing.
    {"RecoversAfterSyntaxErrors", {"-profile", "ps_3_0", "{dir}/syntax.cg"}, 1, "^$",
     "^{dir}/syntax\\.cg\\(1,31\\) : error: expected an expression before ';'\n"
     "{dir}/syntax\\.cg\\(2,34\\) : error: expected an expression before ';'\n"
     "{dir}/syntax\\.cg\\(3,37\\) : error: expected ';' after declaration\n$"},
    // Several inputs: each compiled with the same options; one failure fails the call.
    {"SeveralInputs", {"-profile", "ps_3_0", "{dir}/good.cg", "{dir}/undefined.cg", "{dir}/good.cg"}, 1,
     "^#version 330 core\n[\\s\\S]*\n#version 330 core\n",
     "^{dir}/undefined\\.cg\\(1,32\\) : error: undefined variable 'nothing'\n$"},
    {"SeveralInputsSyntaxOnly", {"-profile", "ps_3_0", "-fsyntax-only", "{dir}/good.cg", "{dir}/truncation.cg"}, 0,
     "^$", "^{dir}/truncation\\.cg\\(1,36\\) : warning: implicit truncation"},
    // -link: the pixel program's inputs must be written by the vertex program.
    {"Link", {"-link", "{dir}/vertex.cg", "{dir}/good.cg"}, 0, "^$", "^$"},
    {"LinkUnwrittenInput", {"-link", "{dir}/vertex.cg", "{dir}/reads_texcoord5.cg"}, 1, "^$",
     "^{dir}/reads_texcoord5\\.cg : error: input TEXCOORD5 is not written by {dir}/vertex\\.cg "
     "\\(it would read as zero\\)\n$"},
    {"LinkGccForm", {"-link", "-fdiagnostics-format=gcc", "{dir}/vertex.cg", "{dir}/reads_texcoord5.cg"}, 1, "^$",
     "^{dir}/reads_texcoord5\\.cg: error: input TEXCOORD5 is not written"},
    {"LinkCompileError", {"-link", "{dir}/vertex.cg", "{dir}/undefined.cg"}, 1, "^$",
     "^{dir}/undefined\\.cg\\(1,32\\) : error: undefined variable 'nothing'\n$"},
    {"LinkOneInput", {"-link", "{dir}/vertex.cg"}, 2, "^$", "-link takes two inputs: VERTEX\\.cg PIXEL\\.cg"},
    {"LinkWithProfile", {"-link", "-profile", "ps_3_0", "{dir}/vertex.cg", "{dir}/good.cg"}, 2, "^$",
     "give no -profile"},
};
// clang-format on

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
    WriteText(scratch_ / "include.cg",
              "#include \"lib/absent.h\"\nfloat4 main() : COLOR { return 1; }\n");
    WriteText(scratch_ / "directory.cg", "#include \"lib\"\n");
    WriteText(scratch_ / "return.cg", kReturnWithoutSemicolon);
    WriteText(scratch_ / "options.cg",
              "float4 shade() : COLOR {\n#ifdef RED\n  return float4(RED, 0, 0, 1);\n#else\n"
              "  return missingColour;\n#endif\n}\n");
    fs::create_symlink("/dev/zero", scratch_ / "zero.cg");
    fs::create_directories(scratch_ / "lib");
    WriteText(scratch_ / "lib" / "tint.h", "float4 tint = float4(1, 0, 0, 1);\n");
    WriteText(scratch_ / "includes.cg",
              "#include \"lib/tint.h\"\nfloat4 main() : COLOR { return tint; }\n");
    WriteText(scratch_ / "tinted.cg",
              "#include \"tint.h\"\nfloat4 main() : COLOR { return tint; }\n");
    fs::create_directories(scratch_ / "own");
    WriteText(scratch_ / "own" / "tinted.cg",
              "#include \"tint.h\"\nfloat4 main() : COLOR { return tint; }\n");
    WriteText(scratch_ / "own" / "tint.h", "float4 shade = float4(0, 1, 0, 1);\n");
    WriteText(scratch_ / "redefined.cg",
              "#define A 1\n#define A 2\nfloat4 main() : COLOR { return A; }\n");
    WriteText(
        scratch_ / "several.cg",
        "float4 g() { float2 v = float4(1, 2, 3, 4); return v.xyxy; }\nfloat4 h() { return missing; }\n"
        "float4 main() : COLOR { return g() + nothing; }\n");
    WriteText(scratch_ / "syntax.cg",
              "float4 f(float x) { return x +; }\nfloat g(float y) { float z = y * ; return z; }\n"
              "float4 main() : COLOR { float a = 1 return a; }\n");
    WriteText(scratch_ / "tabbed.cg", "float4 main() : COLOR {\n\t\treturn nothing;\n}\n");
    WriteText(scratch_ / "reads_texcoord5.cg",
              "float4 main(float4 t : TEXCOORD5) : COLOR { return t; }\n");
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
  EXPECT_TRUE(Matches(run.out, WithDir(c.out, RegexEscape(dir)))) << "standard output:\n"
                                                                  << run.out;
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

// The text -E prints compiles to the GLSL the source compiles to, and its errors point where the
// source's do (the markers carry the file and line, the first token of a line its column).
TEST_F(ScratchTest, ShadercPreprocessedTextCompilesAsTheSourceDoes) {
  WriteText(scratch_ / "lib.h",
            "#define SCALE(x) ((x) * 0.5)\nfloat4 tint = float4(1, 0, 0, 1);\n");
  WriteText(scratch_ / "main.cg",
            "#include \"lib.h\"\n\n\n\n\n\n\n\n\n\n\n\n#if SIDE\nfloat4 main() : COLOR {\n"
            "  return SCALE(tint);\n}\n#endif\n");
  const auto compile = [&](std::vector<std::string> arguments, const std::string& input = "") {
    arguments.insert(arguments.begin(), {"-profile", "ps_3_0", "-DSIDE=1"});
    return RunTool(QV_SHADERC, {arguments, input, scratch_});
  };
  const ToolRun direct = compile({"main.cg"});
  const ToolRun text = compile({"-E", "main.cg"});
  ASSERT_EQ(text.status, 0) << text.err;
  const ToolRun again = compile({"-"}, text.out);
  ASSERT_EQ(direct.status, 0) << direct.err;
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, direct.out);

  WriteText(scratch_ / "main.cg",
            "float4 main() : COLOR {\n\n\n\n\n\n\n\n\n\n\n    return nothing;\n}\n");
  const ToolRun broken = compile({"-E", "main.cg"});
  const ToolRun relisted = compile({"-"}, broken.out);
  EXPECT_EQ(relisted.err, "main.cg(12,12) : error: undefined variable 'nothing'\n");
}

// On a terminal the listing has colour, the source line, the caret and the count by itself;
// NO_COLOR leaves the colour out. `script` gives the tool a terminal.
TEST_F(ScratchTest, ShadercOnATerminal) {
  WriteText(scratch_ / "undefined.cg", kUndefined);
  const std::string command = std::string(QV_SHADERC) + " -profile ps_3_0 undefined.cg";
  const ToolRun coloured =
      RunTool("/usr/bin/script", {{"-qec", command, "/dev/null"}, "", scratch_});
  EXPECT_TRUE(Matches(coloured.out,
                      "\x1b\\[1;31merror:\x1b\\[0m undefined variable 'nothing'\r?\n"
                      "float4 main\\(\\) : COLOR \\{ return nothing; \\}\r?\n"
                      "\x1b\\[1;32m {31}\\^\x1b\\[0m\r?\n1 error\r?\n"))
      << coloured.out;
  const ToolRun plain =
      RunTool("/usr/bin/script", {{"-qec", command, "/dev/null"}, "", scratch_, {"NO_COLOR=1"}});
  EXPECT_TRUE(Matches(plain.out,
                      "^undefined\\.cg\\(1,32\\) : error: undefined variable 'nothing'\r?\n"
                      "float4 main"))
      << plain.out;
}

// A failed compile leaves an existing output file as it was.
TEST_F(ScratchTest, ShadercFailedCompileLeavesTheOutputFile) {
  WriteText(scratch_ / "broken.cg", kUndefined);
  WriteText(scratch_ / "out.glsl", "earlier");
  const ToolRun run =
      RunTool(QV_SHADERC, {{"-profile", "ps_3_0", "-o", (scratch_ / "out.glsl").string(),
                            (scratch_ / "broken.cg").string()}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadText(scratch_ / "out.glsl"), "earlier");
}

}  // namespace
}  // namespace tools_test
