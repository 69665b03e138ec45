#include "preprocess.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lexer.h"
#include "quenvail/cgc/source_file.h"

namespace quenvail::cgc {
namespace {

using Limits = PreprocessLimits;

struct Macro {
  std::uint32_t id = 0;
  bool defined = false;
  bool functionLike = false;
  bool variadic = false;
  std::vector<std::string_view> parameters;  // __VA_ARGS__ last when variadic
  std::vector<Token> body;
  std::vector<int> parameterOf;  // per body token: its parameter index, or -1
};

// A bit per (first letter, length) of the names ever defined: most identifiers miss at once,
// without hashing.
std::uint64_t NameBit(std::string_view name) {
  return std::uint64_t{1} << ((static_cast<unsigned char>(name[0]) + name.size() * 7) & 63);
}

// The names the preprocessor itself gives a value; no directive may define or undefine them.
bool IsBuiltinMacro(std::string_view name) { return name == "__FILE__" || name == "__LINE__"; }

struct HideNode {
  std::uint32_t macro;
  std::uint32_t next;  // index of the next node; 0 ends the set
};

// One file being read: its tokens, where they are located and how #line renames and renumbers
// them.
struct FileLevel {
  std::string path;                  // for finding includes relative to it
  std::uint32_t displayFile;         // file id its tokens are located in
  std::int64_t lineDelta = 0;        // added to the lexer's line
  std::size_t conditionalDepth = 0;  // conditionals open when the file started
  std::vector<Token> tokens;         // ends with EndOfFile
  std::size_t next = 0;              // the next token to read

  // The next token with its final location.
  Token Take() {
    Token token = tokens[next];
    if (token.kind != TokenKind::EndOfFile) ++next;
    if (lineDelta != 0 || displayFile != token.location.file) {  // only after #line
      std::int64_t line = static_cast<std::int64_t>(token.location.line) + lineDelta;
      token.location = {displayFile,
                        static_cast<std::uint32_t>(std::clamp<std::int64_t>(line, 0, INT32_MAX)),
                        token.location.column};
    }
    return token;
  }
};

struct Conditional {
  SourceLocation location;
  bool branchTaken = false;  // some branch of this #if group was (or is being) taken
  bool seenElse = false;
};

// Tokens still to read: those put back in front (macro expansions), then, for the main
// stream, the rest of the innermost file being read.
class TokenReader {
 public:
  explicit TokenReader(std::vector<FileLevel>* files = nullptr) : files_(files) {}

  bool Empty() const { return front_.empty() && (!files_ || files_->empty()); }
  // The next token, its location not yet final; only when !Empty().
  const Token& Peek() const {
    return front_.empty() ? files_->back().tokens[files_->back().next] : front_.back();
  }
  Token Pop() {
    if (front_.empty()) return files_->back().Take();
    Token token = front_.back();
    front_.pop_back();
    return token;
  }
  void PutBack(const Token& token) { front_.push_back(token); }
  void PutBack(const std::vector<Token>& tokens) {
    front_.insert(front_.end(), tokens.rbegin(), tokens.rend());
  }

 private:
  std::vector<Token> front_;  // the next one last
  std::vector<FileLevel>* files_;
};

// The path with "." and "dir/.." steps taken out, so that one file has one name.
std::string Normalize(std::string_view path) {
  std::vector<std::string_view> parts;
  bool absolute = !path.empty() && path[0] == '/';
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (part != ".." || !absolute) {
      parts.push_back(part);
    }
  }
  std::string normalized = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) normalized += '/';
    normalized += parts[i];
  }
  return normalized;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

class Preprocessor {
 public:
  Preprocessor(const CompileRequest& request, Diagnostics& diagnostics)
      : request_(request), diagnostics_(diagnostics), text_(std::make_unique<TextStore>()) {
    hideNodes_.push_back({0, 0});  // index 0: the empty set
  }

  PreprocessedSource Run();

 private:
  // ---- reading tokens
  std::vector<Token> ReadLine();
  void Emit(const Token& token);

  // ---- files
  bool EnterFile(std::string path, std::string content, SourceLocation includedAt);
  void LeaveFile();

  // ---- directives
  void Directive(const Token& hash);
  void Define(const std::vector<Token>& line, SourceLocation at, bool fromCommandLine = false);
  std::size_t ReadParameters(const std::vector<Token>& line, std::string_view name,
                             SourceLocation at, Macro& macro);
  bool IndexBody(Macro& macro, SourceLocation at);
  void Undefine(const std::vector<Token>& line, SourceLocation at);
  void OpenConditional(std::string_view directive, std::vector<Token> line, SourceLocation at);
  void NextBranch(std::string_view directive, std::vector<Token> line, SourceLocation at);
  void CloseConditional(SourceLocation at);
  void Message(std::string_view directive, const std::vector<Token>& line, SourceLocation at);
  void DefineFromOption(std::string_view option, bool undefine);
  void Include(std::vector<Token> line, SourceLocation at);
  std::optional<std::string> ReadIncluded(const std::string& path);
  void Line(std::vector<Token> line, SourceLocation at, std::uint32_t rawLine);
  void SkipGroup();
  std::int64_t EvaluateCondition(std::vector<Token> line, SourceLocation at);

  // ---- macros
  Macro* FindMacro(std::string_view name);
  bool TryExpand(const Token& name, TokenReader& reader, int depth);
  bool ReadArguments(const Macro& macro, const Token& name, TokenReader& reader,
                     std::vector<std::vector<Token>>& arguments, Token& rightParen);
  std::vector<Token> Substitute(const Macro& macro, const std::vector<std::vector<Token>>& args,
                                const Token& name, int depth);
  std::vector<Token> Piece(const Macro& macro, const std::vector<std::vector<Token>>& arguments,
                           std::size_t& i, bool pastedLeft, const Token& name, int depth);
  std::vector<Token> ExpandList(const std::vector<Token>& tokens, int depth);
  Token Stringize(const std::vector<Token>& tokens, SourceLocation at);
  bool Paste(Token& left, const Token& right, SourceLocation use);

  // ---- hide sets
  bool HideContains(std::uint32_t set, std::uint32_t macro);
  std::uint32_t HideAdd(std::uint32_t set, std::uint32_t macro);
  std::uint32_t HideUnion(std::uint32_t a, std::uint32_t b);
  std::uint32_t HideIntersection(std::uint32_t a, std::uint32_t b);

  bool Spend(std::size_t steps);
  void Fail(SourceLocation at, std::string message);

  const CompileRequest& request_;
  Diagnostics& diagnostics_;
  std::unique_ptr<TextStore> text_;
  std::vector<Token> output_;
  std::vector<FileLevel> files_;  // innermost last
  TokenReader input_{&files_};
  std::vector<Conditional> conditionals_;
  std::vector<std::string>
      includeDirectories_;  // -IDIR, searched in order after the including file's folder
  std::vector<Macro> macros_;
  std::unordered_map<std::string_view, std::uint32_t> macroIds_;
  std::uint64_t definedNames_ = 0;  // NameBit of every name defined
  std::vector<HideNode> hideNodes_;
  std::size_t work_ = 0;        // steps of macro expansion so far, bounded by kMaxExpansionWork
  SourceLocation expansionAt_;  // the macro use being expanded
  std::size_t totalBytes_ = 0;
  int includeCount_ = 0;
  bool failed_ = false;  // a limit was hit: stop
};

// ---- reading tokens --------------------------------------------------------------------------

// The rest of a directive's line (a directive comes from a file, with nothing put back).
std::vector<Token> Preprocessor::ReadLine() {
  std::vector<Token> line;
  while (!input_.Peek().AtLineStart()) line.push_back(input_.Pop());
  return line;
}

void Preprocessor::Emit(const Token& token) {
  if (output_.size() >= Limits::kMaxOutputTokens) {
    Fail(token.location, "program too large after preprocessing: more than " +
                             std::to_string(Limits::kMaxOutputTokens) +
                             " tokens with its included files and macro expansions");
    return;
  }
  output_.push_back(token);
}

// Counts steps of macro expansion (tokens made, copied or scanned); past the limit the
// preprocessor fails, so that no macro set can take time or memory without bound.
bool Preprocessor::Spend(std::size_t steps) {
  work_ += steps;
  if (work_ > Limits::kMaxExpansionWork) Fail(expansionAt_, "macro expansion too large");
  return !failed_;
}

void Preprocessor::Fail(SourceLocation at, std::string message) {
  if (!failed_) diagnostics_.Error(at, std::move(message));
  failed_ = true;
}

// ---- files -----------------------------------------------------------------------------------

bool Preprocessor::EnterFile(std::string path, std::string content, SourceLocation includedAt) {
  std::uint32_t file = diagnostics_.AddFile(path);
  if (files_.empty()) includedAt = {file, 1};  // the whole file: its first line, no column
  totalBytes_ += content.size();
  if (content.size() > Limits::kMaxFileBytes) {
    Fail(includedAt, "source file '" + path + "' is too large: a file holds at most " +
                         std::to_string(Limits::kMaxFileBytes) + " bytes");
    return false;
  }
  if (totalBytes_ > Limits::kMaxTotalBytes) {
    Fail(includedAt, "source file '" + path +
                         "' is too large: the files of one compile hold at most " +
                         std::to_string(Limits::kMaxTotalBytes) + " bytes");
    return false;
  }
  FileLevel& level = files_.emplace_back();
  level.path = Normalize(path);
  level.displayFile = file;
  level.conditionalDepth = conditionals_.size();
  Lex(text_->Keep(std::move(content)), file, *text_, diagnostics_, level.tokens);
  // Room for this file's tokens, growing geometrically: reserving exactly would copy every
  // token emitted so far at each #include.
  const std::size_t wanted = output_.size() + level.tokens.size();
  if (wanted > output_.capacity()) output_.reserve(std::max(wanted, 2 * output_.capacity()));
  return true;
}

void Preprocessor::LeaveFile() {
  const FileLevel& level = files_.back();
  if (conditionals_.size() > level.conditionalDepth) {
    diagnostics_.Error(conditionals_[level.conditionalDepth].location, "unterminated #if");
    conditionals_.resize(level.conditionalDepth);
  }
  files_.pop_back();
}

PreprocessedSource Preprocessor::Run() {
  for (std::size_t i = 0; i < request_.options.size(); ++i) {
    std::string_view option = request_.options[i];
    const std::string_view flag = option.substr(0, 2);
    if (flag != "-D" && flag != "-U" && flag != "-I") continue;
    option.remove_prefix(2);
    if (option.empty() && i + 1 < request_.options.size()) option = request_.options[++i];
    if (flag == "-I") {
      if (!option.empty()) includeDirectories_.emplace_back(option);
    } else {
      DefineFromOption(option, flag == "-U");
    }
  }

  if (EnterFile(request_.fileName, request_.source, {})) {
    while (!failed_ && !input_.Empty()) {
      Token token = input_.Pop();
      if (token.kind == TokenKind::EndOfFile) {
        LeaveFile();
      } else if (token.Is(Punct::Hash) && token.AtLineStart()) {
        Directive(token);
      } else if (token.kind != TokenKind::Identifier || !TryExpand(token, input_, 0)) {
        Emit(token);
      }
      if (diagnostics_.Full()) break;
    }
  }
  // Past a limit the text was cut anywhere: parsing what came before would only add errors.
  if (failed_) output_.clear();
  Token end;
  end.kind = TokenKind::End;
  end.location = output_.empty() ? SourceLocation{} : output_.back().location;
  output_.push_back(end);
  return {std::move(output_), std::move(text_)};
}

// ---- directives ------------------------------------------------------------------------------

void Preprocessor::Directive(const Token& hash) {
  std::uint32_t rawLine = static_cast<std::uint32_t>(static_cast<std::int64_t>(hash.location.line) -
                                                     files_.back().lineDelta);
  std::vector<Token> line = ReadLine();
  if (line.empty()) return;  // the null directive
  const Token& name = line.front();
  SourceLocation at = hash.location;
  std::string_view directive = name.text;
  std::vector<Token> rest(line.begin() + 1, line.end());

  if (name.kind == TokenKind::Number) {  // # 12 "file", as other preprocessors write
    Line(std::move(line), at, rawLine);
  } else if (directive == "define") {
    Define(rest, at);
  } else if (directive == "undef") {
    Undefine(rest, at);
  } else if (directive == "include") {
    Include(std::move(rest), at);
  } else if (directive == "line") {
    Line(std::move(rest), at, rawLine);
  } else if (directive == "if" || directive == "ifdef" || directive == "ifndef") {
    OpenConditional(directive, std::move(rest), at);
  } else if (directive == "elif" || directive == "else") {
    NextBranch(directive, std::move(rest), at);
  } else if (directive == "endif") {
    CloseConditional(at);
  } else if (directive == "error" || directive == "warning") {
    Message(directive, rest, at);
  } else if (directive != "pragma") {
    diagnostics_.Error(name.location,
                       "invalid preprocessor directive '#" + std::string(directive) + "'");
  }
}

void Preprocessor::Undefine(const std::vector<Token>& line, SourceLocation at) {
  if (line.empty() || line[0].kind != TokenKind::Identifier) {
    diagnostics_.Error(at, "macro name missing after #undef");
  } else if (IsBuiltinMacro(line[0].text)) {
    diagnostics_.Error(line[0].location, "'" + std::string(line[0].text) + "' cannot be undefined");
  } else if (Macro* macro = FindMacro(line[0].text)) {
    macro->defined = false;
  }
}

// #if expression, #ifdef NAME, #ifndef NAME
void Preprocessor::OpenConditional(std::string_view directive, std::vector<Token> line,
                                   SourceLocation at) {
  if (conditionals_.size() >= static_cast<std::size_t>(Limits::kMaxConditionalDepth)) {
    Fail(at, "#if nested too deeply");
    return;
  }
  std::int64_t value = 0;
  if (directive == "if") {
    value = EvaluateCondition(std::move(line), at);
  } else if (line.empty() || line[0].kind != TokenKind::Identifier) {
    diagnostics_.Error(at, "macro name missing after #" + std::string(directive));
  } else {
    // The group still opens on the first name, so that its #endif pairs up as written.
    if (line.size() > 1) {
      // `#ifdef NAME;`: a statement's habit in a directive.
      const std::string follows = line[1].text == ";"
                                      ? "a stray ';' follows '" + std::string(line[0].text) + "'"
                                      : "'" + std::string(line[1].text) + "' follows it";
      diagnostics_.Error(line[1].location,
                         "#" + std::string(directive) + " takes one macro name, " + follows);
    }
    bool defined = FindMacro(line[0].text) != nullptr;
    value = defined == (directive == "ifdef");
  }
  conditionals_.push_back({at, value != 0, false});
  if (value == 0) SkipGroup();
}

// #elif expression, #else: taken when no branch before it was.
void Preprocessor::NextBranch(std::string_view directive, std::vector<Token> line,
                              SourceLocation at) {
  if (conditionals_.size() <= files_.back().conditionalDepth) {
    diagnostics_.Error(at, "#" + std::string(directive) + " without #if");
    return;
  }
  Conditional& group = conditionals_.back();
  if (group.seenElse) diagnostics_.Error(at, "#" + std::string(directive) + " after #else");
  if (directive == "else" && !line.empty()) {
    diagnostics_.Error(line[0].location, "unexpected '" + std::string(line[0].text) +
                                             "' after #else; only a comment may follow it");
  }
  if (directive == "else") group.seenElse = true;
  if (group.branchTaken) {
    SkipGroup();
  } else if (directive == "else" || EvaluateCondition(std::move(line), at) != 0) {
    group.branchTaken = true;
  } else {
    SkipGroup();
  }
}

void Preprocessor::CloseConditional(SourceLocation at) {
  if (conditionals_.size() <= files_.back().conditionalDepth) {
    diagnostics_.Error(at, "#endif without #if");
  } else {
    conditionals_.pop_back();
  }
}

// #error text, #warning text
void Preprocessor::Message(std::string_view directive, const std::vector<Token>& line,
                           SourceLocation at) {
  std::string message = "#" + std::string(directive);
  for (const Token& token : line) {
    message += ' ';
    message += token.text;
  }
  if (directive == "error") {
    diagnostics_.Error(at, std::move(message));
  } else {
    diagnostics_.Warning(at, std::move(message));
  }
}

// Skips the tokens of a group not taken, up to the #elif, #else or #endif that ends it (left to
// be read next) or the end of the file.
void Preprocessor::SkipGroup() {
  FileLevel& file = files_.back();  // a directive comes from a file, with nothing put back
  int depth = 0;
  for (; file.tokens[file.next].kind != TokenKind::EndOfFile; ++file.next) {
    const Token& token = file.tokens[file.next];
    if (!token.Is(Punct::Hash) || !token.AtLineStart()) continue;
    const Token& name = file.tokens[file.next + 1];  // EndOfFile at the latest
    std::string_view directive = name.AtLineStart() ? std::string_view() : name.text;
    if (directive == "if" || directive == "ifdef" || directive == "ifndef") {
      ++depth;
    } else if (directive == "elif" || directive == "else" || directive == "endif") {
      if (depth == 0) return;
      if (directive == "endif") --depth;
    }
  }
}

// Whether a redefinition repeats a definition: the same parameters and the same body tokens,
// spelt alike and with white space between the same ones (how much does not matter, nor the
// space before the body).
bool SameDefinition(const Macro& a, const Macro& b) {
  if (a.functionLike != b.functionLike || a.parameters != b.parameters ||
      a.body.size() != b.body.size()) {
    return false;
  }
  for (std::size_t k = 0; k < a.body.size(); ++k) {
    if (a.body[k].text != b.body[k].text) return false;
    if (k > 0 && a.body[k].SpaceBefore() != b.body[k].SpaceBefore()) return false;
  }
  return true;
}

// #define NAME body
// #define NAME(params) body      (no space before '('; a last parameter "..." is __VA_ARGS__)
void Preprocessor::Define(const std::vector<Token>& line, SourceLocation at, bool fromCommandLine) {
  if (line.empty() || line[0].kind != TokenKind::Identifier) {
    diagnostics_.Error(at, "macro name missing after #define");
    return;
  }
  std::string_view name = line[0].text;
  if (name == "defined" || IsBuiltinMacro(name)) {
    diagnostics_.Error(line[0].location, "'" + std::string(name) + "' cannot be a macro name");
    return;
  }
  Macro macro;
  std::size_t bodyStart = 1;
  if (line.size() > 1 && line[1].Is(Punct::LParen) && !line[1].SpaceBefore()) {
    macro.functionLike = true;
    bodyStart = ReadParameters(line, name, at, macro);
    if (bodyStart == 0) return;
  }
  macro.body.assign(line.begin() + static_cast<std::ptrdiff_t>(bodyStart), line.end());
  if (!IndexBody(macro, at)) return;

  if (Macro* old = FindMacro(name); old && !SameDefinition(*old, macro)) {
    // As C compilers do, a second -D of a name replaces the first, with a warning; in the
    // source a different body is an error.
    if (!fromCommandLine) {
      diagnostics_.Error(line[0].location,
                         "macro '" + std::string(name) + "' redefined with a different body");
      return;
    }
    diagnostics_.Warning(line[0].location,
                         "macro '" + std::string(name) +
                             "' redefined on the command line; the last definition wins");
  }
  definedNames_ |= NameBit(name);
  auto [entry, added] = macroIds_.try_emplace(name, static_cast<std::uint32_t>(macros_.size()));
  if (added) macros_.emplace_back();
  macro.id = entry->second;
  macro.defined = true;
  macros_[entry->second] = std::move(macro);
}

// parameters := '(' [name {',' name} [',' '...'] | '...'] ')', from line[1]; the index of the
// body's first token, or 0 (reported) when the list is invalid.
std::size_t Preprocessor::ReadParameters(const std::vector<Token>& line, std::string_view name,
                                         SourceLocation at, Macro& macro) {
  std::size_t i = 2;
  if (i < line.size() && line[i].Is(Punct::RParen)) return i + 1;
  while (i < line.size()) {
    const Token& token = line[i++];
    if (macro.parameters.size() >= static_cast<std::size_t>(Limits::kMaxMacroParameters)) {
      diagnostics_.Error(at, "too many parameters in macro '" + std::string(name) + "'");
      return 0;
    }
    bool duplicate = std::find(macro.parameters.begin(), macro.parameters.end(), token.text) !=
                     macro.parameters.end();
    if (token.Is(Punct::Ellipsis)) {
      macro.variadic = true;
      macro.parameters.push_back("__VA_ARGS__");
    } else if (token.kind == TokenKind::Identifier && !duplicate) {
      macro.parameters.push_back(token.text);
    } else {
      break;
    }
    if (i < line.size() && line[i].Is(Punct::RParen)) return i + 1;
    if (macro.variadic || i >= line.size() || !line[i].Is(Punct::Comma)) break;
    ++i;
  }
  diagnostics_.Error(
      at, "invalid parameter list in the definition of macro '" + std::string(name) + "'");
  return 0;
}

// Notes which body tokens are parameters; checks that '#' precedes a parameter and that '##'
// has an operand on each side.
bool Preprocessor::IndexBody(Macro& macro, SourceLocation at) {
  const std::vector<Token>& body = macro.body;
  for (const Token& token : body) {
    auto found = token.kind == TokenKind::Identifier
                     ? std::find(macro.parameters.begin(), macro.parameters.end(), token.text)
                     : macro.parameters.end();
    macro.parameterOf.push_back(
        found == macro.parameters.end() ? -1 : static_cast<int>(found - macro.parameters.begin()));
  }
  for (std::size_t k = 0; k < body.size(); ++k) {
    if (macro.functionLike && body[k].Is(Punct::Hash) &&
        (k + 1 >= body.size() || macro.parameterOf[k + 1] < 0)) {
      diagnostics_.Error(at, "'#' is not followed by a macro parameter");
      return false;
    }
    if (body[k].Is(Punct::HashHash) && (k == 0 || k + 1 == body.size())) {
      diagnostics_.Error(at, "'##' cannot be at either end of a macro body");
      return false;
    }
  }
  return true;
}

// -DNAME, -DNAME=VALUE (defined as by #define NAME VALUE; NAME alone is 1), -UNAME.
void Preprocessor::DefineFromOption(std::string_view option, bool undefine) {
  std::uint32_t file = diagnostics_.AddFile("<command line>");
  std::string definition(option);
  std::size_t equals = definition.find('=');
  if (!undefine && equals == std::string::npos) {
    definition += " 1";
  } else if (!undefine) {
    definition[equals] = ' ';
  }
  std::vector<Token> tokens;
  Lex(text_->Keep(std::move(definition)), file, *text_, diagnostics_, tokens);
  tokens.pop_back();  // EndOfFile
  for (Token& token : tokens) token.location = {file, 0, 0};
  if (undefine) {
    Undefine(tokens, {file, 0});
  } else {
    Define(tokens, {file, 0}, true);
  }
}

// #include "file"   (also <file>, or a macro that expands to either; found relative to the
// including file, then in each -I folder in turn)
void Preprocessor::Include(std::vector<Token> line, SourceLocation at) {
  if (!line.empty() && line[0].kind == TokenKind::Identifier) line = ExpandList(line, 1);
  std::string name;
  if (line.size() == 1 && line[0].kind == TokenKind::String && line[0].text.size() >= 2 &&
      line[0].text.back() == '"') {
    name = line[0].text.substr(1, line[0].text.size() - 2);
  } else if (line.size() >= 3 && line[0].Is(Punct::Less) && line.back().Is(Punct::Greater)) {
    for (std::size_t i = 1; i + 1 < line.size(); ++i) name += line[i].text;
  }
  if (!line.empty()) at = line[0].location;  // what follows is about the file named there
  if (name.empty()) {
    diagnostics_.Error(at, "#include expects \"file\"");
    return;
  }
  if (files_.size() >= static_cast<std::size_t>(Limits::kMaxIncludeDepth)) {
    Fail(at, "#include nested too deeply");
    return;
  }
  if (++includeCount_ > Limits::kMaxIncludes) {
    Fail(at, "too many #include files");
    return;
  }
  std::string path = Normalize(name[0] == '/' ? name : DirectoryOf(files_.back().path) + name);
  std::optional<std::string> content = ReadIncluded(path);
  for (std::size_t i = 0; !content && name[0] != '/' && i < includeDirectories_.size(); ++i) {
    path = Normalize(includeDirectories_[i] + "/" + name);
    content = ReadIncluded(path);
  }
  for (const FileLevel& level : files_) {
    if (level.path == path) {
      diagnostics_.Error(at, "#include of '" + name + "' includes itself");
      return;
    }
  }
  if (!content) {
    diagnostics_.Error(at, "cannot open include file '" + name + "'");
    return;
  }
  EnterFile(std::move(path), std::move(*content), at);
}

std::optional<std::string> Preprocessor::ReadIncluded(const std::string& path) {
  return request_.readFile ? request_.readFile(path) : IncludedText(ReadSourceFile(path));
}

// #line N ["file"]: the next line is line N (of "file").
void Preprocessor::Line(std::vector<Token> line, SourceLocation at, std::uint32_t rawLine) {
  if (!line.empty() && line[0].kind == TokenKind::Identifier) line = ExpandList(line, 1);
  NumberValue number;
  if (line.empty() || line[0].kind != TokenKind::Number || !ParseNumber(line[0].text, number) ||
      number.isFloat || number.intValue > INT32_MAX) {
    diagnostics_.Error(line.empty() ? at : line[0].location, "#line expects a line number");
    return;
  }
  FileLevel& level = files_.back();
  level.lineDelta =
      static_cast<std::int64_t>(number.intValue) - (static_cast<std::int64_t>(rawLine) + 1);
  if (line.size() >= 2 && line[1].kind == TokenKind::String && line[1].text.size() >= 2) {
    level.displayFile = diagnostics_.AddFile(line[1].text.substr(1, line[1].text.size() - 2));
  }
}

// ---- #if expressions -------------------------------------------------------------------------

// Integer constant expressions of #if and #elif, over 64-bit values with C's operators.
class ConditionEvaluator {
 public:
  ConditionEvaluator(const std::vector<Token>& tokens, Diagnostics& diagnostics, SourceLocation at)
      : tokens_(tokens), diagnostics_(diagnostics), at_(at) {}

  std::int64_t Evaluate() {
    std::int64_t value = Conditional(0);
    if (!failed_ && position_ < tokens_.size()) Error();
    return failed_ ? 0 : value;
  }

 private:
  static constexpr int kMaxDepth = 128;

  // conditional := binary(0) ['?' conditional ':' conditional]
  std::int64_t Conditional(int depth) {
    if (depth > kMaxDepth) return Error("expression nested too deeply in #if");
    std::int64_t condition = Binary(0, depth);
    if (!Accept(Punct::Question)) return condition;
    std::int64_t whenTrue = Unevaluated(condition == 0, [&] { return Conditional(depth + 1); });
    if (!Accept(Punct::Colon)) return Error();
    std::int64_t whenFalse = Unevaluated(condition != 0, [&] { return Conditional(depth + 1); });
    return condition ? whenTrue : whenFalse;
  }

  static int Precedence(Punct p) {
    switch (p) {
      case Punct::OrOr: return 1;
      case Punct::AndAnd: return 2;
      case Punct::Pipe: return 3;
      case Punct::Caret: return 4;
      case Punct::Amp: return 5;
      case Punct::Equal:
      case Punct::NotEqual: return 6;
      case Punct::Less:
      case Punct::Greater:
      case Punct::LessEqual:
      case Punct::GreaterEqual: return 7;
      case Punct::ShiftLeft:
      case Punct::ShiftRight: return 8;
      case Punct::Plus:
      case Punct::Minus: return 9;
      case Punct::Star:
      case Punct::Slash:
      case Punct::Percent: return 10;
      default: return 0;
    }
  }

  // binary(p) := unary { op binary(precedence(op) + 1) }, for operators binding tighter than p
  std::int64_t Binary(int minimum, int depth) {
    std::int64_t left = Unary(depth + 1);
    while (!failed_ && position_ < tokens_.size() && tokens_[position_].kind == TokenKind::Punct) {
      Punct op = tokens_[position_].punct;
      int precedence = Precedence(op);
      if (precedence == 0 || precedence <= minimum) break;
      ++position_;
      bool decided = (op == Punct::AndAnd && left == 0) || (op == Punct::OrOr && left != 0);
      std::int64_t right = Unevaluated(decided, [&] { return Binary(precedence, depth + 1); });
      left = Apply(op, left, right);
    }
    return left;
  }

  std::int64_t Apply(Punct op, std::int64_t a, std::int64_t b) {
    auto ua = static_cast<std::uint64_t>(a);
    auto ub = static_cast<std::uint64_t>(b);
    switch (op) {
      case Punct::OrOr: return a || b;
      case Punct::AndAnd: return a && b;
      case Punct::Pipe: return a | b;
      case Punct::Caret: return a ^ b;
      case Punct::Amp: return a & b;
      case Punct::Equal: return a == b;
      case Punct::NotEqual: return a != b;
      case Punct::Less: return a < b;
      case Punct::Greater: return a > b;
      case Punct::LessEqual: return a <= b;
      case Punct::GreaterEqual: return a >= b;
      case Punct::ShiftLeft: return static_cast<std::int64_t>(ua << (ub & 63));
      case Punct::ShiftRight: return a >> (ub & 63);
      case Punct::Plus: return static_cast<std::int64_t>(ua + ub);
      case Punct::Minus: return static_cast<std::int64_t>(ua - ub);
      case Punct::Star: return static_cast<std::int64_t>(ua * ub);
      case Punct::Slash:
      case Punct::Percent:
        if (b == 0) return unevaluated_ > 0 ? 0 : Error("division by zero in #if");
        if (a == INT64_MIN && b == -1) return op == Punct::Slash ? a : 0;
        return op == Punct::Slash ? a / b : a % b;
      default: return Error();
    }
  }

  // unary := ('+' | '-' | '!' | '~') unary | '(' conditional ')' | number | identifier
  std::int64_t Unary(int depth) {
    if (depth > kMaxDepth) return Error("expression nested too deeply in #if");
    if (failed_ || position_ >= tokens_.size()) return Error();
    const Token& token = tokens_[position_++];
    if (token.Is(Punct::Plus)) return Unary(depth + 1);
    if (token.Is(Punct::Minus))
      return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(Unary(depth + 1)));
    if (token.Is(Punct::Not)) return !Unary(depth + 1);
    if (token.Is(Punct::Tilde)) return ~Unary(depth + 1);
    if (token.Is(Punct::LParen)) {
      std::int64_t value = Conditional(depth + 1);
      return Accept(Punct::RParen) ? value : Error();
    }
    if (token.kind == TokenKind::Identifier) return 0;  // names no macro defines
    if (token.kind == TokenKind::Char && token.text.size() >= 3) {
      return static_cast<unsigned char>(token.text[1] == '\\' ? token.text[2] : token.text[1]);
    }
    NumberValue number;
    if (token.kind == TokenKind::Number && ParseNumber(token.text, number)) {
      if (!number.isFloat) return static_cast<std::int64_t>(number.intValue);
      return Error("floating-point number in #if");
    }
    --position_;
    return Error();
  }

  // Parses an operand whose value does not matter (the right of a decided && or ||, the branch
  // of ?: not taken): dividing by zero there is no error, as in C.
  template <class Parse>
  std::int64_t Unevaluated(bool unevaluated, Parse parse) {
    unevaluated_ += unevaluated;
    std::int64_t value = parse();
    unevaluated_ -= unevaluated;
    return value;
  }

  bool Accept(Punct p) {
    if (position_ < tokens_.size() && tokens_[position_].Is(p)) {
      ++position_;
      return true;
    }
    return false;
  }

  std::int64_t Error(const char* message = nullptr) {
    if (!failed_) {
      std::string text =
          message ? std::string(message)
          : position_ < tokens_.size()
              ? "syntax error at token '" + std::string(tokens_[position_].text) + "' in #if"
              : std::string("syntax error at end of #if");
      bool atToken = !message && position_ < tokens_.size();
      diagnostics_.Error(atToken ? tokens_[position_].location : at_, std::move(text));
    }
    failed_ = true;
    return 0;
  }

  const std::vector<Token>& tokens_;
  Diagnostics& diagnostics_;
  SourceLocation at_;
  std::size_t position_ = 0;
  int unevaluated_ = 0;
  bool failed_ = false;
};

// Replaces `defined X` and `defined(X)`, expands macros, evaluates.
std::int64_t Preprocessor::EvaluateCondition(std::vector<Token> line, SourceLocation at) {
  std::vector<Token> resolved;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i].text != "defined") {
      resolved.push_back(line[i]);
      continue;
    }
    bool parenthesised = i + 1 < line.size() && line[i + 1].Is(Punct::LParen);
    std::size_t nameAt = i + (parenthesised ? 2 : 1);
    if (nameAt >= line.size() || line[nameAt].kind != TokenKind::Identifier ||
        (parenthesised && (nameAt + 1 >= line.size() || !line[nameAt + 1].Is(Punct::RParen)))) {
      diagnostics_.Error(at, "'defined' expects a macro name");
      return 0;
    }
    Token value = line[i];
    value.kind = TokenKind::Number;
    value.text = FindMacro(line[nameAt].text) ? "1" : "0";
    resolved.push_back(value);
    i = nameAt + (parenthesised ? 1 : 0);
  }
  if (resolved.empty()) {
    diagnostics_.Error(at, "#if with no expression");
    return 0;
  }
  std::vector<Token> expanded = ExpandList(resolved, 1);
  if (failed_) return 0;
  return ConditionEvaluator(expanded, diagnostics_, at).Evaluate();
}

// ---- macros ----------------------------------------------------------------------------------

Macro* Preprocessor::FindMacro(std::string_view name) {
  if (name.empty() || !(definedNames_ & NameBit(name))) return nullptr;
  auto found = macroIds_.find(name);
  if (found == macroIds_.end()) return nullptr;
  Macro& macro = macros_[found->second];
  return macro.defined ? &macro : nullptr;
}

// Expands `name` if it names a macro that may expand here: its expansion goes back onto
// `stack` to be read again (so that it can use the tokens after it, as C's rescanning does).
// Arguments are read from `reader`.
bool Preprocessor::TryExpand(const Token& name, TokenReader& reader, int depth) {
  if (name.flags & Token::kNoExpand) return false;
  if (IsBuiltinMacro(name.text)) {
    Token value = name;
    value.flags |= Token::kNoExpand;
    if (name.text == "__LINE__") {
      value.kind = TokenKind::Number;
      value.text = text_->Keep(std::to_string(name.location.line));
    } else {
      value.kind = TokenKind::String;
      value.text =
          text_->Keep("\"" + std::string(diagnostics_.FileName(name.location.file)) + "\"");
    }
    reader.PutBack(value);
    return true;
  }
  Macro* found = FindMacro(name.text);
  if (!found) return false;
  expansionAt_ = name.location;
  if (HideContains(name.hideSet, found->id)) return false;
  const Macro& macro = *found;

  std::uint32_t hideSet = 0;
  std::vector<std::vector<Token>> arguments;
  if (macro.functionLike) {
    if (reader.Empty() || !reader.Peek().Is(Punct::LParen)) return false;
    Token rightParen;
    if (!ReadArguments(macro, name, reader, arguments, rightParen)) return true;
    hideSet = HideAdd(HideIntersection(name.hideSet, rightParen.hideSet), macro.id);
  } else {
    hideSet = HideAdd(name.hideSet, macro.id);
  }
  if (depth >= Limits::kMaxExpansionDepth) {
    Fail(name.location, "macro expansion nested too deeply");
    return true;
  }
  std::vector<Token> expansion = Substitute(macro, arguments, name, depth);
  if (!Spend(expansion.size() + 1)) return true;
  for (std::size_t i = 0; i < expansion.size(); ++i) {
    Token& token = expansion[i];
    token.hideSet = HideUnion(token.hideSet, hideSet);
    if (!Spend(0)) return true;
    token.location = name.location;
    token.flags &= Token::kSpaceBefore | Token::kNoExpand;
    if (i == 0) {
      token.flags = (token.flags & ~Token::kSpaceBefore) | (name.flags & Token::kSpaceBefore);
    }
  }
  reader.PutBack(expansion);
  return true;
}

// '(' [argument {',' argument}] ')': arguments split at top-level commas (the variadic
// parameter takes the rest, commas included).
bool Preprocessor::ReadArguments(const Macro& macro, const Token& name, TokenReader& reader,
                                 std::vector<std::vector<Token>>& arguments, Token& rightParen) {
  reader.Pop();  // '('
  arguments.emplace_back();
  int parens = 0;
  while (true) {
    if (reader.Empty() || reader.Peek().kind == TokenKind::EndOfFile) {
      diagnostics_.Error(name.location, "unterminated argument list invoking macro '" +
                                            std::string(name.text) + "'");
      return false;
    }
    Token token = reader.Pop();
    if (!Spend(1)) return false;
    if (parens == 0 && token.Is(Punct::RParen)) {
      rightParen = token;
      break;
    }
    if (parens == 0 && token.Is(Punct::Comma) &&
        !(macro.variadic && arguments.size() == macro.parameters.size())) {
      arguments.emplace_back();
      continue;
    }
    if (token.Is(Punct::LParen)) ++parens;
    if (token.Is(Punct::RParen)) --parens;
    token.flags &= ~Token::kAtLineStart;
    arguments.back().push_back(token);
  }
  if (macro.parameters.empty() && arguments.size() == 1 && arguments[0].empty()) {
    arguments.clear();
  }
  if (macro.variadic && arguments.size() + 1 == macro.parameters.size()) {
    arguments.emplace_back();  // F(a) for F(a, ...): __VA_ARGS__ empty
  }
  if (arguments.size() != macro.parameters.size()) {
    diagnostics_.Error(name.location, "macro '" + std::string(name.text) + "' expects " +
                                          std::to_string(macro.parameters.size()) +
                                          " arguments, given " + std::to_string(arguments.size()));
    return false;
  }
  return true;
}

// The body with parameters replaced: by the argument as written next to '#' and '##', else by
// the argument fully expanded on its own; then the pastes done.
std::vector<Token> Preprocessor::Substitute(const Macro& macro,
                                            const std::vector<std::vector<Token>>& arguments,
                                            const Token& name, int depth) {
  std::vector<Token> result;
  bool pasteNext = false;       // the previous body token was '##'
  bool lastPieceEmpty = false;  // the last piece was an empty argument
  for (std::size_t i = 0; i < macro.body.size() && !failed_; ++i) {
    if (macro.body[i].Is(Punct::HashHash)) {
      pasteNext = true;
      continue;
    }
    std::vector<Token> piece = Piece(macro, arguments, i, pasteNext, name, depth);
    std::size_t from = 0;
    if (pasteNext && !result.empty() && !piece.empty() && !lastPieceEmpty) {
      if (!Paste(result.back(), piece[0], name.location)) return {};
      from = 1;
    }
    // An empty argument pasted to the right leaves the left side to paste to what follows.
    if (!piece.empty() || !pasteNext) lastPieceEmpty = piece.empty();
    result.insert(result.end(), piece.begin() + static_cast<std::ptrdiff_t>(from), piece.end());
    pasteNext = false;
    if (result.size() > Limits::kMaxOutputTokens) {
      Fail(name.location, "macro expansion too large");
      return {};
    }
  }
  return result;
}

// What body token i stands for: itself, its argument (as written or expanded) or, for
// '#' parameter, the argument as a string (i then moves past the parameter).
std::vector<Token> Preprocessor::Piece(const Macro& macro,
                                       const std::vector<std::vector<Token>>& arguments,
                                       std::size_t& i, bool pastedLeft, const Token& name,
                                       int depth) {
  const std::vector<Token>& body = macro.body;
  const Token& token = body[i];
  std::vector<Token> piece;
  if (macro.functionLike && token.Is(Punct::Hash)) {  // a parameter follows: checked at #define
    piece.push_back(
        Stringize(arguments[static_cast<std::size_t>(macro.parameterOf[++i])], name.location));
  } else if (macro.parameterOf[i] < 0) {
    piece.push_back(token);
  } else {
    const std::vector<Token>& argument = arguments[static_cast<std::size_t>(macro.parameterOf[i])];
    bool pastedRight = i + 1 < body.size() && body[i + 1].Is(Punct::HashHash);
    if (pastedLeft || pastedRight) {
      if (Spend(argument.size())) piece = argument;
    } else {
      piece = ExpandList(argument, depth + 1);
    }
  }
  if (!piece.empty()) {
    piece[0].flags = (piece[0].flags & ~Token::kSpaceBefore) | (token.flags & Token::kSpaceBefore);
  }
  return piece;
}

// Expands the macros of a token list on its own (a macro argument, an #if line).
std::vector<Token> Preprocessor::ExpandList(const std::vector<Token>& tokens, int depth) {
  if (depth > Limits::kMaxExpansionDepth) {
    Fail(tokens.empty() ? SourceLocation{} : tokens[0].location,
         "macro expansion nested too deeply");
    return {};
  }
  TokenReader reader;
  reader.PutBack(tokens);
  std::vector<Token> result;
  while (!reader.Empty() && Spend(1)) {
    Token token = reader.Pop();
    if (token.kind != TokenKind::Identifier || !TryExpand(token, reader, depth)) {
      result.push_back(token);
      if (result.size() > Limits::kMaxOutputTokens) {
        Fail(token.location, "macro expansion too large");
        return {};
      }
    }
  }
  return result;
}

Token Preprocessor::Stringize(const std::vector<Token>& tokens, SourceLocation at) {
  Spend(tokens.size());
  std::string text = "\"";
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0 && tokens[i].SpaceBefore()) text += ' ';
    bool quoted = tokens[i].kind == TokenKind::String || tokens[i].kind == TokenKind::Char;
    for (char c : tokens[i].text) {
      if (quoted && (c == '"' || c == '\\')) text += '\\';
      text += c;
    }
  }
  text += '"';
  Token token;
  token.kind = TokenKind::String;
  token.location = at;
  token.text = text_->Keep(std::move(text));
  return token;
}

// left ## right: the one token their texts make together; a failure is reported at `use`, the
// macro's use, where the paste happens.
bool Preprocessor::Paste(Token& left, const Token& right, SourceLocation use) {
  std::string_view joined = text_->Keep(std::string(left.text) + std::string(right.text));
  std::vector<Token> tokens;
  Diagnostics scratch;  // a bad paste is reported as one error below
  Lex(joined, left.location.file, *text_, scratch, tokens);
  if (tokens.size() != 2 || scratch.HasErrors()) {  // one token and EndOfFile
    diagnostics_.Error(use, "pasting '" + std::string(left.text) + "' and '" +
                                std::string(right.text) + "' does not give a valid token");
    return false;
  }
  Token pasted = tokens[0];
  pasted.location = left.location;
  pasted.flags = left.flags & ~Token::kAtLineStart;
  pasted.hideSet = left.hideSet;
  left = pasted;
  return true;
}

// ---- hide sets -------------------------------------------------------------------------------

bool Preprocessor::HideContains(std::uint32_t set, std::uint32_t macro) {
  for (; set != 0; set = hideNodes_[set].next) {
    ++work_;
    if (hideNodes_[set].macro == macro) return true;
  }
  return false;
}

std::uint32_t Preprocessor::HideAdd(std::uint32_t set, std::uint32_t macro) {
  if (HideContains(set, macro)) return set;
  hideNodes_.push_back({macro, set});
  return static_cast<std::uint32_t>(hideNodes_.size() - 1);
}

std::uint32_t Preprocessor::HideUnion(std::uint32_t a, std::uint32_t b) {
  if (a == 0 || a == b) return b;
  if (b == 0) return a;
  for (; a != 0; a = hideNodes_[a].next) b = HideAdd(b, hideNodes_[a].macro);
  return b;
}

std::uint32_t Preprocessor::HideIntersection(std::uint32_t a, std::uint32_t b) {
  std::uint32_t result = 0;
  for (; a != 0; a = hideNodes_[a].next) {
    if (HideContains(b, hideNodes_[a].macro)) result = HideAdd(result, hideNodes_[a].macro);
  }
  return result;
}

}  // namespace

PreprocessedSource Preprocess(const CompileRequest& request, Diagnostics& diagnostics) {
  return Preprocessor(request, diagnostics).Run();
}

}  // namespace quenvail::cgc
