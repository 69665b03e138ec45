// The parser: the preprocessed token stream to the syntax tree (ast.h).
#pragma once

#include <memory>
#include <vector>

#include "ast.h"
#include "quenvail/cgc/compiler.h"
#include "quenvail/cgc/diagnostics.h"
#include "token.h"

namespace quenvail::cgc {

// Parses a token stream that ends with an End token; `text` is the store the tokens point into,
// which the unit takes over.
std::unique_ptr<ast::TranslationUnit> Parse(const std::vector<Token>& tokens,
                                            std::unique_ptr<TextStore> text,
                                            Diagnostics& diagnostics);

}  // namespace quenvail::cgc
