// The syntax tree of a Cg program, as the parser builds it from the preprocessed tokens.
//
// Ownership: every node lives in the TranslationUnit's arena (TranslationUnit::Make) and is
// referred to by plain pointers; nodes die with their TranslationUnit. Names and literal texts
// are string_views into text the TranslationUnit also owns (its `text` store); a later stage
// that makes up a new name keeps it alive with TranslationUnit::Keep.
//
// Types appear as written (TypeRef): the parser resolves struct and typedef names to their
// declarations but draws no conclusions about conversions or overloads.
//
// Annotation by the checker: every Expr has a `type` slot (a cgc::Type, which the checker
// defines), NameExpr has `decl` and CallExpr has `function` / `intrinsic` for what the name
// resolved to, MemberExpr has `field` / `swizzle`; VarDecl, FunctionDecl and StructDecl have a
// `type` slot as well. The parser leaves them all null / empty. The checker may replace a child
// pointer (say, to wrap an operand in an implicit CastExpr made with Make) since the tree is
// plain data. Later additions to these structs are additive only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "quenvail/cgc/diagnostics.h"
#include "token.h"

namespace quenvail::cgc {

struct Type;  // the checker's resolved type

namespace ast {

struct Decl;
struct Expr;
struct Stmt;
struct BlockStmt;
struct StructDecl;
struct TypedefDecl;
struct VarDecl;
struct FunctionDecl;

// ---- Types as written ------------------------------------------------------------------------

enum class BaseType : std::uint8_t {
  Void,
  Bool,
  Int,
  Half,
  Fixed,
  Float,    // also `double`, which the profiles treat as float
  Sampler,  // plain `sampler`
  Sampler1D,
  Sampler2D,
  Sampler3D,
  SamplerCube,
  SamplerRect,
  Texture,  // texture, texture1D/2D/3D/CUBE/RECT: accepted, only meaningful in sampler_state
  String,   // `string`, as annotations use it
  Struct,   // TypeRef::structDecl
  Typedef,  // TypeRef::typedefDecl
};

enum class Shape : std::uint8_t { Scalar, Vector, Matrix };

struct TypeRef {
  SourceLocation location;
  BaseType base = BaseType::Float;
  Shape shape = Shape::Scalar;
  int rows = 1;                        // matrix rows; 1 otherwise
  int columns = 1;                     // vector size, or matrix columns; 1 for scalars
  std::string_view spelling;           // as written: "float4x4", "half3", "sampler2D", "MyStruct"
  StructDecl* structDecl = nullptr;    // base == Struct
  TypedefDecl* typedefDecl = nullptr;  // base == Typedef
};

// ---- Expressions -----------------------------------------------------------------------------

enum class ExprKind : std::uint8_t {
  Literal,
  Name,
  Unary,
  Binary,
  Assign,
  Conditional,
  Cast,
  Constructor,
  Call,
  Index,
  Member,
  InitList,
  SamplerState,
};

struct Expr {
  ExprKind kind;
  // Levels of the subtree this node heads (1 for a leaf), as the parser built it; the parser
  // keeps it bounded, so that recursive walks of a tree from any input stay within the stack.
  std::uint16_t height = 1;
  SourceLocation location;
  const Type* type = nullptr;  // checker
 protected:
  Expr(ExprKind k, SourceLocation at) : kind(k), location(at) {}
};

enum class LiteralKind : std::uint8_t {
  Int,     // 12, 0x1F, 017 (intValue)
  Float,   // 1.0, 1.0f, 1e3 (floatValue; suffix 'f' or none)
  Half,    // 1.0h
  Fixed,   // 1.0x
  Bool,    // true / false (intValue 1 / 0)
  String,  // "text" (stringValue, without quotes, escapes kept as written)
};

struct LiteralExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::Literal;
  explicit LiteralExpr(SourceLocation at) : Expr(kKind, at) {}
  LiteralKind literal = LiteralKind::Int;
  bool hasFloatSuffix = false;  // 1.0f written with its f (an unsuffixed float stays Float)
  std::int64_t intValue = 0;
  double floatValue = 0.0;
  std::string_view stringValue;
  std::string_view spelling;  // the token as written
};

struct NameExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::Name;
  explicit NameExpr(SourceLocation at) : Expr(kKind, at) {}
  std::string_view name;
  const Decl* decl = nullptr;  // checker: the declaration the name refers to (a VarDecl)
};

enum class UnaryOp : std::uint8_t {
  Plus,
  Minus,
  Not,
  BitNot,
  PreIncrement,
  PreDecrement,
  PostIncrement,
  PostDecrement
};

struct UnaryExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::Unary;
  explicit UnaryExpr(SourceLocation at) : Expr(kKind, at) {}
  UnaryOp op = UnaryOp::Plus;
  Expr* operand = nullptr;
};

// A line per precedence level.
// clang-format off
enum class BinaryOp : std::uint8_t {
  Multiply, Divide, Modulo, Add, Subtract, ShiftLeft, ShiftRight,
  Less, Greater, LessEqual, GreaterEqual, Equal, NotEqual,
  BitAnd, BitXor, BitOr, LogicalAnd, LogicalOr,
  Comma,
};
// clang-format on

struct BinaryExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::Binary;
  explicit BinaryExpr(SourceLocation at) : Expr(kKind, at) {}
  BinaryOp op = BinaryOp::Add;
  Expr* left = nullptr;
  Expr* right = nullptr;
};

enum class AssignOp : std::uint8_t {
  Assign,
  Add,
  Subtract,
  Multiply,
  Divide,
  Modulo,
  ShiftLeft,
  ShiftRight,
  BitAnd,
  BitXor,
  BitOr,
};

struct AssignExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::Assign;
  explicit AssignExpr(SourceLocation at) : Expr(kKind, at) {}
  AssignOp op = AssignOp::Assign;
  Expr* target = nullptr;
  Expr* value = nullptr;
};

// condition ? whenTrue : whenFalse
struct ConditionalExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::Conditional;
  explicit ConditionalExpr(SourceLocation at) : Expr(kKind, at) {}
  Expr* condition = nullptr;
  Expr* whenTrue = nullptr;
  Expr* whenFalse = nullptr;
};

// (float3)v, also the checker's implicit conversions (implicit = true).
struct CastExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::Cast;
  explicit CastExpr(SourceLocation at) : Expr(kKind, at) {}
  TypeRef target;
  Expr* operand = nullptr;
  bool implicit = false;
};

// float4(v.xyz, 1), float3x3(a, b, c)
struct ConstructorExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::Constructor;
  explicit ConstructorExpr(SourceLocation at) : Expr(kKind, at) {}
  TypeRef target;
  std::vector<Expr*> arguments;
};

// name(arguments): a user function or a standard-library one; Cg calls only by name.
struct CallExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::Call;
  explicit CallExpr(SourceLocation at) : Expr(kKind, at) {}
  std::string_view callee;
  std::vector<Expr*> arguments;
  const FunctionDecl* function = nullptr;  // checker: the user function chosen
  int intrinsic = -1;                      // checker: the library function chosen
};

struct IndexExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::Index;
  explicit IndexExpr(SourceLocation at) : Expr(kKind, at) {}
  Expr* base = nullptr;
  Expr* index = nullptr;
};

// The at most four components a swizzle selects, held in place: a swizzle on every other
// expression must not cost an allocation.
class SwizzleComponents {
 public:
  static constexpr std::size_t kCapacity = 4;
  // Callers stop at kCapacity; a fifth component is dropped.
  void push_back(std::uint8_t component) {
    if (size_ < kCapacity) components_[size_++] = component;
  }
  void clear() { size_ = 0; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint8_t operator[](std::size_t i) const { return components_[i]; }
  const std::uint8_t* begin() const { return components_; }
  const std::uint8_t* end() const { return components_ + size_; }

 private:
  std::uint8_t components_[kCapacity] = {};
  std::uint8_t size_ = 0;
};

// base.member: a struct field or a swizzle (.xyz, .rgba, ._m00, ._11); the checker decides.
struct MemberExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::Member;
  explicit MemberExpr(SourceLocation at) : Expr(kKind, at) {}
  Expr* base = nullptr;
  std::string_view member;
  int field = -1;  // checker: index into the struct's fields
  // checker: components a swizzle selects (vectors: 0-3; matrices: row * 4 + column), in order.
  SwizzleComponents swizzle;
};

// { a, b, { c, d } } as an initialiser of arrays, vectors, matrices and structs.
struct InitListExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::InitList;
  explicit InitListExpr(SourceLocation at) : Expr(kKind, at) {}
  std::vector<Expr*> elements;
};

// sampler_state { MinFilter = Linear; Texture = <tex>; }: kept for completeness; the profiles
// take sampler state from the device, so nothing of it reaches the generated code.
struct StateAssignment {
  SourceLocation location;
  std::string_view name;
  Expr* value = nullptr;  // `<tex>` becomes a NameExpr; Linear, 0, "x" as themselves
};

struct SamplerStateExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::SamplerState;
  explicit SamplerStateExpr(SourceLocation at) : Expr(kKind, at) {}
  std::vector<StateAssignment> states;
};

// ---- Declarations ----------------------------------------------------------------------------

enum class DeclKind : std::uint8_t { Var, Struct, Typedef, Function };

struct Decl {
  DeclKind kind;
  SourceLocation location;
  std::string_view name;

 protected:
  Decl(DeclKind k, SourceLocation at) : kind(k), location(at) {}
};

// <string UIName = "Light"; float UIMin = 0;> after a declaration: accepted, kept, unused.
struct Annotation {
  SourceLocation location;
  TypeRef type;
  std::string_view name;
  Expr* value = nullptr;
};

// What follows a ':' in a declaration. A bare name (POSITION, TEXCOORD0, TEXUNIT0, C4) is a
// semantic; the checker decides which names bind registers.
struct Binding {
  std::string_view semantic;         // "POSITION", "COLOR0", "TEXUNIT0", "C4"; empty if none
  std::string_view registerName;     // ": register(c4)" -> "c4"; empty if none
  std::string_view registerProfile;  // ": register(ps_3_0, s0)" -> "ps_3_0"; usually empty
  SourceLocation location;           // of the first ':'
};

enum class Direction : std::uint8_t { None, In, Out, InOut };  // None: nothing written

enum class VarScope : std::uint8_t { Global, Local, Parameter };

struct Qualifiers {
  bool isUniform = false;
  bool isStatic = false;
  bool isConst = false;
  bool isExtern = false;
  bool isShared = false;
  bool isVolatile = false;
  bool isVarying = false;
  bool isInline = false;                  // functions
  Direction direction = Direction::None;  // in / out / inout as written
};

// A variable: global, local or function parameter. `float4 a, b[2];` gives two VarDecls.
struct VarDecl : Decl {
  static constexpr DeclKind kKind = DeclKind::Var;
  explicit VarDecl(SourceLocation at) : Decl(kKind, at) {}
  VarScope scope = VarScope::Global;
  Qualifiers qualifiers;
  TypeRef type;
  // float a[4][2] -> {4, 2}, outermost first; a null entry for `[]` (size from the initialiser
  // or from the application).
  std::vector<Expr*> arraySizes;
  Binding binding;
  std::vector<Annotation> annotations;
  Expr* initializer = nullptr;         // also a parameter's default value
  const Type* resolvedType = nullptr;  // checker
  // checker: the samplers given to this variable's samplers by initialiser or assignment: for
  // a member path ("" for a sampler variable itself, "image", "layer.image"), the variable and
  // member path it was given. A sampler has no value in GLSL; code naming it names the one it
  // holds (see HeldSampler).
  struct SamplerGift {
    std::string member;
    const VarDecl* source = nullptr;
    std::string sourceMember;
  };
  std::vector<SamplerGift> samplerGifts;
};

struct Field {
  SourceLocation location;
  Qualifiers qualifiers;
  TypeRef type;
  std::string_view name;
  std::vector<Expr*> arraySizes;
  Binding binding;  // struct members carry semantics: float4 pos : POSITION;
};

struct StructDecl : Decl {
  static constexpr DeclKind kKind = DeclKind::Struct;
  explicit StructDecl(SourceLocation at) : Decl(kKind, at) {}
  std::vector<Field> fields;           // name is empty for `struct { ... } x;`
  bool isDefinition = false;           // false for a forward declaration `struct S;`
  const Type* resolvedType = nullptr;  // checker
};

struct TypedefDecl : Decl {
  static constexpr DeclKind kKind = DeclKind::Typedef;
  explicit TypedefDecl(SourceLocation at) : Decl(kKind, at) {}
  TypeRef type;
  std::vector<Expr*> arraySizes;
  const Type* resolvedType = nullptr;  // checker
};

struct FunctionDecl : Decl {
  static constexpr DeclKind kKind = DeclKind::Function;
  explicit FunctionDecl(SourceLocation at) : Decl(kKind, at) {}
  Qualifiers qualifiers;
  TypeRef returnType;
  std::vector<VarDecl*> parameters;  // scope == Parameter
  Binding returnBinding;             // float4 main(...) : COLOR
  std::vector<Annotation> annotations;
  BlockStmt* body = nullptr;           // null for a prototype
  const Type* resolvedType = nullptr;  // checker
};

// ---- Statements ------------------------------------------------------------------------------

enum class StmtKind : std::uint8_t {
  Block,
  Decl,
  Expr,
  If,
  For,
  While,
  DoWhile,
  Break,
  Continue,
  Return,
  Discard,
};

struct Stmt {
  StmtKind kind;
  SourceLocation location;

 protected:
  Stmt(StmtKind k, SourceLocation at) : kind(k), location(at) {}
};

struct BlockStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::Block;
  explicit BlockStmt(SourceLocation at) : Stmt(kKind, at) {}
  std::vector<Stmt*> statements;
};

// float a = 1, b; or a local struct / typedef: the declarations in order.
struct DeclStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::Decl;
  explicit DeclStmt(SourceLocation at) : Stmt(kKind, at) {}
  std::vector<Decl*> declarations;
};

// expression; or the empty statement `;` (expression null).
struct ExprStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::Expr;
  explicit ExprStmt(SourceLocation at) : Stmt(kKind, at) {}
  Expr* expression = nullptr;
};

struct IfStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::If;
  explicit IfStmt(SourceLocation at) : Stmt(kKind, at) {}
  Expr* condition = nullptr;
  Stmt* thenBranch = nullptr;
  Stmt* elseBranch = nullptr;  // null without else
};

struct ForStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::For;
  explicit ForStmt(SourceLocation at) : Stmt(kKind, at) {}
  Stmt* init = nullptr;       // DeclStmt or ExprStmt; null when empty
  Expr* condition = nullptr;  // null when empty
  Expr* step = nullptr;       // null when empty
  Stmt* body = nullptr;
};

struct WhileStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::While;
  explicit WhileStmt(SourceLocation at) : Stmt(kKind, at) {}
  Expr* condition = nullptr;
  Stmt* body = nullptr;
};

struct DoWhileStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::DoWhile;
  explicit DoWhileStmt(SourceLocation at) : Stmt(kKind, at) {}
  Stmt* body = nullptr;
  Expr* condition = nullptr;
};

struct BreakStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::Break;
  explicit BreakStmt(SourceLocation at) : Stmt(kKind, at) {}
};

struct ContinueStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::Continue;
  explicit ContinueStmt(SourceLocation at) : Stmt(kKind, at) {}
};

struct DiscardStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::Discard;
  explicit DiscardStmt(SourceLocation at) : Stmt(kKind, at) {}
};

struct ReturnStmt : Stmt {
  static constexpr StmtKind kKind = StmtKind::Return;
  explicit ReturnStmt(SourceLocation at) : Stmt(kKind, at) {}
  Expr* value = nullptr;  // null for `return;`
};

// ---- Downcasts -------------------------------------------------------------------------------

// As<LiteralExpr>(expr): the node as T, or null when it is another kind (also for null).
template <class T, class Node>
T* As(Node* node) {
  return node && node->kind == T::kKind ? static_cast<T*>(node) : nullptr;
}
template <class T, class Node>
const T* As(const Node* node) {
  return node && node->kind == T::kKind ? static_cast<const T*>(node) : nullptr;
}

// ---- The whole program -----------------------------------------------------------------------

// Holds nodes of any type and destroys them, newest first, with the arena.
class NodeArena {
 public:
  NodeArena() { destructors_.reserve(128); }
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;
  ~NodeArena();

  template <class T, class... Args>
  T* Make(Args&&... args) {
    void* memory = Allocate(sizeof(T), alignof(T));
    T* node = new (memory) T(std::forward<Args>(args)...);
    if constexpr (!std::is_trivially_destructible_v<T>) {
      destructors_.push_back({node, [](void* p) { static_cast<T*>(p)->~T(); }});
    }
    return node;
  }

 private:
  struct Destructor {
    void* object;
    void (*destroy)(void*);
  };
  // The bump allocation inline, a fresh block out of line.
  void* Allocate(std::size_t size, std::size_t alignment) {
    std::size_t padding = -reinterpret_cast<std::uintptr_t>(cursor_) & (alignment - 1);
    if (cursor_ == nullptr || padding + size > remaining_) {
      return AllocateInNewBlock(size, alignment);
    }
    void* memory = cursor_ + padding;
    cursor_ += padding + size;
    remaining_ -= padding + size;
    return memory;
  }
  void* AllocateInNewBlock(std::size_t size, std::size_t alignment);

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* cursor_ = nullptr;
  std::size_t remaining_ = 0;
  std::vector<Destructor> destructors_;
};

struct TranslationUnit {
  // Global declarations in source order: `float4 a, b;` gives two VarDecls; `struct S {..} s;`
  // the StructDecl, then the VarDecl.
  std::vector<Decl*> declarations;

  template <class T, class... Args>
  T* Make(Args&&... args) {
    return arena.Make<T>(std::forward<Args>(args)...);
  }
  std::string_view Keep(std::string s) { return text->Keep(std::move(s)); }

  NodeArena arena;
  std::unique_ptr<TextStore> text = std::make_unique<TextStore>();  // what tokens point into
};

// A compact one-line-per-declaration rendering of the tree, for tests and debugging, e.g.
//   (func float4 main ((param in float3 p : POSITION)) : COLOR (block (return (call f p))))
std::string Print(const TranslationUnit& unit);
std::string Print(const Expr* expr);
std::string Print(const Stmt* stmt);

}  // namespace ast
}  // namespace quenvail::cgc
