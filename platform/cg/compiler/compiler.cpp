// The compiler driver: runs each stage in turn (preprocess, parse, check, reflect, signature,
// generate), each on what the one before it made, and stops after the first stage with errors.
#include "quenvail/cgc/compiler.h"

#include "check.h"
#include "generate.h"
#include "parser.h"
#include "preprocess.h"
#include "quenvail/cgc/diagnostics.h"
#include "reflect.h"
#include "signature.h"

namespace quenvail::cgc {

std::unique_ptr<ast::TranslationUnit> ParseProgram(const CompileRequest& request,
                                                   Diagnostics& diagnostics) {
  PreprocessedSource source = Preprocess(request, diagnostics);
  return Parse(source.tokens, std::move(source.text), diagnostics);
}

CompileResult Compile(const CompileRequest& request) {
  CompileResult result;
  Diagnostics diagnostics;
  std::unique_ptr<ast::TranslationUnit> unit = ParseProgram(request, diagnostics);
  if (!diagnostics.HasErrors()) {
    CheckedProgram program;
    Reflection reflection;
    EntrySignature signature;
    if (Check(*unit, request.profile, request.entry, diagnostics, program) &&
        Reflect(program, request.profile, diagnostics, reflection) &&
        BuildSignature(program, request.profile, diagnostics, signature)) {
      Generate(program, reflection, signature, request.profile, result.shader);
      ListGivenSemantics(signature, reflection.parameters);
      result.parameters = std::move(reflection.parameters);
    }
  }
  result.ok = !diagnostics.HasErrors();
  result.listing = diagnostics.Listing(request.diagnosticStyle);
  result.diagnostics = std::move(diagnostics);
  if (!result.ok) {
    result.shader = CompiledShader{};
    result.parameters.clear();
  } else {
    result.tokens = EncodeShader(result.shader);
  }
  return result;
}

}  // namespace quenvail::cgc
