#include "parser.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "glsl_habits.h"
#include "lexer.h"

namespace quenvail::cgc {
namespace {

using namespace ast;

// Thrown after a syntax error is reported; caught where parsing can resume.
struct SyntaxError {};
// Thrown when parsing must stop because the diagnostics list is full.
struct AbortParse {};

// Nesting of statements and expressions the parser follows; deeper input is an error, so that
// no input can exhaust the stack. A level of parentheses takes three (expression, assignment,
// unary), so the bound on parentheses is met first.
constexpr int kMaxNesting = 600;
constexpr int kMaxParentheses = 128;  // nested '(' of groups and calls
// Height of an expression tree. Operator chains (a + b + c ..., a.x.y ..., a, b, ...) grow it
// without recursion in the parser; the stages after the parser walk it recursively, so it is
// bounded as well.
constexpr int kMaxTreeHeight = 1000;

// The built-in type a name spells: bool int half fixed float double (each also as N-vector and
// NxM matrix, N and M in 1..4), void, string, sampler, sampler1D/2D/3D/CUBE/RECT and the texture
// types.
bool BuiltinType(std::string_view name, TypeRef& type) {
  if (name.empty()) return false;
  char first = name[0];
  if (first != 'b' && first != 'i' && first != 'h' && first != 'f' && first != 'd' &&
      first != 's' && first != 't' && first != 'v') {
    return false;
  }
  struct Named {
    std::string_view name;
    BaseType base;
  };
  static constexpr Named kNumeric[] = {
      {"bool", BaseType::Bool},   {"int", BaseType::Int},     {"half", BaseType::Half},
      {"fixed", BaseType::Fixed}, {"float", BaseType::Float}, {"double", BaseType::Float},
  };
  // clang-format off
  static constexpr Named kOther[] = {
      {"void", BaseType::Void},           {"string", BaseType::String},
      {"sampler", BaseType::Sampler},     {"sampler1D", BaseType::Sampler1D},
      {"sampler2D", BaseType::Sampler2D}, {"sampler3D", BaseType::Sampler3D},
      {"samplerCUBE", BaseType::SamplerCube}, {"samplerRECT", BaseType::SamplerRect},
      {"texture", BaseType::Texture},     {"texture1D", BaseType::Texture},
      {"texture2D", BaseType::Texture},   {"texture3D", BaseType::Texture},
      {"textureCUBE", BaseType::Texture}, {"textureRECT", BaseType::Texture},
  };
  // clang-format on
  type.spelling = name;
  type.shape = Shape::Scalar;
  type.rows = 1;
  type.columns = 1;
  for (const Named& n : kOther) {
    if (name == n.name) {
      type.base = n.base;
      return true;
    }
  }
  for (const Named& n : kNumeric) {
    if (name.substr(0, n.name.size()) != n.name) continue;
    std::string_view rest = name.substr(n.name.size());
    auto dimension = [](char c) { return c >= '1' && c <= '4'; };
    type.base = n.base;
    if (rest.empty()) return true;
    if (rest.size() == 1 && dimension(rest[0])) {
      type.shape = Shape::Vector;
      type.columns = rest[0] - '0';
      return true;
    }
    if (rest.size() == 3 && dimension(rest[0]) && rest[1] == 'x' && dimension(rest[2])) {
      type.shape = Shape::Matrix;
      type.rows = rest[0] - '0';
      type.columns = rest[2] - '0';
      return true;
    }
    return false;
  }
  return false;
}

class Parser {
 public:
  Parser(const std::vector<Token>& tokens, TranslationUnit& unit, Diagnostics& diagnostics)
      : tokens_(tokens), unit_(unit), diagnostics_(diagnostics) {
    argumentStack_.reserve(32);
    statementStack_.reserve(64);
  }

  // unit := { declaration }
  void ParseUnit() {
    while (Peek().kind != TokenKind::End && !diagnostics_.Full()) {
      std::size_t start = position_;
      try {
        ParseGlobalDeclaration(unit_.declarations);
      } catch (const SyntaxError&) {
        Synchronize(true);
        if (position_ == start) Advance();
      } catch (const AbortParse&) {
        return;
      }
    }
  }

 private:
  // ---- tokens

  const Token& Peek(std::size_t ahead = 0) const {
    std::size_t at = position_ + ahead;
    return at < tokens_.size() ? tokens_[at] : tokens_.back();
  }
  const Token& Advance() {
    const Token& token = Peek();
    if (position_ + 1 < tokens_.size()) ++position_;
    return token;
  }
  bool Accept(Punct p) {
    if (!Peek().Is(p)) return false;
    Advance();
    return true;
  }
  bool Accept(Keyword k) {
    if (Peek().keyword != k || Peek().kind != TokenKind::Identifier) return false;
    Advance();
    return true;
  }
  // `context` completes the message ("after expression"); without it the message names the
  // token found instead. After a stop (see Stop) nothing is expected any more.
  const Token& Expect(Punct p, std::string_view context = {}) {
    if (!Peek().Is(p) && !stopped_) FailExpected(p, context);
    return Advance();
  }
  // Ends a list that `closer` closes; a stop ends it too.
  bool AcceptCloser(Punct closer) { return stopped_ || Accept(closer); }
  // Cg does not reserve `varying`: it qualifies only a declaration it starts (see
  // StartsQualifier), and is a name anywhere else.
  static bool IsName(const Token& token) {
    return token.kind == TokenKind::Identifier &&
           (token.keyword == Keyword::None || token.keyword == Keyword::Varying);
  }

  const Token& ExpectName() {
    if (!IsName(Peek()) && !stopped_) FailExpected("a name");
    return Advance();
  }

  // Reports that `what` ("';'", "an expression") was expected where the parse went wrong. A
  // token that is broken in itself (an open quote, a stray byte) is reported as such instead.
  // Out of line, so that the checks on the parse's path stay small.
  [[noreturn, gnu::noinline, gnu::cold]] void FailExpected(Punct p, std::string_view context) {
    FailExpected(InQuotes(Spelling(p)), context);
  }
  [[noreturn, gnu::noinline, gnu::cold]] void FailExpected(std::string_view what,
                                                           std::string_view context = {}) {
    const Token& token = Peek();
    if (position_ != lastErrorAt_ && !stopped_) {
      lastErrorAt_ = position_;
      if (token.kind == TokenKind::Other) {
        diagnostics_.Error(token.location, BrokenToken(token));
      } else {
        std::string message = "expected " + std::string(what) + " ";
        message += !context.empty()               ? std::string(context)
                   : token.kind == TokenKind::End ? std::string("at end of file")
                                                  : "before " + InQuotes(Quoted(token.text));
        diagnostics_.Error(MissingTokenLocation(), std::move(message));
      }
    }
    throw SyntaxError{};
  }

  // Where a token missing before the next one belongs: at the next token when it is on the
  // same line as the one before it; otherwise just after the one before, so that a ';' left
  // off at the end of a line is reported on that line.
  SourceLocation MissingTokenLocation() const {
    const Token& next = Peek();
    if (position_ == 0) return next.location;
    const Token& previous = tokens_[position_ - 1];
    if (next.kind != TokenKind::End && next.location.file == previous.location.file &&
        next.location.line == previous.location.line) {
      return next.location;
    }
    const SourceLocation& at = previous.location;
    if (at.column == 0) return at;
    return {at.file, at.line, at.column + static_cast<std::uint32_t>(previous.text.size())};
  }

  // 'text', built by appending (GCC 12 warns wrongly about "'" + std::string).
  static std::string InQuotes(std::string_view text) {
    std::string quoted = "'";
    quoted += text;
    quoted += '\'';
    return quoted;
  }

  static std::string BrokenToken(const Token& token) {
    if (token.text[0] == '"') return "unterminated string";
    if (token.text[0] == '\'') return "unterminated character constant";
    return "unexpected character " + InQuotes(Quoted(token.text));
  }

  // A token's text for a message: bytes that do not print as \xNN, and long texts cut short.
  static std::string Quoted(std::string_view text) {
    constexpr std::size_t kMaxShown = 40;
    std::string shown;
    for (std::size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
      auto byte = static_cast<unsigned char>(text[i]);
      if (byte >= 0x20 && byte < 0x7F) {
        shown += static_cast<char>(byte);
      } else {
        static constexpr char kHex[] = "0123456789abcdef";
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 15];
      }
    }
    if (text.size() > kMaxShown) shown += "...";
    return shown;
  }
  [[noreturn]] void Fail(SourceLocation at, std::string message) {
    if (!stopped_) diagnostics_.Error(at, std::move(message));
    lastErrorAt_ = position_;
    throw SyntaxError{};
  }

  // Skips to the end of the construct that failed: past the next ';' or the '}' that closes a
  // block opened meanwhile, or up to a '}' that closes the enclosing block.
  void Synchronize(bool global) {
    int depth = 0;
    while (Peek().kind != TokenKind::End) {
      const Token& token = Peek();
      if (token.Is(Punct::LBrace)) {
        ++depth;
      } else if (token.Is(Punct::RBrace)) {
        if (depth == 0) {
          if (global) Advance();
          return;
        }
        if (--depth == 0) {
          Advance();
          if (Peek().Is(Punct::Semicolon)) Advance();
          return;
        }
      } else if (token.Is(Punct::Semicolon) && depth == 0) {
        Advance();
        return;
      }
      Advance();
    }
  }

  // Stops the parse at a limit of nesting: reports `message` once and moves to the end of the
  // input, from where every level open returns at once (Expect expects nothing more, lists
  // end, a primary is a placeholder). Returning costs each level a few instructions, where an
  // exception would cost thousands of unwinding each.
  void Stop(std::string message) {
    if (!stopped_) diagnostics_.Error(Peek().location, std::move(message));
    stopped_ = true;
    position_ = tokens_.size() - 1;
  }
  void TooDeep() { Stop("program nested too deeply"); }

  struct NestingGuard {
    Parser& parser;
    explicit NestingGuard(Parser& p) : parser(p) {
      if (parser.nesting_ >= kMaxNesting) parser.TooDeep();
      ++parser.nesting_;
    }
    ~NestingGuard() { --parser.nesting_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
  };

  // One level of parentheses, bounded with a message that says so.
  struct ParenthesesGuard {
    Parser& parser;
    explicit ParenthesesGuard(Parser& p) : parser(p) {
      if (parser.parentheses_ >= kMaxParentheses) {
        parser.Stop("expression nested too deeply: more than " + std::to_string(kMaxParentheses) +
                    " levels of parentheses");
      }
      ++parser.parentheses_;
    }
    ~ParenthesesGuard() { --parser.parentheses_; }
    ParenthesesGuard(const ParenthesesGuard&) = delete;
    ParenthesesGuard& operator=(const ParenthesesGuard&) = delete;
  };

  // `node` one level above its children (null ones count as nothing).
  template <class Node, class... Children>
  Node* Above(Node* node, const Children*... children) {
    int height = 0;
    ((height = std::max<int>(height, children ? children->height : 0)), ...);
    return SetHeight(node, height);
  }
  template <class Node>
  Node* AboveAll(Node* node, const std::vector<Expr*>& children) {
    int height = 0;
    for (const Expr* child : children) height = std::max<int>(height, child->height);
    return SetHeight(node, height);
  }
  template <class Node>
  Node* SetHeight(Node* node, int childHeight) {
    if (childHeight >= kMaxTreeHeight) TooDeep();
    node->height = static_cast<std::uint16_t>(childHeight + 1);
    return node;
  }

  // ---- names of types

  Decl* FindTypeName(std::string_view name) const {
    if (typeNames_.empty()) return nullptr;
    auto found = typeNames_.find(name);
    return found == typeNames_.end() ? nullptr : found->second.back();
  }
  void AddTypeName(std::string_view name, Decl* decl) {
    typeNames_[name].push_back(decl);
    typeNameLog_.push_back(name);
  }
  // `struct S` names the struct S also where a variable named S hides the bare name.
  StructDecl* FindStructTag(std::string_view name) const {
    auto found = typeNames_.find(name);
    if (found == typeNames_.end()) return nullptr;
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
      if (*it) return (*it)->kind == DeclKind::Struct ? static_cast<StructDecl*>(*it) : nullptr;
    return nullptr;
  }
  // A variable named like a type (`input input;`) hides the type for the rest of its scope.
  void HideTypeName(std::string_view name) {
    if (FindTypeName(name)) AddTypeName(name, nullptr);
  }
  // A scope of type names (a block, a for statement, a function): the names added while it
  // lives go when it ends, also when an error unwinds it.
  struct TypeScope {
    Parser& parser;
    std::size_t mark;
    explicit TypeScope(Parser& p) : parser(p), mark(p.typeNameLog_.size()) {}
    ~TypeScope() {
      auto& log = parser.typeNameLog_;
      while (log.size() > mark) {
        auto found = parser.typeNames_.find(log.back());
        found->second.pop_back();
        if (found->second.empty()) parser.typeNames_.erase(found);
        log.pop_back();
      }
    }
    TypeScope(const TypeScope&) = delete;
    TypeScope& operator=(const TypeScope&) = delete;
  };

  bool StartsType(const Token& token) const {
    if (token.kind != TokenKind::Identifier) return false;
    if (token.keyword == Keyword::Struct) return true;
    if (!IsName(token)) return false;
    TypeRef scratch;
    return BuiltinType(token.text, scratch) || FindTypeName(token.text) != nullptr;
  }

  // Whether the token `ahead` of the current one is a qualifier.
  bool StartsQualifier(std::size_t ahead = 0) const {
    const Token& token = Peek(ahead);
    if (token.kind != TokenKind::Identifier) return false;
    switch (token.keyword) {
      case Keyword::Uniform:
      case Keyword::Static:
      case Keyword::Const:
      case Keyword::In:
      case Keyword::Out:
      case Keyword::InOut:
      case Keyword::Extern:
      case Keyword::Shared:
      case Keyword::Volatile:
      case Keyword::Inline: return true;
      case Keyword::Varying: {
        std::size_t next = ahead + 1;
        while (Peek(next).kind == TokenKind::Identifier && Peek(next).keyword == Keyword::Varying)
          ++next;
        return StartsType(Peek(next)) || StartsQualifier(next);
      }
      default: return false;
    }
  }

  // ---- declarations

  // declaration := ';'
  //              | 'typedef' type declarator {',' declarator} ';'
  //              | qualifiers type ';'                                (struct S { ... };)
  //              | qualifiers type name parameters [bindings] [annotations] (';' | block)
  //              | qualifiers type variable {',' variable} ';'
  void ParseGlobalDeclaration(std::vector<Decl*>& out) {
    if (Accept(Punct::Semicolon)) return;
    if (Peek().keyword == Keyword::Typedef) {
      ParseTypedef(out);
      return;
    }
    Qualifiers qualifiers = ParseQualifiers();
    TypeRef type = ParseType(out);
    if (Accept(Punct::Semicolon)) return;
    const Token& name = ExpectName();
    if (Peek().Is(Punct::LParen)) {
      out.push_back(ParseFunction(qualifiers, type, name));
      return;
    }
    ParseVariables(qualifiers, type, name, VarScope::Global, out);
  }

  // qualifiers := { 'uniform' | 'static' | 'const' | 'in' | 'out' | 'inout' | 'extern'
  //               | 'shared' | 'volatile' | 'varying' | 'inline' }
  Qualifiers ParseQualifiers() {
    Qualifiers q;
    while (StartsQualifier()) {
      switch (Advance().keyword) {
        case Keyword::Uniform: q.isUniform = true; break;
        case Keyword::Static: q.isStatic = true; break;
        case Keyword::Const: q.isConst = true; break;
        case Keyword::In: q.direction = Combine(q.direction, ast::Direction::In); break;
        case Keyword::Out: q.direction = Combine(q.direction, ast::Direction::Out); break;
        case Keyword::InOut: q.direction = ast::Direction::InOut; break;
        case Keyword::Extern: q.isExtern = true; break;
        case Keyword::Shared: q.isShared = true; break;
        case Keyword::Volatile: q.isVolatile = true; break;
        case Keyword::Varying: q.isVarying = true; break;
        case Keyword::Inline: q.isInline = true; break;
        default: break;
      }
    }
    return q;
  }

  // `in out` means inout.
  static ast::Direction Combine(ast::Direction written, ast::Direction added) {
    return written == ast::Direction::None || written == added ? added : ast::Direction::InOut;
  }

  // type := 'struct' [name] ['{' { field } '}'] | builtin-type | struct-name | typedef-name
  // A struct defined here goes to `out` ahead of what uses it.
  TypeRef ParseType(std::vector<Decl*>& out) {
    const Token& token = Peek();
    TypeRef type;
    type.location = token.location;
    if (token.kind != TokenKind::Identifier) FailExpected("a type");
    if (token.keyword == Keyword::Struct) {
      StructDecl* decl = ParseStruct(out);
      type.base = BaseType::Struct;
      type.structDecl = decl;
      type.spelling = decl->name;
      return type;
    }
    if (token.keyword == Keyword::None && BuiltinType(token.text, type)) {
      Advance();
      return type;
    }
    Decl* named = IsName(token) ? FindTypeName(token.text) : nullptr;
    if (!named && IsName(token)) {
      Fail(token.location,
           "unknown type " + InQuotes(Quoted(token.text)) + GlslNameHint(token.text));
    }
    if (!named) FailExpected("a type");
    Advance();
    type.spelling = token.text;
    if (named->kind == DeclKind::Struct) {
      type.base = BaseType::Struct;
      type.structDecl = static_cast<StructDecl*>(named);
    } else {
      type.base = BaseType::Typedef;
      type.typedefDecl = static_cast<TypedefDecl*>(named);
    }
    return type;
  }

  // struct := 'struct' [name] ['{' { field } '}']
  // field := qualifiers type name {'[' expression ']'} [bindings] {',' name ...} ';'
  StructDecl* ParseStruct(std::vector<Decl*>& out) {
    SourceLocation at = Advance().location;  // 'struct'
    std::string_view name;
    if (IsName(Peek())) {
      name = Advance().text;
    }
    if (!Peek().Is(Punct::LBrace)) {
      if (name.empty()) FailExpected("a name or '{'", "after 'struct'");
      if (StructDecl* known = FindStructTag(name)) return known;
      auto* forward = unit_.Make<StructDecl>(at);
      forward->name = name;
      AddTypeName(name, forward);
      out.push_back(forward);
      return forward;
    }
    auto* decl = unit_.Make<StructDecl>(at);
    decl->name = name;
    decl->isDefinition = true;
    if (!name.empty()) AddTypeName(name, decl);
    Advance();  // '{'
    while (!AcceptCloser(Punct::RBrace)) {
      NestingGuard guard(*this);
      if (stopped_) break;
      Field field;
      field.location = Peek().location;
      field.qualifiers = ParseQualifiers();
      field.type = ParseType(out);
      do {
        const Token& fieldName = ExpectName();
        Field one = field;
        one.location = fieldName.location;
        one.name = fieldName.text;
        one.arraySizes = ParseArraySizes();
        one.binding = ParseBindings();
        decl->fields.push_back(std::move(one));
      } while (Accept(Punct::Comma));
      Expect(Punct::Semicolon, "after struct member");
    }
    out.push_back(decl);
    return decl;
  }

  // typedef := 'typedef' type name {'[' expression ']'} {',' name ...} ';'
  void ParseTypedef(std::vector<Decl*>& out) {
    Advance();  // 'typedef'
    ParseQualifiers();
    TypeRef type = ParseType(out);
    do {
      const Token& name = ExpectName();
      auto* decl = unit_.Make<TypedefDecl>(name.location);
      decl->name = name.text;
      decl->type = type;
      decl->arraySizes = ParseArraySizes();
      AddTypeName(decl->name, decl);
      out.push_back(decl);
    } while (Accept(Punct::Comma));
    Expect(Punct::Semicolon, "after typedef");
  }

  // variables := variable {',' name variable} ';'
  // variable := {'[' [expression] ']'} [bindings] [annotations] ['=' initializer]
  void ParseVariables(const Qualifiers& qualifiers, const TypeRef& type, const Token& firstName,
                      VarScope scope, std::vector<Decl*>& out) {
    const Token* name = &firstName;
    while (true) {
      auto* var = unit_.Make<VarDecl>(name->location);
      var->scope = scope;
      var->qualifiers = qualifiers;
      var->type = type;
      var->name = name->text;
      HideTypeName(name->text);
      var->arraySizes = ParseArraySizes();
      var->binding = ParseBindings();
      var->annotations = ParseAnnotations();
      if (Accept(Punct::Assign)) var->initializer = ParseInitializer();
      out.push_back(var);
      if (!Accept(Punct::Comma)) break;
      name = &ExpectName();
    }
    Expect(Punct::Semicolon, "after declaration");
  }

  // array-sizes := { '[' [expression] ']' }
  std::vector<Expr*> ParseArraySizes() {
    std::vector<Expr*> sizes;
    while (Accept(Punct::LBracket)) {
      NestingGuard guard(*this);
      sizes.push_back(Peek().Is(Punct::RBracket) ? nullptr : ParseExpression());
      Expect(Punct::RBracket, "after array size");
    }
    return sizes;
  }

  // bindings := { ':' ( 'register' '(' [name ','] name ')' | name ) }
  Binding ParseBindings() {
    Binding binding;
    binding.location = Peek().location;
    while (Accept(Punct::Colon)) {
      if (Accept(Keyword::Register)) {
        Expect(Punct::LParen);
        std::string_view first = ExpectName().text;
        if (Accept(Punct::Comma)) {
          binding.registerProfile = first;
          first = ExpectName().text;
        }
        binding.registerName = first;
        Expect(Punct::RParen);
      } else {
        binding.semantic = ExpectName().text;
      }
    }
    return binding;
  }

  // annotations := '<' { type name '=' annotation-value ';' } '>'
  // annotation-value := '{' ... '}' | a shift-level expression (no '>' in it)
  std::vector<Annotation> ParseAnnotations() {
    std::vector<Annotation> annotations;
    if (!Accept(Punct::Less)) return annotations;
    std::vector<Decl*> ignored;
    while (!AcceptCloser(Punct::Greater)) {
      NestingGuard guard(*this);
      if (stopped_) break;
      Annotation annotation;
      annotation.location = Peek().location;
      annotation.type = ParseType(ignored);
      annotation.name = ExpectName().text;
      Expect(Punct::Assign);
      annotation.value = Peek().Is(Punct::LBrace) ? ParseInitializer() : ParseBinary(kShiftLevel);
      Expect(Punct::Semicolon);
      annotations.push_back(annotation);
    }
    return annotations;
  }

  // initializer := '{' [initializer {',' initializer} [',']] '}'
  //              | 'sampler_state' '{' { name '=' state-value ';' } '}'
  //              | assignment
  Expr* ParseInitializer() {
    NestingGuard guard(*this);
    if (Peek().Is(Punct::LBrace)) {
      auto* list = unit_.Make<InitListExpr>(Advance().location);
      while (!AcceptCloser(Punct::RBrace)) {
        list->elements.push_back(ParseInitializer());
        if (!Peek().Is(Punct::RBrace)) Expect(Punct::Comma);
      }
      return AboveAll(list, list->elements);
    }
    if (Peek().keyword == Keyword::SamplerState && Peek().kind == TokenKind::Identifier) {
      auto* state = unit_.Make<SamplerStateExpr>(Advance().location);
      Expect(Punct::LBrace);
      while (!AcceptCloser(Punct::RBrace)) {
        StateAssignment assignment;
        assignment.location = Peek().location;
        if (Peek().kind != TokenKind::Identifier) FailExpected("a state name");
        assignment.name = Advance().text;
        Expect(Punct::Assign);
        assignment.value = ParseStateValue();
        Expect(Punct::Semicolon);
        state->states.push_back(assignment);
        SetHeight(state, std::max<int>(state->height - 1, assignment.value->height));
      }
      return state;
    }
    return ParseAssignment();
  }

  // state-value := '<' name '>' | initializer
  Expr* ParseStateValue() {
    if (Accept(Punct::Less)) {
      const Token& name = ExpectName();
      auto* reference = unit_.Make<NameExpr>(name.location);
      reference->name = name.text;
      Expect(Punct::Greater);
      return reference;
    }
    return ParseInitializer();
  }

  // function := type name '(' [parameter {',' parameter} | 'void'] ')' [bindings]
  //             [annotations] (';' | block)
  FunctionDecl* ParseFunction(const Qualifiers& qualifiers, const TypeRef& returnType,
                              const Token& name) {
    auto* function = unit_.Make<FunctionDecl>(name.location);
    function->qualifiers = qualifiers;
    function->returnType = returnType;
    function->name = name.text;
    TypeScope scope(*this);  // parameters named like types hide them up to the function's end
    Expect(Punct::LParen);
    if (Peek().text == "void" && Peek(1).Is(Punct::RParen)) Advance();
    if (!Peek().Is(Punct::RParen)) {
      do {
        function->parameters.push_back(ParseParameter());
      } while (Accept(Punct::Comma));
    }
    Expect(Punct::RParen);
    function->returnBinding = ParseBindings();
    function->annotations = ParseAnnotations();
    if (Accept(Punct::Semicolon)) return function;
    function->body = ParseBlock();
    return function;
  }

  // parameter := qualifiers type name {'[' [expression] ']'} [bindings] ['=' initializer]
  VarDecl* ParseParameter() {
    Qualifiers qualifiers = ParseQualifiers();
    TypeRef type = ParseType(unit_.declarations);
    const Token& name = ExpectName();
    auto* parameter = unit_.Make<VarDecl>(name.location);
    parameter->scope = VarScope::Parameter;
    parameter->qualifiers = qualifiers;
    parameter->type = type;
    parameter->name = name.text;
    HideTypeName(name.text);
    parameter->arraySizes = ParseArraySizes();
    parameter->binding = ParseBindings();
    if (Accept(Punct::Assign)) parameter->initializer = ParseInitializer();
    return parameter;
  }

  // ---- statements

  // block := '{' { statement } '}'
  BlockStmt* ParseBlock() {
    NestingGuard guard(*this);
    auto* block = unit_.Make<BlockStmt>(Expect(Punct::LBrace).location);
    TypeScope scope(*this);
    PendingList<Stmt*> statements(statementStack_);
    while (!AcceptCloser(Punct::RBrace)) {
      if (Peek().kind == TokenKind::End) FailExpected("'}'");
      if (diagnostics_.Full()) throw AbortParse{};
      std::size_t start = position_;
      try {
        statements.push_back(ParseStatement());
      } catch (const SyntaxError&) {
        Synchronize(false);
        if (position_ == start && !Peek().Is(Punct::RBrace)) Advance();
      }
    }
    block->statements = statements.Take();
    return block;
  }

  // statement := block | ';' | if | for | while | do-while
  //            | 'break' ';' | 'continue' ';' | 'discard' ';' | 'return' [expression] ';'
  //            | local-declaration | expression ';'
  Stmt* ParseStatement() {
    NestingGuard guard(*this);
    const Token& token = Peek();
    SourceLocation at = token.location;
    if (token.Is(Punct::LBrace)) return ParseBlock();
    if (Accept(Punct::Semicolon)) return unit_.Make<ExprStmt>(at);
    switch (token.kind == TokenKind::Identifier ? token.keyword : Keyword::None) {
      case Keyword::If: return ParseIf();
      case Keyword::For: return ParseFor();
      case Keyword::While: return ParseWhile();
      case Keyword::Do: return ParseDoWhile();
      case Keyword::Break: return ParseJump<BreakStmt>();
      case Keyword::Continue: return ParseJump<ContinueStmt>();
      case Keyword::Discard: return ParseJump<DiscardStmt>();
      case Keyword::Return: {
        auto* statement = unit_.Make<ReturnStmt>(Advance().location);
        if (!Peek().Is(Punct::Semicolon)) statement->value = ParseExpression();
        Expect(Punct::Semicolon, "after return statement");
        return statement;
      }
      default: break;
    }
    if (StartsDeclaration()) return ParseLocalDeclaration();
    return ParseExpressionStatement();
  }

  // if := 'if' '(' expression ')' statement ['else' statement]
  Stmt* ParseIf() {
    auto* statement = unit_.Make<IfStmt>(Advance().location);
    Expect(Punct::LParen, "after 'if'");
    statement->condition = ParseExpression();
    Expect(Punct::RParen, "after condition");
    statement->thenBranch = ParseStatement();
    if (Accept(Keyword::Else)) statement->elseBranch = ParseStatement();
    return statement;
  }

  // for := 'for' '(' (local-declaration | [expression] ';') [expression] ';' [expression] ')'
  //        statement
  Stmt* ParseFor() {
    auto* statement = unit_.Make<ForStmt>(Advance().location);
    Expect(Punct::LParen, "after 'for'");
    TypeScope scope(*this);
    if (!Accept(Punct::Semicolon)) {
      statement->init = StartsDeclaration() ? ParseLocalDeclaration() : ParseExpressionStatement();
    }
    if (!Peek().Is(Punct::Semicolon)) statement->condition = ParseExpression();
    Expect(Punct::Semicolon, "after loop condition");
    if (!Peek().Is(Punct::RParen)) statement->step = ParseExpression();
    Expect(Punct::RParen, "after loop step");
    statement->body = ParseStatement();
    return statement;
  }

  // while := 'while' '(' expression ')' statement
  Stmt* ParseWhile() {
    auto* statement = unit_.Make<WhileStmt>(Advance().location);
    Expect(Punct::LParen, "after 'while'");
    statement->condition = ParseExpression();
    Expect(Punct::RParen, "after condition");
    statement->body = ParseStatement();
    return statement;
  }

  // do-while := 'do' statement 'while' '(' expression ')' ';'
  Stmt* ParseDoWhile() {
    auto* statement = unit_.Make<DoWhileStmt>(Advance().location);
    statement->body = ParseStatement();
    if (!Accept(Keyword::While) && !stopped_) FailExpected("'while'", "after the body of 'do'");
    Expect(Punct::LParen, "after 'while'");
    statement->condition = ParseExpression();
    Expect(Punct::RParen, "after condition");
    Expect(Punct::Semicolon, "after do-while statement");
    return statement;
  }

  // 'break' ';' | 'continue' ';' | 'discard' ';'
  template <class Jump>
  Stmt* ParseJump() {
    const Token& keyword = Advance();
    auto* statement = unit_.Make<Jump>(keyword.location);
    Expect(Punct::Semicolon, "after " + InQuotes(keyword.text));
    return statement;
  }

  // A declaration starts with a qualifier, 'struct', 'typedef', or a type name not followed by
  // '(' (which would make it a constructor).
  bool StartsDeclaration() const {
    const Token& token = Peek();
    if (StartsQualifier() || token.keyword == Keyword::Typedef) return true;
    if (StartsType(token)) return !Peek(1).Is(Punct::LParen);
    // `vec3 v`: a GLSL type, declared as Cg would be, to be refused as the unknown type it is.
    return IsName(token) && Peek(1).kind == TokenKind::Identifier && IsGlslTypeName(token.text);
  }

  // local-declaration := 'typedef' ... | qualifiers type [variables] ';'
  Stmt* ParseLocalDeclaration() {
    auto* statement = unit_.Make<DeclStmt>(Peek().location);
    if (Peek().keyword == Keyword::Typedef) {
      ParseTypedef(statement->declarations);
      return statement;
    }
    Qualifiers qualifiers = ParseQualifiers();
    TypeRef type = ParseType(statement->declarations);
    if (Accept(Punct::Semicolon)) return statement;
    const Token& name = ExpectName();
    ParseVariables(qualifiers, type, name, VarScope::Local, statement->declarations);
    return statement;
  }

  Stmt* ParseExpressionStatement() {
    auto* statement = unit_.Make<ExprStmt>(Peek().location);
    statement->expression = ParseExpression();
    Expect(Punct::Semicolon, "after expression");
    return statement;
  }

  // ---- expressions

  // expression := assignment {',' assignment}
  Expr* ParseExpression() {
    NestingGuard guard(*this);
    Expr* left = ParseAssignment();
    while (Peek().Is(Punct::Comma)) {
      auto* comma = unit_.Make<BinaryExpr>(Advance().location);
      comma->op = BinaryOp::Comma;
      comma->left = left;
      comma->right = ParseAssignment();
      left = Above(comma, comma->left, comma->right);
    }
    return left;
  }

  static bool AssignOperator(Punct p, AssignOp& op) {
    switch (p) {
      case Punct::Assign: op = AssignOp::Assign; return true;
      case Punct::PlusAssign: op = AssignOp::Add; return true;
      case Punct::MinusAssign: op = AssignOp::Subtract; return true;
      case Punct::StarAssign: op = AssignOp::Multiply; return true;
      case Punct::SlashAssign: op = AssignOp::Divide; return true;
      case Punct::PercentAssign: op = AssignOp::Modulo; return true;
      case Punct::ShiftLeftAssign: op = AssignOp::ShiftLeft; return true;
      case Punct::ShiftRightAssign: op = AssignOp::ShiftRight; return true;
      case Punct::AmpAssign: op = AssignOp::BitAnd; return true;
      case Punct::CaretAssign: op = AssignOp::BitXor; return true;
      case Punct::PipeAssign: op = AssignOp::BitOr; return true;
      default: return false;
    }
  }

  // assignment := conditional [assign-op assignment]
  Expr* ParseAssignment() {
    NestingGuard guard(*this);
    Expr* target = ParseConditional();
    AssignOp op;
    if (Peek().kind != TokenKind::Punct || !AssignOperator(Peek().punct, op)) return target;
    auto* assign = unit_.Make<AssignExpr>(Advance().location);
    assign->op = op;
    assign->target = target;
    assign->value = ParseAssignment();
    return Above(assign, assign->target, assign->value);
  }

  // conditional := binary ['?' expression ':' assignment]
  Expr* ParseConditional() {
    Expr* condition = ParseBinary(0);
    if (!Peek().Is(Punct::Question)) return condition;
    auto* conditional = unit_.Make<ConditionalExpr>(Advance().location);
    conditional->condition = condition;
    conditional->whenTrue = ParseExpression();
    Expect(Punct::Colon);
    conditional->whenFalse = ParseAssignment();
    return Above(conditional, conditional->condition, conditional->whenTrue,
                 conditional->whenFalse);
  }

  // C's binary operators, loosest first: || && | ^ & (== !=) (< > <= >=) (<< >>) (+ -) (* / %)
  static int Precedence(Punct p, BinaryOp& op) {
    switch (p) {
      case Punct::OrOr: op = BinaryOp::LogicalOr; return 1;
      case Punct::AndAnd: op = BinaryOp::LogicalAnd; return 2;
      case Punct::Pipe: op = BinaryOp::BitOr; return 3;
      case Punct::Caret: op = BinaryOp::BitXor; return 4;
      case Punct::Amp: op = BinaryOp::BitAnd; return 5;
      case Punct::Equal: op = BinaryOp::Equal; return 6;
      case Punct::NotEqual: op = BinaryOp::NotEqual; return 6;
      case Punct::Less: op = BinaryOp::Less; return 7;
      case Punct::Greater: op = BinaryOp::Greater; return 7;
      case Punct::LessEqual: op = BinaryOp::LessEqual; return 7;
      case Punct::GreaterEqual: op = BinaryOp::GreaterEqual; return 7;
      case Punct::ShiftLeft: op = BinaryOp::ShiftLeft; return 8;
      case Punct::ShiftRight: op = BinaryOp::ShiftRight; return 8;
      case Punct::Plus: op = BinaryOp::Add; return 9;
      case Punct::Minus: op = BinaryOp::Subtract; return 9;
      case Punct::Star: op = BinaryOp::Multiply; return 10;
      case Punct::Slash: op = BinaryOp::Divide; return 10;
      case Punct::Percent: op = BinaryOp::Modulo; return 10;
      default: return 0;
    }
  }
  // Annotation values stop before the relational operators, so that '>' ends the annotation.
  static constexpr int kShiftLevel = 7;

  // binary(p) := unary { op binary(precedence(op)) }, for operators binding tighter than p;
  // equal precedence associates to the left.
  Expr* ParseBinary(int minimum) {
    Expr* left = ParseUnary();
    while (Peek().kind == TokenKind::Punct) {
      BinaryOp op;
      int precedence = Precedence(Peek().punct, op);
      if (precedence == 0 || precedence <= minimum) break;
      auto* binary = unit_.Make<BinaryExpr>(Advance().location);
      binary->op = op;
      binary->left = left;
      binary->right = ParseBinary(precedence);
      left = Above(binary, binary->left, binary->right);
    }
    return left;
  }

  // unary := ('+' | '-' | '!' | '~' | '++' | '--') unary | '(' type ')' unary | postfix
  Expr* ParseUnary() {
    NestingGuard guard(*this);
    const Token& token = Peek();
    UnaryOp op;
    bool isUnary = true;
    switch (token.kind == TokenKind::Punct ? token.punct : Punct::None) {
      case Punct::Plus: op = UnaryOp::Plus; break;
      case Punct::Minus: op = UnaryOp::Minus; break;
      case Punct::Not: op = UnaryOp::Not; break;
      case Punct::Tilde: op = UnaryOp::BitNot; break;
      case Punct::PlusPlus: op = UnaryOp::PreIncrement; break;
      case Punct::MinusMinus: op = UnaryOp::PreDecrement; break;
      default:
        isUnary = false;
        op = UnaryOp::Plus;
        break;
    }
    if (isUnary) {
      auto* unary = unit_.Make<UnaryExpr>(Advance().location);
      unary->op = op;
      unary->operand = ParseUnary();
      return Above(unary, unary->operand);
    }
    if (token.Is(Punct::LParen) && StartsType(Peek(1)) && !Peek(2).Is(Punct::LParen)) {
      auto* cast = unit_.Make<CastExpr>(Advance().location);
      std::vector<Decl*> ignored;
      cast->target = ParseType(ignored);
      Expect(Punct::RParen);
      cast->operand = ParseUnary();
      return Above(cast, cast->operand);
    }
    return ParsePostfix();
  }

  // postfix := primary { '[' expression ']' | '.' name | '++' | '--' }
  Expr* ParsePostfix() {
    Expr* expr = ParsePrimary();
    while (true) {
      const Token& token = Peek();
      if (token.Is(Punct::LBracket)) {
        auto* index = unit_.Make<IndexExpr>(Advance().location);
        index->base = expr;
        index->index = ParseExpression();
        Expect(Punct::RBracket, "after index");
        expr = Above(index, index->base, index->index);
      } else if (token.Is(Punct::Dot)) {
        auto* member = unit_.Make<MemberExpr>(Advance().location);
        member->base = expr;
        if (Peek().kind != TokenKind::Identifier) FailExpected("a member name", "after '.'");
        member->member = Advance().text;
        expr = Above(member, member->base);
      } else if (token.Is(Punct::PlusPlus) || token.Is(Punct::MinusMinus)) {
        auto* unary = unit_.Make<UnaryExpr>(Advance().location);
        unary->op = token.Is(Punct::PlusPlus) ? UnaryOp::PostIncrement : UnaryOp::PostDecrement;
        unary->operand = expr;
        expr = Above(unary, unary->operand);
      } else {
        return expr;
      }
    }
  }

  // arguments := '(' [assignment {',' assignment}] ')'
  std::vector<Expr*> ParseArguments() {
    ParenthesesGuard guard(*this);
    Expect(Punct::LParen);
    if (Accept(Punct::RParen)) return {};
    PendingList<Expr*> arguments(argumentStack_);
    do {
      arguments.push_back(ParseAssignment());
    } while (Accept(Punct::Comma));
    Expect(Punct::RParen);
    return arguments.Take();
  }

  // primary := number | string | 'true' | 'false' | name | name arguments
  //          | type arguments | '(' expression ')'
  Expr* ParsePrimary() {
    const Token& token = Peek();
    SourceLocation at = token.location;
    if (stopped_) return unit_.Make<LiteralExpr>(at);
    if (token.Is(Punct::LParen)) {
      ParenthesesGuard guard(*this);
      Advance();
      Expr* inner = ParseExpression();
      Expect(Punct::RParen);
      return inner;
    }
    if (token.kind == TokenKind::Number) return ParseNumberLiteral();
    if (token.kind == TokenKind::String) {
      auto* literal = unit_.Make<LiteralExpr>(at);
      literal->literal = LiteralKind::String;
      literal->spelling = token.text;
      literal->stringValue =
          token.text.size() >= 2 ? token.text.substr(1, token.text.size() - 2) : std::string_view();
      Advance();
      return literal;
    }
    if (token.kind != TokenKind::Identifier) FailExpected("an expression");
    if (token.keyword == Keyword::True || token.keyword == Keyword::False) {
      auto* literal = unit_.Make<LiteralExpr>(at);
      literal->literal = LiteralKind::Bool;
      literal->intValue = token.keyword == Keyword::True;
      literal->spelling = token.text;
      Advance();
      return literal;
    }
    if (!IsName(token)) FailExpected("an expression");
    if (StartsType(token) && Peek(1).Is(Punct::LParen) && !NamesTextureType(token)) {
      auto* constructor = unit_.Make<ConstructorExpr>(at);
      std::vector<Decl*> ignored;
      constructor->target = ParseType(ignored);
      constructor->arguments = ParseArguments();
      return AboveAll(constructor, constructor->arguments);
    }
    Advance();
    if (Peek().Is(Punct::LParen)) {
      auto* call = unit_.Make<CallExpr>(at);
      call->callee = token.text;
      call->arguments = ParseArguments();
      return AboveAll(call, call->arguments);
    }
    auto* name = unit_.Make<NameExpr>(at);
    name->name = token.text;
    return name;
  }

  // Texture objects have no constructor: `texture(...)` calls a function of that name, as code
  // written against a GLSL-like header does.
  static bool NamesTextureType(const Token& token) {
    TypeRef type;
    return BuiltinType(token.text, type) && type.base == BaseType::Texture;
  }

  Expr* ParseNumberLiteral() {
    const Token& token = Advance();
    auto* literal = unit_.Make<LiteralExpr>(token.location);
    literal->spelling = token.text;
    NumberValue number;
    if (!ParseNumber(token.text, number)) {
      diagnostics_.Error(token.location, "invalid number '" + Quoted(token.text) + "'");
    }
    if (number.isFloat) {
      literal->floatValue = number.floatValue;
      literal->hasFloatSuffix = number.floatSuffix == 'f';
      literal->literal = number.floatSuffix == 'h'   ? LiteralKind::Half
                         : number.floatSuffix == 'x' ? LiteralKind::Fixed
                                                     : LiteralKind::Float;
    } else {
      literal->literal = LiteralKind::Int;
      literal->intValue = static_cast<std::int64_t>(number.intValue);
    }
    return literal;
  }

  // A list being parsed, gathered on a stack that the nested lists of its kind share; Take()
  // copies it out at its final size (one allocation per list rather than one per growth), and
  // leaving the scope, also by an exception, drops it from the stack.
  template <class T>
  class PendingList {
   public:
    explicit PendingList(std::vector<T>& stack) : stack_(stack), base_(stack.size()) {}
    PendingList(const PendingList&) = delete;
    PendingList& operator=(const PendingList&) = delete;
    ~PendingList() { stack_.resize(base_); }
    void push_back(T item) { stack_.push_back(item); }
    std::vector<T> Take() const {
      return std::vector<T>(stack_.begin() + static_cast<std::ptrdiff_t>(base_), stack_.end());
    }

   private:
    std::vector<T>& stack_;
    std::size_t base_;
  };

  const std::vector<Token>& tokens_;
  TranslationUnit& unit_;
  Diagnostics& diagnostics_;
  std::size_t position_ = 0;
  std::size_t lastErrorAt_ = SIZE_MAX;
  int nesting_ = 0;       // NestingGuards alive
  int parentheses_ = 0;   // ParenthesesGuards alive
  bool stopped_ = false;  // a limit of nesting was met: see Stop
  // Struct and typedef names in scope, each with its declarations, innermost last; the log
  // lists the names in the order they came, so that a scope's end removes its own.
  std::unordered_map<std::string_view, std::vector<Decl*>> typeNames_;
  std::vector<std::string_view> typeNameLog_;
  std::vector<Expr*> argumentStack_;
  std::vector<Stmt*> statementStack_;
};

}  // namespace

std::unique_ptr<ast::TranslationUnit> Parse(const std::vector<Token>& tokens,
                                            std::unique_ptr<TextStore> text,
                                            Diagnostics& diagnostics) {
  auto unit = std::make_unique<ast::TranslationUnit>();
  unit->text = std::move(text);
  if (tokens.empty()) return unit;
  Parser(tokens, *unit, diagnostics).ParseUnit();
  return unit;
}

}  // namespace quenvail::cgc
