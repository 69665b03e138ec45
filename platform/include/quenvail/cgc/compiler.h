// The Cg compiler: Cg source for the vs_3_0 / ps_3_0 profiles to GLSL 3.30 and a reflection
// of the program's parameters. Stages, in the order compiler.cpp runs them: preprocess (which
// lexes), parse, check, reflect, signature (the entry's semantics), generate.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quenvail/cgc/diagnostics.h"
#include "quenvail/compiled_shader.h"

namespace quenvail::cgc {

enum class Profile { VS_3_0, PS_3_0 };

// The most bytes of one source or included file a compile reads; a longer one is an error.
inline constexpr std::size_t kMaxSourceFileBytes = 1 << 20;

struct CompileRequest {
  std::string source;    // text of the main file
  std::string fileName;  // shown in diagnostics; #include "x" is found relative to it
  Profile profile = Profile::VS_3_0;
  std::string entry = "main";
  // Compiler arguments: "-DNAME", "-DNAME=VALUE", "-UNAME", "-IDIR" (an include folder, searched
  // after the including file's own), each also as the flag followed by its value; others ignored.
  std::vector<std::string> options;
  DiagnosticStyle diagnosticStyle = DiagnosticStyle::Cg;  // the form of CompileResult::listing
  // Reads an included file; empty when it cannot be read. Unset: read from disk.
  std::function<std::optional<std::string>(const std::string& path)> readFile;
};

// The type of a parameter, structurally; the runtime maps it to its CGtype values.
struct ParameterType {
  enum class Base {
    Bool,
    Int,
    Half,
    Fixed,
    Float,
    Sampler1D,
    Sampler2D,
    Sampler3D,
    SamplerCube,
    SamplerRect,
    Struct
  };
  Base base = Base::Float;
  int rows = 1;           // 1 for scalars and vectors
  int columns = 1;        // vector size; matrix columns
  bool isMatrix = false;  // float1x1 is a matrix, float1 a vector, float a scalar
  bool isVector = false;
  int arraySize = 0;     // 0: not an array; all the elements of a two-dimensional one
  int arrayRowSize = 0;  // a two-dimensional array's inner size (float4 c[2][3]: 3), else 0
  std::string name;      // as written in Cg: "float4x4", "sampler2D", a struct's name
};

// Mixed: a varying struct with uniform members (declared uniform one by one, or samplers).
enum class Variability { Uniform, Varying, Mixed };
enum class Direction { In, Out, InOut };

// One parameter of the program: a global uniform, or an entry parameter (struct members are
// listed as leaves named "IN.position", after the struct itself).
struct Parameter {
  std::string name;
  ParameterType type;
  Variability variability = Variability::Uniform;
  Direction direction = Direction::In;
  std::string semantic;    // "POSITION", "TEXCOORD0"; empty when none
  int registerIndex = -1;  // first constant register (c) or sampler register (s); -1 when none
  int registerCount = 0;   // registers taken: 4 for a float4x4, one per array element row ...
  bool referenced = false;
};

struct CompileResult {
  bool ok = false;
  std::string listing;      // "file(line,col) : error: message" lines, or as diagnosticStyle says
  Diagnostics diagnostics;  // the listing's entries, for tools that write them in other forms
  CompiledShader shader;
  std::vector<std::uint32_t> tokens;  // the shader encoded for the device (EncodeShader)
  std::vector<Parameter> parameters;
};

CompileResult Compile(const CompileRequest& request);

// The preprocessor alone: the request's source with its directives carried out and its macros
// expanded, as text that compiles as the source does. "#line N \"file\"" markers say where the
// lines after them come from whenever that is not simply the next line of the same file.
struct PreprocessResult {
  bool ok = false;
  std::string text;
  std::string listing;
  Diagnostics diagnostics;
};

PreprocessResult PreprocessToText(const CompileRequest& request);

namespace ast {
struct TranslationUnit;
}

// The front end alone: preprocesses the request's source, then parses it. Always returns a
// unit: on errors (which go to `diagnostics`) it holds what could be parsed around them, so
// callers check diagnostics.HasErrors(). The unit owns the text its names point into.
std::unique_ptr<ast::TranslationUnit> ParseProgram(const CompileRequest& request,
                                                   Diagnostics& diagnostics);

}  // namespace quenvail::cgc
