/*
 * Checks how source text is cut into tokens: their spelling, place, kind and keyword, and the
 * value of a number. Text goes through LexText, which lexes one in-memory source as "t.cg" and
 * hands back its tokens and diagnostics together; Describe then flattens the tokens to one string,
 * so a case is just a source beside its expected rendering. KeywordOf and ParseNumber are called
 * directly on a spelling, without lexing. Tests share no state, since each text gets its own store
 * and diagnostics.
 */
#include "lexer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "front_support.h"

namespace quenvail::cgc {
namespace {

// The tokens stay together with the TextStore that Lex was given, so both live equally long
// whatever a test does with the result.
struct Lexed {
  std::vector<Token> tokens;  // without the final EndOfFile
  std::string listing;
  TextStore store;
};

std::unique_ptr<Lexed> LexText(std::string_view text) {
  auto lexed = std::make_unique<Lexed>();
  Diagnostics diagnostics;
  std::uint32_t file = diagnostics.AddFile("t.cg");
  Lex(text, file, lexed->store, diagnostics, lexed->tokens);
  // Lex closes its list with an EndOfFile token. It is checked here once and taken off, so sizes
  // and renderings in the tests count only what the source spells.
  EXPECT_EQ(lexed->tokens.back().kind, TokenKind::EndOfFile);
  lexed->tokens.pop_back();
  // The diagnostics end with this function, so their listing is kept as text.
  lexed->listing = diagnostics.Listing();
  return lexed;
}

// "text@line" (or "text@line:column") for each token, space-separated.
std::string Describe(const std::vector<Token>& tokens, bool withColumns = false) {
  std::string out;
  for (const Token& token : tokens) {
    if (!out.empty()) out += ' ';
    out += token.text;
    out += '@';
    out += std::to_string(token.location.line);
    if (withColumns) {
      out += ':';
      out += std::to_string(token.location.column);
    }
  }
  return out;
}

struct LexCase {
  const char* source;
  const char* expected;  // Describe's rendering
};

// Each source lexes without diagnostics to what its case describes.
void ExpectLexes(const std::vector<LexCase>& cases, bool withColumns) {
  for (const LexCase& c : cases) {
    auto lexed = LexText(c.source);
    EXPECT_EQ(Describe(lexed->tokens, withColumns), c.expected) << c.source;
    // The listing is checked too, since a source could give the right tokens and still draw an
    // error.
    EXPECT_EQ(lexed->listing, "") << c.source;
  }
}

// The case lists stay one case a line.
// clang-format off
TEST(LexerTest, SplitsTokensAndCountsLines) {
  ExpectLexes({
      {"float4 x = 1.5f;", "float4@1 x@1 =@1 1.5f@1 ;@1"},
      {"a /* b \n c */ d // e\n f", "a@1 d@2 f@3"},
      {"a\r\nb\r\n", "a@1 b@2"},
      {"ab\\\ncd\nef", "abcd@1 ef@3"},           // a splice joins; the next line keeps its number
      {"#define X \\\n  1\nX", "#@1 define@1 X@1 1@1 X@3"},
      {"<<= >>= ... ++ -- -> ## :: && || == != <= >= += -= *= /= %= &= |= ^=",
       "<<=@1 >>=@1 ...@1 ++@1 --@1 ->@1 ##@1 ::@1 &&@1 ||@1 ==@1 !=@1 <=@1 >=@1 +=@1 -=@1 "
       "*=@1 /=@1 %=@1 &=@1 |=@1 ^=@1"},
      {"a+++b", "a@1 ++@1 +@1 b@1"},
      {"v.xyz 1.0.xx .5", "v@1 .@1 xyz@1 1.0@1 .@1 xx@1 .5@1"},
      {"0x1F 017 1e-3 2.5E+2h 3x", "0x1F@1 017@1 1e-3@1 2.5E+2h@1 3x@1"},
      {"\"a \\\" b\" 'c'", "\"a \\\" b\"@1 'c'@1"},
      {"x @ $", "x@1 @@1 $@1"},
      {"\xEF\xBB\xBFint", "int@1"},
  }, false);
}

// Columns count bytes from 1 on each line; LF, CRLF and a lone CR each end one line.
TEST(LexerTest, LocatesTokensByLineAndColumnUnderEveryLineEnd) {
  // A leading UTF-8 byte order mark takes no column, so int still starts at 1. After a splice the
  // columns run on: "#define X " fills 10, the backslash and newline vanish, two spaces take 11
  // and 12, and the 1 stands at 13.
  ExpectLexes({
      {"float4 x = 1.5f;", "float4@1:1 x@1:8 =@1:10 1.5f@1:12 ;@1:16"},
      {"\tx  y", "x@1:2 y@1:5"},
      {"a /* b \n c */ d // e\n f", "a@1:1 d@2:7 f@3:2"},
      {"\xEF\xBB\xBFint x", "int@1:1 x@1:5"},
      {"#define X \\\n  1\nX", "#@1:1 define@1:2 X@1:9 1@1:13 X@3:1"},  // joined line's columns
      // CR only: each CR ends a line, a // comment ends at it, a blank line counts.
      {"a\rb\r\rc", "a@1:1 b@2:1 c@4:1"},
      {"// note\rint x;\r", "int@2:1 x@2:5 ;@2:6"},
      {"/* x\r y */ z\rw", "z@2:7 w@3:1"},
      {"#define A \\\rB\rA", "#@1:1 define@1:2 A@1:9 B@1:11 A@3:1"},  // backslash-CR splices
      {"\"open\rx", "\"open@1:1 x@2:1"},  // a quote left open ends at the CR
      // CRLF is one line end; mixed files count each kind once.
      {"a\r\n  b\r\n", "a@1:1 b@2:3"},
      {"// c\r\nx", "x@2:1"},
      {"a\r\nb\rc\nd\r", "a@1:1 b@2:1 c@3:1 d@4:1"},
      {"a\n\r\nb", "a@1:1 b@3:1"},
  }, true);
}
// clang-format on

TEST(LexerTest, TagsKindsKeywordsAndLineStarts) {
  auto lexed = LexText("if (x) return 1.0;\n  else\"s\"");
  const std::vector<Token>& t = lexed->tokens;
  // The checks below index up to t[8], so the test stops here if the count is off.
  ASSERT_EQ(t.size(), 9u);
  EXPECT_EQ(t[0].keyword, Keyword::If);
  EXPECT_TRUE(t[0].AtLineStart());
  EXPECT_TRUE(t[1].Is(Punct::LParen));
  EXPECT_TRUE(t[1].SpaceBefore());
  EXPECT_FALSE(t[3].SpaceBefore());  // ')' right after x
  EXPECT_EQ(t[2].kind, TokenKind::Identifier);
  EXPECT_EQ(t[2].keyword, Keyword::None);
  EXPECT_EQ(t[4].keyword, Keyword::Return);
  EXPECT_EQ(t[5].kind, TokenKind::Number);
  EXPECT_TRUE(t[6].Is(Punct::Semicolon));
  EXPECT_EQ(t[7].keyword, Keyword::Else);
  EXPECT_TRUE(t[7].AtLineStart());
  // Indentation counts as space, so a token can be first on its line and still have space before
  // it.
  EXPECT_TRUE(t[7].SpaceBefore());
  EXPECT_EQ(t[8].kind, TokenKind::String);
}

TEST(LexerTest, KnowsEveryKeyword) {
  // clang-format off
  const std::pair<const char*, Keyword> keywords[] = {
      {"if", Keyword::If},           {"else", Keyword::Else},         {"for", Keyword::For},
      {"while", Keyword::While},     {"do", Keyword::Do},             {"return", Keyword::Return},
      {"break", Keyword::Break},     {"continue", Keyword::Continue}, {"discard", Keyword::Discard},
      {"true", Keyword::True},       {"false", Keyword::False},       {"struct", Keyword::Struct},
      {"typedef", Keyword::Typedef}, {"uniform", Keyword::Uniform},   {"static", Keyword::Static},
      {"const", Keyword::Const},     {"in", Keyword::In},             {"out", Keyword::Out},
      {"inout", Keyword::InOut},     {"extern", Keyword::Extern},     {"shared", Keyword::Shared},
      {"volatile", Keyword::Volatile}, {"varying", Keyword::Varying}, {"inline", Keyword::Inline},
      {"sampler_state", Keyword::SamplerState}, {"register", Keyword::Register},
  };
  // clang-format on
  for (const auto& [text, keyword] : keywords) EXPECT_EQ(KeywordOf(text), keyword) << text;
  // Near misses must stay plain identifiers: a prefix, a letter too many or too few, another case.
  // Type names such as float4 are no keywords either.
  for (const char* name :
       {"i", "iff", "If", "Struct", "inouts", "sampler_stat", "float4", "main", "x"}) {
    EXPECT_EQ(KeywordOf(name), Keyword::None) << name;
  }
}

TEST(LexerTest, ReportsUnterminatedComments) {
  auto lexed = LexText("a\n/* never closed\n\n");
  EXPECT_EQ(lexed->listing, "t.cg(2,1) : error: unterminated comment\n");
  EXPECT_EQ(Describe(lexed->tokens), "a@1");
}

// An open quote is left for the parser to report, since a skipped #if group may hold one.
TEST(LexerTest, KeepsOpenQuotesToTheEndOfTheLine) {
  auto lexed = LexText("a\n\"open\nb 'x");
  EXPECT_EQ(lexed->listing, "");
  EXPECT_EQ(Describe(lexed->tokens), "a@1 \"open@2 b@3 'x@3");
  // The kind Other, not String, marks a quote that was never closed. Its text runs from the quote
  // to the line end.
  EXPECT_EQ(lexed->tokens[1].kind, TokenKind::Other);
  EXPECT_EQ(lexed->tokens[3].kind, TokenKind::Other);
}

TEST(LexerTest, ParsesNumbers) {
  struct Case {
    const char* text;
    bool isFloat;
    // Lower case even for 2.5E-1F, and 0 for none; the u of 12u leaves it 0.
    char suffix;
    // Serves both kinds: the integers here are small enough for a double to hold exactly.
    double value;
  };
  const Case cases[] = {
      {"0", false, 0, 0},         {"42", false, 0, 42},         {"0x1F", false, 0, 31},
      {"0XfF", false, 0, 255},    {"017", false, 0, 15},        {"12u", false, 0, 12},
      {"1.5", true, 0, 1.5},      {"1.5f", true, 'f', 1.5},     {"2.0h", true, 'h', 2.0},
      {"0.25x", true, 'x', 0.25}, {".5", true, 0, 0.5},         {"1.", true, 0, 1.0},
      {"1e3", true, 0, 1000},     {"2.5E-1F", true, 'f', 0.25}, {"3f", true, 'f', 3},
      {"4h", true, 'h', 4},
  };
  for (const Case& c : cases) {
    NumberValue n;
    ASSERT_TRUE(ParseNumber(c.text, n)) << c.text;
    EXPECT_EQ(n.isFloat, c.isFloat) << c.text;
    EXPECT_EQ(n.floatSuffix, c.suffix) << c.text;
    if (c.isFloat) {
      EXPECT_DOUBLE_EQ(n.floatValue, c.value) << c.text;
    } else {
      EXPECT_EQ(n.intValue, static_cast<std::uint64_t>(c.value)) << c.text;
    }
  }
  // The whole text must form one number: 09 has a digit that octal lacks, 1e has no exponent
  // digits, 1.0ff and 12uf carry a second suffix.
  for (const char* bad : {"09", "1abc", "1.5q", "1.0ff", "0x1G", "12uf", "1e"}) {
    NumberValue n;
    EXPECT_FALSE(ParseNumber(bad, n)) << bad;
  }
}

}  // namespace
}  // namespace quenvail::cgc
