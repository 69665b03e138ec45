// The lexer: one file's text to tokens.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "quenvail/cgc/diagnostics.h"
#include "token.h"

namespace quenvail::cgc {

// Appends the tokens of `text` (all of C's tokens; // and /* */ comments and backslash-newline
// splices removed) to `out`, located in `file` by line and column from 1:1, then one EndOfFile
// token. LF, CRLF and a lone CR each end a line. A column counts bytes; on a line continued by a
// splice it counts in the joined line. Texts of tokens point into `text`, or into `store` where
// line ends or splices had to be rewritten. Bytes that start no token become Other tokens of one
// byte, a quote left open one up to the end of its line; unterminated comments are reported.
void Lex(std::string_view text, std::uint32_t file, TextStore& store, Diagnostics& diagnostics,
         std::vector<Token>& out);

// How a punctuator is written: "(", "<<=", ...; empty for Punct::None.
std::string_view Spelling(Punct punct);

// The keyword an identifier spells, or Keyword::None.
Keyword KeywordOf(std::string_view identifier);

// The value of a Number token: decimal, octal (leading 0) or hex (0x) integers with optional
// u/l suffixes, and floats with an exponent and an optional f, h or x suffix.
struct NumberValue {
  bool isFloat = false;
  char floatSuffix = 0;  // 0, 'f', 'h' or 'x' (lower case)
  std::uint64_t intValue = 0;
  double floatValue = 0.0;
};
// False when the text is no valid number (bad digit or suffix).
bool ParseNumber(std::string_view text, NumberValue& out);

}  // namespace quenvail::cgc
