// Helpers for the front-end tests: compile requests over an in-memory file set, and compact
// renderings of tokens and diagnostics.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "parser.h"
#include "preprocess.h"
#include "quenvail/cgc/compiler.h"
#include "quenvail/cgc/diagnostics.h"

namespace quenvail::cgc::testing {

// A request for "main.cg" with `source`; includes are read from `files` (path -> text).
inline CompileRequest Request(std::string source, std::map<std::string, std::string> files = {},
                              std::vector<std::string> options = {}) {
  CompileRequest request;
  request.source = std::move(source);
  request.fileName = "main.cg";
  request.options = std::move(options);
  auto shared = std::make_shared<std::map<std::string, std::string>>(std::move(files));
  request.readFile = [shared](const std::string& path) -> std::optional<std::string> {
    auto found = shared->find(path);
    if (found == shared->end()) return std::nullopt;
    return found->second;
  };
  return request;
}

// "file:line: tok tok tok" per line of output, tokens joined by single spaces.
inline std::string RenderTokens(const std::vector<Token>& tokens, const Diagnostics& diagnostics) {
  std::string out;
  SourceLocation current{UINT32_MAX, UINT32_MAX};
  for (const Token& token : tokens) {
    if (token.kind == TokenKind::End) break;
    if (token.location.file != current.file || token.location.line != current.line) {
      if (!out.empty()) out += '\n';
      current = token.location;
      out += std::string(diagnostics.FileName(current.file)) + ":" + std::to_string(current.line) +
             ":";
    }
    out += ' ';
    out += token.text;
  }
  return out;
}

// The token texts with no spaces at all, for comparing against C's textual examples.
inline std::string Squeeze(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& token : tokens) out += token.text;
  return out;
}

struct Preprocessed {
  std::string text;     // RenderTokens
  std::string listing;  // diagnostics
  std::vector<Token> tokens;
  std::unique_ptr<TextStore> store;
};

inline Preprocessed RunPreprocessor(const CompileRequest& request) {
  Diagnostics diagnostics;
  PreprocessedSource source = Preprocess(request, diagnostics);
  Preprocessed result;
  result.text = RenderTokens(source.tokens, diagnostics);
  result.listing = diagnostics.Listing();
  result.tokens = std::move(source.tokens);
  result.store = std::move(source.text);
  return result;
}

struct Parsed {
  std::unique_ptr<ast::TranslationUnit> unit;
  std::string tree;     // ast::Print
  std::string listing;  // diagnostics
};

inline Parsed RunParser(const CompileRequest& request) {
  Diagnostics diagnostics;
  Parsed result;
  result.unit = ParseProgram(request, diagnostics);
  result.tree = ast::Print(*result.unit);
  result.listing = diagnostics.Listing();
  return result;
}

}  // namespace quenvail::cgc::testing
