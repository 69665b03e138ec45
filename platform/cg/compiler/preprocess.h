// The preprocessor: a compile request's source (with its includes and -D options) to the
// token stream the parser reads.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "quenvail/cgc/compiler.h"
#include "quenvail/cgc/diagnostics.h"
#include "token.h"

namespace quenvail::cgc {

// Bounds that hold for any input, so that no byte string makes the preprocessor crash, hang or
// take memory without bound; going past one is an error.
struct PreprocessLimits {
  static constexpr std::size_t kMaxFileBytes = kMaxSourceFileBytes;  // one source or included file
  static constexpr std::size_t kMaxTotalBytes = 4 << 20;             // all files of one compile
  static constexpr int kMaxIncludeDepth = 32;
  static constexpr int kMaxIncludes = 256;          // files included in all
  static constexpr int kMaxConditionalDepth = 256;  // nested #if
  static constexpr int kMaxExpansionDepth = 64;     // macro arguments within arguments
  static constexpr int kMaxMacroParameters = 256;
  // A token takes a byte at least, so a file of kMaxFileBytes never meets this bound alone;
  // included files and macro expansions can.
  static constexpr std::size_t kMaxOutputTokens = kMaxFileBytes;
  static constexpr std::size_t kMaxExpansionWork = 1 << 21;  // tokens made by expansions
};

struct PreprocessedSource {
  std::vector<Token> tokens;        // ends with one End token
  std::unique_ptr<TextStore> text;  // what the tokens point into
};

// Runs #define/#undef, conditionals, #include "file" (relative to the including file, read
// through request.readFile or from disk), #line, #error, #warning and #pragma (ignored), after
// defining the -DNAME[=VALUE] options (-UNAME undefines; other options are not for us). Every
// token is located in the file and line it came from; a macro's expansion at its use.
PreprocessedSource Preprocess(const CompileRequest& request, Diagnostics& diagnostics);

}  // namespace quenvail::cgc
