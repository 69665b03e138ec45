// Tokens: what the lexer makes of source text, what the preprocessor rewrites and the parser
// reads.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "quenvail/cgc/diagnostics.h"

namespace quenvail::cgc {

enum class TokenKind : std::uint8_t {
  End,         // end of the token stream
  Identifier,  // also keywords and type names (see Keyword)
  Number,      // 12, 0x1F, 1.5f, 2e-3h, 1.0x: the text; ParseNumber gives its value
  String,      // "text", with the quotes
  Char,        // 'c', with the quotes
  Punct,       // see Punct
  Other,       // a byte that starts no token (the parser reports it)
  EndOfFile,   // preprocessor-internal: the end of one (included) file
};

// Enumerators grouped a line per kind.
// clang-format off
enum class Punct : std::uint8_t {
  None,
  LParen, RParen, LBracket, RBracket, LBrace, RBrace,
  Semicolon, Comma, Dot, Question, Colon, ColonColon, Tilde, Not,
  Plus, Minus, Star, Slash, Percent, Caret, Amp, Pipe, Assign, Less, Greater,
  PlusAssign, MinusAssign, StarAssign, SlashAssign, PercentAssign, CaretAssign, AmpAssign,
  PipeAssign, ShiftLeftAssign, ShiftRightAssign,
  ShiftLeft, ShiftRight, Equal, NotEqual, LessEqual, GreaterEqual, AndAnd, OrOr,
  PlusPlus, MinusMinus, Arrow, Hash, HashHash, Ellipsis,
};
// clang-format on

// Identifiers the parser gives a meaning; the lexer tags them so that the parser compares
// small integers instead of texts.
// clang-format off
enum class Keyword : std::uint8_t {
  None,
  If, Else, For, While, Do, Return, Break, Continue, Discard, True, False,
  Struct, Typedef, Uniform, Static, Const, In, Out, InOut, Extern, Shared, Volatile, Varying,
  Inline, SamplerState, Register,
};
// clang-format on

struct Token {
  static constexpr std::uint8_t kAtLineStart = 1;  // first token on its line
  static constexpr std::uint8_t kSpaceBefore = 2;  // white space or a comment before it
  static constexpr std::uint8_t kNoExpand = 4;     // preprocessor: never expand this name

  TokenKind kind = TokenKind::End;
  Punct punct = Punct::None;
  Keyword keyword = Keyword::None;
  std::uint8_t flags = 0;
  std::uint32_t hideSet = 0;  // preprocessor: macros that must not expand this token again
  SourceLocation location;
  std::string_view text;

  bool Is(Punct p) const { return kind == TokenKind::Punct && punct == p; }
  bool AtLineStart() const { return flags & kAtLineStart; }
  bool SpaceBefore() const { return flags & kSpaceBefore; }
};
// Token streams are copied and scanned in bulk; keep a token to half a cache line.
static_assert(sizeof(Token) == 32);

// Owns the texts that tokens and syntax-tree names point into; their addresses never change.
class TextStore {
 public:
  std::string_view Keep(std::string text) { return texts_.emplace_back(std::move(text)); }

 private:
  std::deque<std::string> texts_;
};

}  // namespace quenvail::cgc
