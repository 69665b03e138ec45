// The preprocessor's token stream written back as source text (quenvail-shaderc -E): each token
// on the line it came from, the first of a line at its column, the others spaced as written, and
// a #line marker wherever the next line is not simply the following line of the same file.
#include <cctype>
#include <string>
#include <string_view>

#include "preprocess.h"
#include "quenvail/cgc/compiler.h"

namespace quenvail::cgc {
namespace {

// Lines this far apart or closer are bridged by empty lines rather than a marker.
constexpr std::uint32_t kMostBlankLines = 8;

bool IsWordByte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

bool IsOperatorByte(char c) {
  return std::string_view("+-*/%<>=!&|^#:").find(c) != std::string_view::npos;
}

// Whether two tokens written side by side would read as one (a b, + +, 1 .5).
bool WouldJoin(std::string_view left, std::string_view right) {
  const char a = left.back(), b = right.front();
  return (IsWordByte(a) && IsWordByte(b)) || (IsOperatorByte(a) && IsOperatorByte(b));
}

class TextWriter {
 public:
  explicit TextWriter(const Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

  void Write(const Token& token) {
    const SourceLocation at = token.location;
    const bool sameFile = started_ && at.file == file_;
    if (!sameFile || at.line < line_ || at.line > line_ + kMostBlankLines) {
      Marker(at);
    } else if (at.line > line_) {
      text_.append(at.line - line_, '\n');
      line_ = at.line;
      atLineStart_ = true;
    }
    if (atLineStart_) {
      if (at.column > 1) text_.append(at.column - 1, ' ');
    } else if (token.SpaceBefore() || WouldJoin(previous_, token.text)) {
      text_ += ' ';
    }
    text_ += token.text;
    previous_ = token.text;
    atLineStart_ = false;
  }

  std::string Finish() {
    if (started_) text_ += '\n';
    return std::move(text_);
  }

 private:
  void Marker(SourceLocation at) {
    if (started_) text_ += '\n';
    text_ += "#line " + std::to_string(at.line) + " \"";
    text_ += diagnostics_.FileName(at.file);
    text_ += "\"\n";
    started_ = true;
    file_ = at.file;
    line_ = at.line;
    atLineStart_ = true;
  }

  const Diagnostics& diagnostics_;
  std::string text_;
  std::string_view previous_;
  std::uint32_t file_ = 0;
  std::uint32_t line_ = 0;
  bool started_ = false;
  bool atLineStart_ = true;
};

}  // namespace

PreprocessResult PreprocessToText(const CompileRequest& request) {
  PreprocessResult result;
  const PreprocessedSource source = Preprocess(request, result.diagnostics);
  TextWriter writer(result.diagnostics);
  for (const Token& token : source.tokens) {
    if (token.kind != TokenKind::End && token.kind != TokenKind::EndOfFile) writer.Write(token);
  }
  result.ok = !result.diagnostics.HasErrors();
  result.listing = result.diagnostics.Listing(request.diagnosticStyle);
  if (result.ok) result.text = writer.Finish();
  return result;
}

}  // namespace quenvail::cgc
