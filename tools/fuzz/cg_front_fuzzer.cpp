// Preprocess, lex and parse arbitrary bytes: a result or diagnostics, never a crash or a hang.
#include "fuzz_input.h"
#include "parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quenvail::cgc;
  Diagnostics diagnostics;
  auto unit = ParseProgram(FuzzRequest(data, size), diagnostics);
  ast::Print(*unit);
  diagnostics.Listing();
  diagnostics.Listing(DiagnosticStyle::Gcc);
  return 0;
}
