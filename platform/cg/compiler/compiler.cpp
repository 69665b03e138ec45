// The compiler driver: parse (preprocess, lex, parse), check, reflect, generate.
#include "compiler.h"

#include "check.h"
#include "diagnostics.h"
#include "generate.h"
#include "parser.h"
#include "reflect.h"

namespace quenvail::cgc {

CompileResult Compile(const CompileRequest& request) {
  CompileResult result;
  Diagnostics diagnostics;
  std::unique_ptr<ast::TranslationUnit> unit = ParseProgram(request, diagnostics);
  if (!diagnostics.HasErrors()) {
    CheckedProgram program;
    Reflection reflection;
    if (Check(*unit, request.profile, request.entry, diagnostics, program) &&
        Reflect(program, request.profile, diagnostics, reflection) &&
        Generate(program, reflection, request.profile, diagnostics, result.shader)) {
      result.parameters = std::move(reflection.parameters);
    }
  }
  result.ok = !diagnostics.HasErrors();
  result.listing = diagnostics.Listing(request.diagnosticStyle);
  if (!result.ok) {
    result.shader = CompiledShader{};
    result.parameters.clear();
  }
  return result;
}

}  // namespace quenvail::cgc
