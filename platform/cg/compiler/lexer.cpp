#include "lexer.h"

#include <array>
#include <charconv>
#include <string>

namespace quenvail::cgc {
namespace {

// Character classes, one table lookup each.
enum : std::uint8_t { kSpace = 1, kLetter = 2, kDigit = 4 };
constexpr std::array<std::uint8_t, 256> kClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (char c : {' ', '\t', '\r', '\f', '\v'}) classes[static_cast<unsigned char>(c)] = kSpace;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = kLetter;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = kLetter;
  classes['_'] = kLetter;
  for (int c = '0'; c <= '9'; ++c) classes[c] = kDigit;
  return classes;
}();
std::uint8_t ClassOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

bool IsIdentStart(char c) { return ClassOf(c) == kLetter; }
bool IsDigit(char c) { return ClassOf(c) == kDigit; }
bool IsIdentChar(char c) { return ClassOf(c) & (kLetter | kDigit); }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Removes backslash-newline splices. The newlines removed come back after the end of the
// spliced logical line, so every later line keeps its number.
std::string RemoveSplices(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  int pendingNewlines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      ++pendingNewlines;
    } else if (c == '\\' && i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
      i += 2;
      ++pendingNewlines;
    } else if (c == '\n') {
      result.append(static_cast<std::size_t>(pendingNewlines) + 1, '\n');
      pendingNewlines = 0;
    } else {
      result += c;
    }
  }
  result.append(static_cast<std::size_t>(pendingNewlines), '\n');
  return result;
}

// True when some CR is not the first half of a CRLF: such a CR ends a line of its own, as in
// files saved with old Mac line ends.
bool HasLoneCarriageReturn(std::string_view text) {
  for (std::size_t at = text.find('\r'); at != std::string_view::npos;
       at = text.find('\r', at + 1)) {
    if (at + 1 == text.size() || text[at + 1] != '\n') return true;
  }
  return false;
}

// The text with every lone CR made a newline; CRLF stays as it is (its CR lexes as a blank).
// Lengths, and so columns, are unchanged.
std::string EndLinesAtLoneCarriageReturns(std::string_view text) {
  std::string result(text);
  for (std::size_t i = 0; i < result.size(); ++i) {
    if (result[i] == '\r' && (i + 1 == result.size() || result[i + 1] != '\n')) result[i] = '\n';
  }
  return result;
}

bool HasSplice(std::string_view text) {
  for (std::size_t at = text.find('\\'); at != std::string_view::npos;
       at = text.find('\\', at + 1)) {
    if (at + 1 < text.size() && (text[at + 1] == '\n' || text[at + 1] == '\r')) return true;
  }
  return false;
}

// The length of the punctuator at the start of `rest` (0 when none) and which one it is; the
// longest one that matches.
std::size_t MatchPunct(std::string_view rest, Punct& punct) {
  char second = rest.size() > 1 ? rest[1] : '\0';
  char third = rest.size() > 2 ? rest[2] : '\0';
  auto is = [&](Punct p, std::size_t length) {
    punct = p;
    return length;
  };
  // c, c= : the operator and its compound assignment.
  auto withAssign = [&](Punct plain, Punct assign) {
    return second == '=' ? is(assign, 2) : is(plain, 1);
  };
  switch (rest[0]) {
    case '(': return is(Punct::LParen, 1);
    case ')': return is(Punct::RParen, 1);
    case '[': return is(Punct::LBracket, 1);
    case ']': return is(Punct::RBracket, 1);
    case '{': return is(Punct::LBrace, 1);
    case '}': return is(Punct::RBrace, 1);
    case ';': return is(Punct::Semicolon, 1);
    case ',': return is(Punct::Comma, 1);
    case '?': return is(Punct::Question, 1);
    case '~': return is(Punct::Tilde, 1);
    case '.': return second == '.' && third == '.' ? is(Punct::Ellipsis, 3) : is(Punct::Dot, 1);
    case ':': return second == ':' ? is(Punct::ColonColon, 2) : is(Punct::Colon, 1);
    case '#': return second == '#' ? is(Punct::HashHash, 2) : is(Punct::Hash, 1);
    case '!': return withAssign(Punct::Not, Punct::NotEqual);
    case '=': return withAssign(Punct::Assign, Punct::Equal);
    case '*': return withAssign(Punct::Star, Punct::StarAssign);
    case '/': return withAssign(Punct::Slash, Punct::SlashAssign);
    case '%': return withAssign(Punct::Percent, Punct::PercentAssign);
    case '^': return withAssign(Punct::Caret, Punct::CaretAssign);
    case '+':
      return second == '+' ? is(Punct::PlusPlus, 2) : withAssign(Punct::Plus, Punct::PlusAssign);
    case '-':
      if (second == '>') return is(Punct::Arrow, 2);
      return second == '-' ? is(Punct::MinusMinus, 2)
                           : withAssign(Punct::Minus, Punct::MinusAssign);
    case '&':
      return second == '&' ? is(Punct::AndAnd, 2) : withAssign(Punct::Amp, Punct::AmpAssign);
    case '|':
      return second == '|' ? is(Punct::OrOr, 2) : withAssign(Punct::Pipe, Punct::PipeAssign);
    case '<':
      if (second == '<') {
        return third == '=' ? is(Punct::ShiftLeftAssign, 3) : is(Punct::ShiftLeft, 2);
      }
      return withAssign(Punct::Less, Punct::LessEqual);
    case '>':
      if (second == '>') {
        return third == '=' ? is(Punct::ShiftRightAssign, 3) : is(Punct::ShiftRight, 2);
      }
      return withAssign(Punct::Greater, Punct::GreaterEqual);
    default: return 0;
  }
}

// The length of the number at the start of `rest`: hex digits after 0x, else digits, a
// fraction and an exponent; then any letters and digits, which ParseNumber judges as a suffix.
std::size_t NumberLength(std::string_view rest) {
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return k < rest.size() ? rest[k] : '\0'; };
  if (at(0) == '0' && (at(1) == 'x' || at(1) == 'X') && IsHexDigit(at(2))) {
    i = 2;
    while (IsHexDigit(at(i))) ++i;
  } else {
    while (IsDigit(at(i))) ++i;
    if (at(i) == '.') {
      ++i;
      while (IsDigit(at(i))) ++i;
    }
    if ((at(i) == 'e' || at(i) == 'E') &&
        (IsDigit(at(i + 1)) || ((at(i + 1) == '+' || at(i + 1) == '-') && IsDigit(at(i + 2))))) {
      i += 2;
      while (IsDigit(at(i))) ++i;
    }
  }
  while (IsIdentChar(at(i))) ++i;
  return i;
}

// The length of a quoted literal starting at rest[0] (a quote), up to the closing quote or the
// end of the line; `closed` tells which.
std::size_t QuotedLength(std::string_view rest, bool& closed) {
  char quote = rest[0];
  std::size_t i = 1;
  while (i < rest.size() && rest[i] != '\n') {
    if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] != '\n') {
      i += 2;
    } else if (rest[i] == quote) {
      closed = true;
      return i + 1;
    } else {
      ++i;
    }
  }
  closed = false;
  return i;
}

}  // namespace

std::string_view Spelling(Punct punct) {
  // In the order of Punct.
  static constexpr std::string_view kSpellings[] = {
      "",   "(",  ")",  "[",  "]",  "{",  "}",  ";",  ",",   ".",   "?",   ":",  "::",
      "~",  "!",  "+",  "-",  "*",  "/",  "%",  "^",  "&",   "|",   "=",   "<",  ">",
      "+=", "-=", "*=", "/=", "%=", "^=", "&=", "|=", "<<=", ">>=", "<<",  ">>", "==",
      "!=", "<=", ">=", "&&", "||", "++", "--", "->", "#",   "##",  "...",
  };
  static_assert(std::size(kSpellings) == static_cast<std::size_t>(Punct::Ellipsis) + 1);
  return kSpellings[static_cast<std::size_t>(punct)];
}

Keyword KeywordOf(std::string_view identifier) {
  struct Spelling {
    std::string_view text;
    Keyword keyword;
  };
  // By length, so that an identifier meets at most a few candidates.
  static constexpr Spelling k2[] = {{"if", Keyword::If}, {"do", Keyword::Do}, {"in", Keyword::In}};
  static constexpr Spelling k3[] = {{"for", Keyword::For}, {"out", Keyword::Out}};
  static constexpr Spelling k4[] = {{"else", Keyword::Else}, {"true", Keyword::True}};
  static constexpr Spelling k5[] = {{"while", Keyword::While},
                                    {"break", Keyword::Break},
                                    {"false", Keyword::False},
                                    {"const", Keyword::Const},
                                    {"inout", Keyword::InOut}};
  static constexpr Spelling k6[] = {{"return", Keyword::Return}, {"struct", Keyword::Struct},
                                    {"static", Keyword::Static}, {"extern", Keyword::Extern},
                                    {"shared", Keyword::Shared}, {"inline", Keyword::Inline}};
  static constexpr Spelling k7[] = {{"discard", Keyword::Discard},
                                    {"typedef", Keyword::Typedef},
                                    {"uniform", Keyword::Uniform},
                                    {"varying", Keyword::Varying}};
  static constexpr Spelling k8[] = {{"continue", Keyword::Continue},
                                    {"volatile", Keyword::Volatile},
                                    {"register", Keyword::Register}};
  static constexpr Spelling k13[] = {{"sampler_state", Keyword::SamplerState}};
  auto find = [&](auto& candidates) {
    for (const Spelling& k : candidates) {
      if (k.text == identifier) return k.keyword;
    }
    return Keyword::None;
  };
  switch (identifier.size()) {
    case 2: return find(k2);
    case 3: return find(k3);
    case 4: return find(k4);
    case 5: return find(k5);
    case 6: return find(k6);
    case 7: return find(k7);
    case 8: return find(k8);
    case 13: return find(k13);
    default: return Keyword::None;
  }
}

void Lex(std::string_view text, std::uint32_t file, TextStore& store, Diagnostics& diagnostics,
         std::vector<Token>& out) {
  if (HasLoneCarriageReturn(text)) text = store.Keep(EndLinesAtLoneCarriageReturns(text));
  if (HasSplice(text)) text = store.Keep(RemoveSplices(text));
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 byte-order mark

  // Shader text runs at about four bytes a token; a third keeps dense code from regrowing.
  out.reserve(out.size() + text.size() / 3 + 16);
  std::uint32_t line = 1;
  std::size_t lineStart = 0;  // offset of the current line's first byte
  std::uint8_t flags = Token::kAtLineStart;
  std::size_t i = 0;
  auto here = [&] {
    return SourceLocation{file, line, static_cast<std::uint32_t>(i - lineStart + 1)};
  };
  auto emit = [&](TokenKind kind, std::size_t length, Punct punct = Punct::None) {
    // Filled in place: a token assembled elsewhere and copied in costs a store-forwarding
    // stall per token, which dominated lexing.
    Token& token = out.emplace_back();
    token.kind = kind;
    token.punct = punct;
    token.flags = flags;
    token.location = here();
    token.text = text.substr(i, length);
    if (kind == TokenKind::Identifier) token.keyword = KeywordOf(token.text);
    flags = 0;
    i += length;
  };

  while (i < text.size()) {
    char c = text[i];
    if (c == '\n') {
      ++line;
      flags = Token::kAtLineStart;
      lineStart = ++i;
    } else if (ClassOf(c) == kSpace) {
      // A run at once: indentation makes up much of a shader's text.
      flags |= Token::kSpaceBefore;
      do ++i;
      while (i < text.size() && ClassOf(text[i]) == kSpace);
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      std::size_t end = text.find('\n', i);
      i = end == std::string_view::npos ? text.size() : end;
      flags |= Token::kSpaceBefore;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      std::size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) {
        diagnostics.Error(here(), "unterminated comment");
        end = text.size();
      } else {
        end += 2;
      }
      for (std::size_t k = i; k < end; ++k) {
        if (text[k] == '\n') {
          ++line;
          lineStart = k + 1;
        }
      }
      i = end;
      flags |= Token::kSpaceBefore;
    } else if (IsIdentStart(c)) {
      std::size_t length = 1;
      while (i + length < text.size() && IsIdentChar(text[i + length])) ++length;
      emit(TokenKind::Identifier, length);
    } else if (IsDigit(c) || (c == '.' && i + 1 < text.size() && IsDigit(text[i + 1]))) {
      emit(TokenKind::Number, NumberLength(text.substr(i)));
    } else if (c == '"' || c == '\'') {
      // An unterminated one is an Other token, an error only where the parser meets it: a
      // skipped #if group may hold prose such as "don't".
      bool closed = false;
      std::size_t length = QuotedLength(text.substr(i), closed);
      emit(!closed ? TokenKind::Other : c == '"' ? TokenKind::String : TokenKind::Char, length);
    } else {
      Punct punct = Punct::None;
      std::size_t length = MatchPunct(text.substr(i), punct);
      if (length > 0) {
        emit(TokenKind::Punct, length, punct);
      } else {
        emit(TokenKind::Other, 1);
      }
    }
  }
  Token end;
  end.kind = TokenKind::EndOfFile;
  end.flags = Token::kAtLineStart;
  end.location = here();
  out.push_back(end);
}

bool ParseNumber(std::string_view text, NumberValue& out) {
  out = NumberValue{};
  if (text.empty()) return false;
  std::size_t digitsEnd = 0;
  bool isHex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (isHex) {
    digitsEnd = 2;
    while (digitsEnd < text.size() && IsHexDigit(text[digitsEnd])) ++digitsEnd;
  } else {
    while (digitsEnd < text.size() &&
           (IsDigit(text[digitsEnd]) || text[digitsEnd] == '.' || text[digitsEnd] == 'e' ||
            text[digitsEnd] == 'E' ||
            ((text[digitsEnd] == '+' || text[digitsEnd] == '-') &&
             (text[digitsEnd - 1] == 'e' || text[digitsEnd - 1] == 'E')))) {
      ++digitsEnd;
    }
    // An 'e' not followed by exponent digits belongs to the suffix.
    while (digitsEnd > 0 && (text[digitsEnd - 1] == 'e' || text[digitsEnd - 1] == 'E' ||
                             text[digitsEnd - 1] == '+' || text[digitsEnd - 1] == '-')) {
      --digitsEnd;
    }
  }
  std::string_view digits = text.substr(0, digitsEnd);
  std::string_view suffix = text.substr(digitsEnd);
  out.isFloat = !isHex && digits.find_first_of(".eE") != std::string_view::npos;

  if (!isHex && !out.isFloat && suffix.size() == 1 &&
      (suffix[0] == 'f' || suffix[0] == 'F' || suffix[0] == 'h' || suffix[0] == 'H' ||
       suffix[0] == 'x' || suffix[0] == 'X')) {
    out.isFloat = true;  // 1f, 2h, 3x: integers written as floats
  }
  if (out.isFloat) {
    if (suffix.size() > 1) return false;
    if (suffix.size() == 1) {
      char s = static_cast<char>(suffix[0] | 0x20);
      if (s != 'f' && s != 'h' && s != 'x') return false;
      out.floatSuffix = s;
    }
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), out.floatValue);
    if (result.ec == std::errc::result_out_of_range) return true;  // keeps a huge or tiny value
    return result.ec == std::errc() && result.ptr == digits.data() + digits.size();
  }

  for (char s : suffix) {
    if (s != 'u' && s != 'U' && s != 'l' && s != 'L') return false;
  }
  unsigned base = isHex ? 16 : (digits.size() > 1 && digits[0] == '0' ? 8 : 10);
  std::uint64_t value = 0;
  for (std::size_t k = isHex ? 2 : 0; k < digits.size(); ++k) {
    char d = digits[k];
    unsigned digit =
        IsDigit(d) ? static_cast<unsigned>(d - '0') : static_cast<unsigned>((d | 0x20) - 'a' + 10);
    if (digit >= base) return false;
    value = value * base + digit;  // wraps on overflow, as unsigned arithmetic does
  }
  out.intValue = value;
  return true;
}

}  // namespace quenvail::cgc
