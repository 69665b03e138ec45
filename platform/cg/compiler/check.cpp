#include "check.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "builtins.h"
#include "glsl_habits.h"
#include "int_division.h"
#include "reachability.h"
#include "reflect.h"  // SamplerLeaves

namespace quenvail::cgc {

namespace {

constexpr int kMaxArguments = 32;
constexpr int kMaxConstantDepth = 16;
// Operator chains (a + b + ... , a.x.x...) nest without limit in the tree; checking and
// generating recurse through them, so their depth is bounded here.
constexpr int kMaxExpressionDepth = 1000;

// Built piecewise: GCC 12 misreads "'" + std::string as overlapping copies (-Wrestrict).
std::string Quoted(const Type& t) {
  std::string s = "'";
  s += TypeName(t);
  s += '\'';
  return s;
}

std::string_view BinaryOpText(ast::BinaryOp op) {
  using B = ast::BinaryOp;
  switch (op) {
    case B::Multiply: return "*";
    case B::Divide: return "/";
    case B::Modulo: return "%";
    case B::Add: return "+";
    case B::Subtract: return "-";
    case B::ShiftLeft: return "<<";
    case B::ShiftRight: return ">>";
    case B::Less: return "<";
    case B::Greater: return ">";
    case B::LessEqual: return "<=";
    case B::GreaterEqual: return ">=";
    case B::Equal: return "==";
    case B::NotEqual: return "!=";
    case B::BitAnd: return "&";
    case B::BitXor: return "^";
    case B::BitOr: return "|";
    case B::LogicalAnd: return "&&";
    case B::LogicalOr: return "||";
    case B::Comma: return ",";
  }
  return "?";
}

ast::BinaryOp CompoundOp(ast::AssignOp op) {
  using A = ast::AssignOp;
  using B = ast::BinaryOp;
  switch (op) {
    case A::Add: return B::Add;
    case A::Subtract: return B::Subtract;
    case A::Multiply: return B::Multiply;
    case A::Divide: return B::Divide;
    case A::Modulo: return B::Modulo;
    case A::ShiftLeft: return B::ShiftLeft;
    case A::ShiftRight: return B::ShiftRight;
    case A::BitAnd: return B::BitAnd;
    case A::BitXor: return B::BitXor;
    case A::BitOr: return B::BitOr;
    case A::Assign: break;
  }
  return B::Comma;
}

bool IsArithmetic(ast::BinaryOp op) {
  using B = ast::BinaryOp;
  return op == B::Multiply || op == B::Divide || op == B::Modulo || op == B::Add ||
         op == B::Subtract;
}

bool IsComparison(ast::BinaryOp op) {
  using B = ast::BinaryOp;
  return op == B::Less || op == B::Greater || op == B::LessEqual || op == B::GreaterEqual ||
         op == B::Equal || op == B::NotEqual;
}

bool IsIntegerOp(ast::BinaryOp op) {
  using B = ast::BinaryOp;
  return op == B::ShiftLeft || op == B::ShiftRight || op == B::BitAnd || op == B::BitXor ||
         op == B::BitOr;
}

// The same shape with another base.
Type Reshaped(const Type& shape, BaseType base) {
  Type t = shape.element();
  t.base = base;
  t.record = nullptr;
  return t;
}

// The type both operands of an arithmetic or comparison operator take.
bool CommonType(const Type& a, const Type& b, Type& out, bool& truncated) {
  truncated = false;
  if (!a.isNumeric() || !b.isNumeric()) return false;
  BaseType base = ArithmeticBase(a.base, b.base);
  if (a.isScalarLike() && b.isScalarLike()) {
    out = a.isVector() || b.isVector() ? Type::Vector(base, 1) : Type::Scalar(base);
  } else if (a.isScalarLike()) {
    out = Reshaped(b, base);
  } else if (b.isScalarLike()) {
    out = Reshaped(a, base);
  } else if (a.isVector() && b.isVector()) {
    truncated = a.cols != b.cols;
    out = Type::Vector(base, std::min(a.cols, b.cols));
  } else if (a.isMatrix() && b.isMatrix()) {
    bool aBigger = a.rows >= b.rows && a.cols >= b.cols;
    bool bBigger = b.rows >= a.rows && b.cols >= a.cols;
    if (!aBigger && !bBigger) return false;
    truncated = !(aBigger && bBigger);
    out = aBigger ? Type::Matrix(base, b.rows, b.cols) : Type::Matrix(base, a.rows, a.cols);
  } else {
    return false;
  }
  return true;
}

// Swizzle letters: xyzw or rgba, not mixed; matrices: _m<row><col> (from 0) or _<row><col>
// (from 1), repeated.
bool ParseSwizzle(std::string_view s, const Type& base, ast::SwizzleComponents& out) {
  out.clear();
  if (base.isMatrix()) {
    size_t i = 0;
    while (i < s.size()) {
      if (s[i] != '_' || out.size() == 4) return false;
      ++i;
      int offset = 1;
      if (i < s.size() && s[i] == 'm') {
        offset = 0;
        ++i;
      }
      if (i + 2 > s.size()) return false;
      int r = s[i] - '0' - offset;
      int c = s[i + 1] - '0' - offset;
      if (r < 0 || r >= base.rows || c < 0 || c >= base.cols) return false;
      out.push_back(static_cast<std::uint8_t>(r * 4 + c));
      i += 2;
    }
    return !out.empty();
  }
  if (s.empty() || s.size() > 4) return false;
  static constexpr std::string_view kSets[2] = {"xyzw", "rgba"};
  for (std::string_view set : kSets) {
    out.clear();
    for (char c : s) {
      size_t k = set.find(c);
      if (k == std::string_view::npos || static_cast<int>(k) >= base.components()) break;
      out.push_back(static_cast<std::uint8_t>(k));
    }
    if (out.size() == s.size()) return true;
  }
  return false;
}

class Checker {
 public:
  Checker(ast::TranslationUnit& unit, Profile profile, Diagnostics& diagnostics,
          CheckedProgram& program)
      : unit_(unit), profile_(profile), diag_(diagnostics), program_(program) {
    visible_.reserve(64);
  }

  void Run(std::string_view entryName) {
    entryName_ = entryName;
    for (ast::Decl* decl : unit_.declarations) {
      if (diag_.Full()) return;
      switch (decl->kind) {
        case ast::DeclKind::Struct: DeclareStruct(static_cast<ast::StructDecl*>(decl)); break;
        case ast::DeclKind::Typedef: DeclareTypedef(static_cast<ast::TypedefDecl*>(decl)); break;
        case ast::DeclKind::Var: DeclareGlobal(static_cast<ast::VarDecl*>(decl)); break;
        case ast::DeclKind::Function: DeclareFunction(static_cast<ast::FunctionDecl*>(decl)); break;
      }
    }
    for (FunctionInfo& f : program_.functions)
      if (f.decl->name == entryName) {
        program_.entry = f.decl;
        break;
      }
    if (!program_.entry) {
      diag_.Error(SourceLocation{0, 1}, "'" + std::string(entryName) + "' not found");
      return;
    }
    BindPrototypeCalls();
    CheckGlobalSamplerGifts();
    CollectReachable();
  }

 private:
  // ---- types ---------------------------------------------------------------------------------

  const Type* Keep(const Type& t) { return unit_.Make<Type>(t); }

  Type Set(ast::Expr* e, const Type& t) {
    e->type = Keep(t);
    return t;
  }

  Type Resolve(const ast::TypeRef& ref) {
    using AB = ast::BaseType;
    switch (ref.base) {
      case AB::Void: return Type{};
      case AB::Struct:
        if (!ref.structDecl || !ref.structDecl->resolvedType) {
          diag_.Error(ref.location, "incomplete struct '" + std::string(ref.spelling) + "'");
          return Type::ErrorType();
        }
        return *ref.structDecl->resolvedType;
      case AB::Typedef:
        if (!ref.typedefDecl || !ref.typedefDecl->resolvedType) return Type::ErrorType();
        return *ref.typedefDecl->resolvedType;
      case AB::Sampler:
      case AB::Sampler2D: return Type::Scalar(BaseType::Sampler2D);
      case AB::Sampler1D: return Type::Scalar(BaseType::Sampler1D);
      case AB::Sampler3D: return Type::Scalar(BaseType::Sampler3D);
      case AB::SamplerCube: return Type::Scalar(BaseType::SamplerCube);
      case AB::SamplerRect: return Type::Scalar(BaseType::SamplerRect);
      case AB::Texture:
      case AB::String: return Type{};
      case AB::Bool:
      case AB::Int:
      case AB::Half:
      case AB::Fixed:
      case AB::Float: break;
    }
    BaseType base = ref.base == AB::Bool    ? BaseType::Bool
                    : ref.base == AB::Int   ? BaseType::Int
                    : ref.base == AB::Half  ? BaseType::Half
                    : ref.base == AB::Fixed ? BaseType::Fixed
                                            : BaseType::Float;
    switch (ref.shape) {
      case ast::Shape::Scalar: return Type::Scalar(base);
      case ast::Shape::Vector: return Type::Vector(base, ref.columns);
      case ast::Shape::Matrix: return Type::Matrix(base, ref.rows, ref.columns);
    }
    return Type::ErrorType();
  }

  // A compile-time integer: literals, const variables with such initialisers, arithmetic.
  bool ConstInt(const ast::Expr* e, std::int64_t& v, int depth = 0) {
    if (!e || depth > kMaxConstantDepth) return false;
    if (auto* lit = ast::As<ast::LiteralExpr>(e)) {
      if (lit->literal != ast::LiteralKind::Int) return false;
      v = lit->intValue;
      return true;
    }
    if (auto* name = ast::As<ast::NameExpr>(e)) {
      const ast::VarDecl* var = Lookup(name->name);
      if (!var || !var->qualifiers.isConst) return false;
      return ConstInt(var->initializer, v, depth + 1);
    }
    if (auto* u = ast::As<ast::UnaryExpr>(e)) {
      if (!ConstInt(u->operand, v, depth + 1)) return false;
      if (u->op == ast::UnaryOp::Minus) v = -v;
      return u->op == ast::UnaryOp::Minus || u->op == ast::UnaryOp::Plus;
    }
    if (auto* b = ast::As<ast::BinaryExpr>(e)) {
      std::int64_t l = 0, r = 0;
      if (!ConstInt(b->left, l, depth + 1) || !ConstInt(b->right, r, depth + 1)) return false;
      constexpr std::int64_t kLimit = 1 << 24;
      if (l > kLimit || l < -kLimit || r > kLimit || r < -kLimit) return false;
      switch (b->op) {
        case ast::BinaryOp::Add: v = l + r; return true;
        case ast::BinaryOp::Subtract: v = l - r; return true;
        case ast::BinaryOp::Multiply: v = l * r; return true;
        // |l|, |r| <= 2^24: the 32-bit forms hold them.
        case ast::BinaryOp::Divide:
          v = DivideInt(static_cast<std::int32_t>(l), static_cast<std::int32_t>(r));
          return true;
        case ast::BinaryOp::Modulo:
          v = RemainderInt(static_cast<std::int32_t>(l), static_cast<std::int32_t>(r));
          return true;
        default: return false;
      }
    }
    return false;
  }

  // The declared type with its array sizes, the first taken from the initialiser for `[]`.
  // Two dimensions (float2 c[4][4], or an array of a typedef'd array) make one array of all
  // the elements, row after row.
  Type ResolveDeclared(const ast::TypeRef& ref, const std::vector<ast::Expr*>& sizes,
                       const ast::Expr* initializer, SourceLocation at) {
    Type t = Resolve(ref);
    if (sizes.empty() || t.isError()) return t;
    const int dimensions = static_cast<int>(sizes.size()) + (t.isArray() ? 1 : 0);
    if (dimensions > 2 || t.isTwoDimensional() || t.isRowArray()) {
      diag_.Error(at, t.isRowArray() ? "arrays of arrays are not supported (" + Quoted(t) +
                                           " is an array of its rows)"
                                     : std::string("arrays of more than two dimensions are not "
                                                   "supported"));
      return Type::ErrorType();
    }
    int rowSize = t.isArray() ? t.arraySize : 0;
    if (sizes.size() == 2 && !ArraySize(sizes[1], nullptr, at, rowSize)) return Type::ErrorType();
    if (rowSize > 255) {
      diag_.Error(at, "rows of more than 255 elements are not supported");
      return Type::ErrorType();
    }
    const auto* list = ast::As<ast::InitListExpr>(initializer);
    if (!sizes[0] && rowSize > 0 && list &&
        std::none_of(list->elements.begin(), list->elements.end(),
                     [](const ast::Expr* e) { return ast::As<ast::InitListExpr>(e); })) {
      diag_.Error(at, "'" + TypeName(t.element()) + "[][" + std::to_string(rowSize) +
                          "]' takes its rows as lists: { { .. }, { .. } }");
      return Type::ErrorType();
    }
    int outer = 0;
    if (!ArraySize(sizes[0], initializer, at, outer)) return Type::ErrorType();
    if (static_cast<std::int64_t>(outer) * std::max(rowSize, 1) > 4096) {
      diag_.Error(at, "array of " + std::to_string(static_cast<std::int64_t>(outer) * rowSize) +
                          " elements out of range");
      return Type::ErrorType();
    }
    t = t.element();
    t.arraySize = outer * std::max(rowSize, 1);
    t.rowSize = static_cast<std::uint8_t>(rowSize);
    return t;
  }

  // One dimension's size: a constant, or for `[]` the length of the initialiser's list.
  bool ArraySize(const ast::Expr* size, const ast::Expr* initializer, SourceLocation at, int& out) {
    std::int64_t n = 0;
    if (!size) {
      auto* list = ast::As<ast::InitListExpr>(initializer);
      if (!list) {
        diag_.Error(at, "array size missing");
        return false;
      }
      n = static_cast<std::int64_t>(list->elements.size());
    } else if (!ConstInt(size, n)) {
      diag_.Error(size->location, "array size must be a constant integer");
      return false;
    }
    if (n <= 0 || n > 4096) {
      diag_.Error(at, "array size " + std::to_string(n) + " out of range");
      return false;
    }
    out = static_cast<int>(n);
    return true;
  }

  // ---- declarations --------------------------------------------------------------------------

  void DeclareStruct(ast::StructDecl* decl) {
    if (!decl->isDefinition || decl->resolvedType) return;
    if (const ast::StructDecl* earlier = EarlierDefinition(decl)) {
      // The same definition again (as two included files may give it) is the same struct.
      if (SameFields(*earlier, *decl)) {
        decl->resolvedType = earlier->resolvedType;
      } else {
        diag_.Error(decl->location, "struct '" + std::string(decl->name) +
                                        "' redefined with other members");
        decl->resolvedType = Keep(Type::ErrorType());
      }
      return;
    }
    auto* record = unit_.Make<StructType>();
    record->name = decl->name.empty()
                       ? unit_.Keep("qv_struct" + std::to_string(program_.structs.size()))
                       : decl->name;
    for (const ast::Field& f : decl->fields) {
      Type ft = ResolveDeclared(f.type, f.arraySizes, nullptr, f.location);
      if (HoldsSamplers(ft) && ft.isArray())
        diag_.Error(f.location, "arrays of samplers are not supported");
      if (ft.isVoid()) diag_.Error(f.location, "field '" + std::string(f.name) + "' has no value type");
      if (record->find(f.name))
        diag_.Error(f.location, "duplicate field '" + std::string(f.name) + "'");
      record->fields.push_back(StructField{f.name, ft, f.binding.semantic,
                                           f.binding.registerName, f.qualifiers.isUniform,
                                           f.location});
    }
    Type t = Type::Scalar(BaseType::Struct);
    t.record = record;
    decl->resolvedType = Keep(t);
    program_.structs.push_back(decl);
  }

  const ast::StructDecl* EarlierDefinition(const ast::StructDecl* decl) const {
    if (decl->name.empty() || scopes_.size() > 0) return nullptr;
    for (const ast::StructDecl* s : program_.structs)
      if (s->name == decl->name) return s;
    return nullptr;
  }

  // Member by member the same names, types as written, array sizes and semantics.
  static bool SameFields(const ast::StructDecl& a, const ast::StructDecl& b) {
    if (a.fields.size() != b.fields.size()) return false;
    for (size_t i = 0; i < a.fields.size(); ++i) {
      const ast::Field& x = a.fields[i];
      const ast::Field& y = b.fields[i];
      if (x.name != y.name || x.type.spelling != y.type.spelling ||
          x.binding.semantic != y.binding.semantic || x.arraySizes.size() != y.arraySizes.size() ||
          x.qualifiers.isUniform != y.qualifiers.isUniform)
        return false;
      for (size_t k = 0; k < x.arraySizes.size(); ++k) {
        const ast::Expr* m = x.arraySizes[k];
        const ast::Expr* n = y.arraySizes[k];
        if ((m == nullptr) != (n == nullptr) || (m && ast::Print(m) != ast::Print(n))) return false;
      }
    }
    return true;
  }

  void DeclareTypedef(ast::TypedefDecl* decl) {
    decl->resolvedType = Keep(ResolveDeclared(decl->type, decl->arraySizes, nullptr,
                                              decl->location));
  }

  void DeclareGlobal(ast::VarDecl* var) {
    Type t = ResolveDeclared(var->type, var->arraySizes, var->initializer, var->location);
    var->resolvedType = Keep(t);
    if (var->initializer) {
      globalInits_.push_back(GlobalInit{var, {}});
      currentGlobal_ = static_cast<int>(globalInits_.size()) - 1;
    }
    CheckVariableInitializer(var, t);
    currentGlobal_ = -1;
    if (HoldsSamplers(t) && !IsUniformGlobal(*var))
      diag_.Error(var->location, "sampler '" + std::string(var->name) + "' must be uniform");
    if (HoldsSamplers(t) && t.isArray())
      diag_.Error(var->location, "arrays of samplers are not supported");
    program_.globals.push_back(var);
    if (functionNames_.count(var->name)) RedeclaredAsOtherKind(var->location, var->name);
    AddSymbol(var);
  }

  // A global variable and a function of one name: C allows neither order, nor does GLSL.
  void RedeclaredAsOtherKind(SourceLocation at, std::string_view name) {
    diag_.Error(at, "'" + std::string(name) + "' redeclared as a different kind of symbol");
  }

  void DeclareFunction(ast::FunctionDecl* fn) {
    if (Lookup(fn->name)) RedeclaredAsOtherKind(fn->location, fn->name);
    functionNames_.insert(fn->name);
    Type ret = Resolve(fn->returnType);
    fn->resolvedType = Keep(ret);
    if (HoldsSamplers(ret))
      diag_.Error(fn->location, "function '" + std::string(fn->name) + "' cannot return samplers");
    PushScope();
    for (ast::VarDecl* p : fn->parameters) {
      Type t = ResolveDeclared(p->type, p->arraySizes, nullptr, p->location);
      p->resolvedType = Keep(t);
      if (t.isVoid()) diag_.Error(p->location, "parameter '" + std::string(p->name) + "' has no value type");
      bool isOut = p->qualifiers.direction == ast::Direction::Out ||
                   p->qualifiers.direction == ast::Direction::InOut;
      if (isOut && HoldsSamplers(t))
        diag_.Error(p->location, "sampler parameter '" + std::string(p->name) + "' cannot be out");
      if (p->initializer) {
        CheckExpr(p->initializer);
        Coerce(p->initializer, t);
      }
      AddSymbol(p);
    }
    if (fn->body) {
      // A definition after a prototype replaces it; one after a definition is an error.
      for (const FunctionInfo& other : program_.functions)
        if (SameSignature(other.decl, fn))
          diag_.Error(fn->location, "function '" + std::string(fn->name) + "' redefined");
      declaredFunctions_.push_back(fn);
      program_.functions.push_back(FunctionInfo{fn, {}, {}, {}, {}, {}});
      current_ = static_cast<int>(program_.functions.size()) - 1;
      returnType_ = ret;
      sawReturn_ = false;
      CheckBlock(fn->body);
      // GLSL refuses a function with a result and no return statement.
      if (!sawReturn_ && !ret.isVoid() && !ret.isError())
        diag_.Error(fn->location, "function '" + std::string(fn->name) + "' does not return a value");
      current_ = -1;
    } else {
      declaredFunctions_.push_back(fn);
    }
    PopScope();
  }

  static bool SameSignature(const ast::FunctionDecl* a, const ast::FunctionDecl* b) {
    if (a == b || a->name != b->name || a->parameters.size() != b->parameters.size())
      return false;
    for (size_t i = 0; i < a->parameters.size(); ++i)
      if (!(*a->parameters[i]->resolvedType == *b->parameters[i]->resolvedType)) return false;
    return true;
  }

  // The definition a call binds to: the function itself, or the later definition of a
  // prototype (looked up once all functions are known, see CollectReachable).
  const ast::FunctionDecl* DefinitionOf(const ast::FunctionDecl* fn) const {
    if (fn->body) return fn;
    for (const FunctionInfo& f : program_.functions)
      if (SameSignature(f.decl, fn)) return f.decl;
    return nullptr;
  }

  // ---- scopes --------------------------------------------------------------------------------

  // Each name maps to its innermost declaration and the scope depth it was made at; leaving a
  // scope restores what its declarations shadowed. (Hashing keeps programs with thousands of
  // variables from checking in quadratic time.)
  void PushScope() { scopes_.push_back(shadowed_.size()); }
  void PopScope() {
    for (size_t i = shadowed_.size(); i-- > scopes_.back();) {
      const Shadowed& s = shadowed_[i];
      if (s.previous.decl) {
        visible_[s.name] = s.previous;
      } else {
        visible_.erase(s.name);
      }
    }
    shadowed_.resize(scopes_.back());
    scopes_.pop_back();
  }
  void AddSymbol(const ast::VarDecl* var) {
    int depth = static_cast<int>(scopes_.size());
    Visible& slot = visible_[var->name];
    if (slot.decl && slot.depth == depth)
      diag_.Error(var->location, "'" + std::string(var->name) + "' redeclared");
    // Parameters and the function's outermost block share one scope, as in C.
    if (slot.decl && slot.decl->scope == ast::VarScope::Parameter && depth == slot.depth + 1 &&
        var->scope == ast::VarScope::Local)
      diag_.Error(var->location, "declaration of '" + std::string(var->name) + "' shadows a parameter");
    shadowed_.push_back(Shadowed{var->name, slot});
    slot = Visible{var, depth};
  }
  const ast::VarDecl* Lookup(std::string_view name) const {
    auto it = visible_.find(name);
    return it == visible_.end() ? nullptr : it->second.decl;
  }

  // What the code being checked uses goes to its function, to the global it initialises, or
  // (parameter defaults, which calls copy) to what every compile keeps.
  FunctionInfo& Collecting() {
    if (current_ >= 0) return program_.functions[current_];
    if (currentGlobal_ >= 0) return globalInits_[currentGlobal_].uses;
    return alwaysUsed_;
  }

  template <class T>
  static void AddOnce(std::vector<T>& list, const T& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
  }

  void NoteReference(const ast::VarDecl* var) {
    if (var->scope != ast::VarScope::Local) AddOnce(Collecting().referenced, var);
  }

  void NoteCall(const ast::FunctionDecl* fn) { AddOnce(Collecting().calls, fn); }

  // A read of a struct global or parameter, or of a member path below one; `e` is a whole
  // expression (a member access that is the base of another belongs to that one).
  void NoteRead(const ast::Expr* e) {
    std::size_t depth = 0;
    const ast::Expr* at = e;
    for (;;) {
      if (auto* m = ast::As<ast::MemberExpr>(at)) {
        depth += m->field >= 0;  // a swizzle names no member
        at = m->base;
      } else if (auto* ix = ast::As<ast::IndexExpr>(at)) {
        at = ix->base;
      } else {
        break;
      }
    }
    auto* name = ast::As<ast::NameExpr>(at);
    if (!name || !name->decl) return;
    auto* var = static_cast<const ast::VarDecl*>(name->decl);
    if (var->scope == ast::VarScope::Local || !var->resolvedType->isStruct()) return;
    // The path is built in a buffer kept between calls: most reads repeat one already noted.
    readPath_.resize(depth);
    for (at = e; at != name;) {
      if (auto* m = ast::As<ast::MemberExpr>(at)) {
        if (m->field >= 0) readPath_[--depth] = m->member;
        at = m->base;
      } else {
        at = static_cast<const ast::IndexExpr*>(at)->base;
      }
    }
    std::vector<FieldRead>& reads = Collecting().fieldsRead;
    for (const FieldRead& f : reads)
      if (f.root == var && f.members == readPath_) return;
    reads.push_back(FieldRead{var, readPath_});
  }

  // Something the profile lacks: an error only once the code is known to be compiled.
  void ProfileError(SourceLocation at, std::string message) {
    Collecting().profileErrors.push_back(Diagnostic{Severity::Error, at, std::move(message)});
  }

  // A warning is listed only once the code is known to be compiled: a function no entry
  // reaches (say, of an included header) adds nothing to the listing.
  void Warning(SourceLocation at, std::string message) {
    Collecting().warnings.push_back(Diagnostic{Severity::Warning, at, std::move(message)});
  }

  // ---- conversions ---------------------------------------------------------------------------

  void Wrap(ast::Expr*& slot, const Type& to) {
    auto* cast = unit_.Make<ast::CastExpr>(slot->location);
    cast->operand = slot;
    cast->implicit = true;
    cast->type = Keep(to);
    slot = cast;
  }

  // Converts the checked expression in `slot` to `to`, reporting what Cg would.
  bool Coerce(ast::Expr*& slot, const Type& to) {
    const Type& from = *slot->type;
    if (from.isError() || to.isError() || from == to) return true;
    Conversion c = ImplicitConversion(from, to);
    if (c == Conversion::None) {
      diag_.Error(slot->location, "cannot convert from " + Quoted(from) + " to " + Quoted(to));
      return false;
    }
    if (c == Conversion::Truncate) {
      std::string message = "implicit truncation of " + Quoted(from) + " to " + Quoted(to);
      if (initializingConst_) {
        diag_.Error(slot->location, message + " in the initializer of a const");
      } else {
        Warning(slot->location, message);
      }
    }
    Wrap(slot, to);
    return true;
  }

  void CheckCondition(ast::Expr*& slot) {
    Type t = CheckExpr(slot);
    if (t.isError()) return;
    if (!t.isScalarLike()) {
      diag_.Error(slot->location, "condition must be a scalar, not " + Quoted(t));
      return;
    }
    Coerce(slot, Type::Scalar(BaseType::Bool));
  }

  // ---- lvalues -------------------------------------------------------------------------------

  bool RequireLvalue(const ast::Expr* e) {
    if (IsLvalue(e)) return true;
    if (e->type && e->type->isSampler()) {
      diag_.Error(e->location, "a sampler is given only by an initializer or an assignment "
                               "statement");
      return false;
    }
    if (auto* name = ast::As<ast::NameExpr>(e); name && name->decl) {
      diag_.Error(e->location, "cannot assign to const '" + std::string(name->name) + "'");
    } else {
      diag_.Error(e->location, "cannot assign to this expression");
    }
    return false;
  }

  // A variable or a member of one, as `BASE` or `IN.layer.image`.
  static bool IsVariablePath(const ast::Expr* e) {
    while (auto* m = ast::As<ast::MemberExpr>(e)) {
      if (m->field < 0) return false;
      e = m->base;
    }
    return ast::As<ast::NameExpr>(e) != nullptr;
  }

  // Samplers are given by assignment statements alone (CheckSamplerAssignment); the values of a
  // struct holding samplers are assigned as any others.
  bool IsLvalue(const ast::Expr* e) const {
    if (e->type && HoldsSamplers(*e->type)) return false;
    return IsWritable(e);
  }

  bool IsWritable(const ast::Expr* e) const {
    if (auto* name = ast::As<ast::NameExpr>(e)) {
      auto* var = static_cast<const ast::VarDecl*>(name->decl);
      return var && !var->qualifiers.isConst;
    }
    if (auto* m = ast::As<ast::MemberExpr>(e)) {
      for (size_t i = 0; i < m->swizzle.size(); ++i)
        for (size_t j = i + 1; j < m->swizzle.size(); ++j)
          if (m->swizzle[i] == m->swizzle[j]) return false;
      // A matrix swizzle is written element by element; only a single one is an lvalue.
      if (m->base->type->isMatrix() && m->swizzle.size() > 1) return false;
      return IsWritable(m->base);
    }
    if (auto* ix = ast::As<ast::IndexExpr>(e)) return IsWritable(ix->base);
    return false;
  }

  // ---- expressions ---------------------------------------------------------------------------

  Type CheckExpr(ast::Expr*& slot) {
    bool memberBase = memberBase_;
    memberBase_ = false;
    if (expressionDepth_ >= kMaxExpressionDepth) {
      if (!depthReported_)
        diag_.Error(slot->location, "expression nested too deeply");
      depthReported_ = true;
      return Set(slot, Type::ErrorType());
    }
    ++expressionDepth_;
    Type t = CheckExprKind(slot);
    --expressionDepth_;
    if (!memberBase && !t.isError()) NoteRead(slot);
    return t;
  }

  Type CheckExprKind(ast::Expr*& slot) {
    ast::Expr* e = slot;
    switch (e->kind) {
      case ast::ExprKind::Literal: return CheckLiteral(static_cast<ast::LiteralExpr*>(e));
      case ast::ExprKind::Name: return CheckName(static_cast<ast::NameExpr*>(e));
      case ast::ExprKind::Unary: return CheckUnary(static_cast<ast::UnaryExpr*>(e));
      case ast::ExprKind::Binary: return CheckBinary(static_cast<ast::BinaryExpr*>(e));
      case ast::ExprKind::Assign: return CheckAssign(static_cast<ast::AssignExpr*>(e));
      case ast::ExprKind::Conditional:
        return CheckConditional(static_cast<ast::ConditionalExpr*>(e));
      case ast::ExprKind::Cast: return CheckCast(static_cast<ast::CastExpr*>(e));
      case ast::ExprKind::Constructor:
        return CheckConstructor(static_cast<ast::ConstructorExpr*>(e));
      case ast::ExprKind::Call: return CheckCall(static_cast<ast::CallExpr*>(e));
      case ast::ExprKind::Index: return CheckIndex(static_cast<ast::IndexExpr*>(e));
      case ast::ExprKind::Member: return CheckMember(static_cast<ast::MemberExpr*>(e));
      case ast::ExprKind::InitList:
        diag_.Error(e->location, "an initializer list is only allowed in a declaration");
        return Set(e, Type::ErrorType());
      case ast::ExprKind::SamplerState:
        diag_.Error(e->location, "sampler_state is only allowed as a sampler's initializer");
        return Set(e, Type::ErrorType());
    }
    return Set(e, Type::ErrorType());
  }

  Type CheckLiteral(ast::LiteralExpr* lit) {
    switch (lit->literal) {
      case ast::LiteralKind::Int:
        // GLSL's integers have 32 bits.
        if (static_cast<std::uint64_t>(lit->intValue) > 0xFFFFFFFFu) {
          diag_.Error(lit->location, "integer constant '" + std::string(lit->spelling) + "' is too large");
          return Set(lit, Type::ErrorType());
        }
        return Set(lit, Type::Scalar(BaseType::Int));
      case ast::LiteralKind::Float: return Set(lit, Type::Scalar(BaseType::Float));
      case ast::LiteralKind::Half: return Set(lit, Type::Scalar(BaseType::Half));
      case ast::LiteralKind::Fixed: return Set(lit, Type::Scalar(BaseType::Fixed));
      case ast::LiteralKind::Bool: return Set(lit, Type::Scalar(BaseType::Bool));
      case ast::LiteralKind::String: break;
    }
    diag_.Error(lit->location, "strings are not allowed in expressions");
    return Set(lit, Type::ErrorType());
  }

  Type CheckName(ast::NameExpr* name) {
    const ast::VarDecl* var = Lookup(name->name);
    if (!var) {
      diag_.Error(name->location, "undefined variable '" + std::string(name->name) + "'");
      return Set(name, Type::ErrorType());
    }
    name->decl = var;
    if (givingSamplers_) return Set(name, *var->resolvedType);
    NoteReference(var);
    if (var->resolvedType->isSampler() && !HoldsGivenSampler(var, "", name->location))
      return Set(name, Type::ErrorType());
    if (var->resolvedType->isVoid()) {
      diag_.Error(name->location, "'" + std::string(name->name) + "' has no value");
      return Set(name, Type::ErrorType());
    }
    return Set(name, *var->resolvedType);
  }

  Type CheckUnary(ast::UnaryExpr* u) {
    Type t = CheckExpr(u->operand);
    if (t.isError()) return Set(u, t);
    if (!t.isNumeric() || t.isRowArray()) {
      diag_.Error(u->location, "invalid operand to unary operator: " + Quoted(t));
      return Set(u, Type::ErrorType());
    }
    switch (u->op) {
      case ast::UnaryOp::Plus:
      case ast::UnaryOp::Minus:
        if (t.base == BaseType::Bool) {
          t = t.withBase(BaseType::Int);
          Coerce(u->operand, t);
        }
        return Set(u, t);
      case ast::UnaryOp::Not:
        if (t.isMatrix()) {
          diag_.Error(u->location, "'!' cannot take " + Quoted(t));
          return Set(u, Type::ErrorType());
        }
        t = t.withBase(BaseType::Bool);
        Coerce(u->operand, t);
        return Set(u, t);
      case ast::UnaryOp::BitNot:
        if (t.base != BaseType::Int || t.isMatrix()) {
          diag_.Error(u->location, "'~' takes an integer, not " + Quoted(t));
          return Set(u, Type::ErrorType());
        }
        return Set(u, t);
      case ast::UnaryOp::PreIncrement:
      case ast::UnaryOp::PreDecrement:
      case ast::UnaryOp::PostIncrement:
      case ast::UnaryOp::PostDecrement:
        RequireLvalue(u->operand);
        if (t.base == BaseType::Bool) diag_.Error(u->location, "cannot increment a bool");
        return Set(u, t);
    }
    return Set(u, t);
  }

  // The operand type and result type of `a op b`; error type when invalid (reported).
  bool BinaryTypes(ast::BinaryOp op, const Type& a, const Type& b, SourceLocation at,
                   Type& operands, Type& result) {
    bool truncated = false;
    auto invalid = [&] {
      diag_.Error(at, "invalid operands to '" + std::string(BinaryOpText(op)) + "': " +
                          Quoted(a) + " and " + Quoted(b));
      return false;
    };
    if (!CommonType(a, b, operands, truncated)) return invalid();
    if (operands.isRowArray()) {
      diag_.Error(at, "'" + std::string(BinaryOpText(op)) + "' does not take " + Quoted(operands) +
                          "; convert it to a float matrix first");
      return false;
    }
    if (truncated)
      Warning(at, "implicit truncation of operands of '" + std::string(BinaryOpText(op)) +
                      "' to " + Quoted(operands));
    if (IsArithmetic(op)) {
      if (operands.base == BaseType::Bool) operands = operands.withBase(BaseType::Int);
      if (op == ast::BinaryOp::Modulo && operands.isMatrix()) return invalid();
      result = operands;
    } else if (IsComparison(op)) {
      if (operands.isMatrix()) return invalid();
      result = operands.withBase(BaseType::Bool);
    } else if (IsIntegerOp(op)) {
      if (operands.base != BaseType::Int || operands.isMatrix()) return invalid();
      result = operands;
    } else {  // && ||
      if (operands.isMatrix()) return invalid();
      operands = operands.withBase(BaseType::Bool);
      result = operands;
    }
    return true;
  }

  Type CheckBinary(ast::BinaryExpr* b) {
    Type l = CheckExpr(b->left);
    Type r = CheckExpr(b->right);
    if (b->op == ast::BinaryOp::Comma) return Set(b, r);
    if (l.isError() || r.isError()) return Set(b, Type::ErrorType());
    Type operands, result;
    if (!BinaryTypes(b->op, l, r, b->location, operands, result))
      return Set(b, Type::ErrorType());
    // Truncation was reported once for the operator; convert quietly.
    if (!(*b->left->type == operands)) Wrap(b->left, operands);
    if (!(*b->right->type == operands)) Wrap(b->right, operands);
    return Set(b, result);
  }

  Type CheckAssign(ast::AssignExpr* a) {
    Type target = CheckExpr(a->target);
    Type value = CheckExpr(a->value);
    if (target.isError() || value.isError()) return Set(a, target);
    RequireLvalue(a->target);
    if (a->op != ast::AssignOp::Assign) {
      Type operands, result;
      if (!BinaryTypes(CompoundOp(a->op), target, value, a->location, operands, result))
        return Set(a, Type::ErrorType());
      // `i *= 0.5` computes in float and converts back: written as i = int(i * 0.5).
      if (GlslTypeName(result) != GlslTypeName(target)) {
        auto* op = unit_.Make<ast::BinaryExpr>(a->location);
        op->op = CompoundOp(a->op);
        op->left = a->target;
        op->right = a->value;
        if (!(*op->left->type == operands)) Wrap(op->left, operands);
        if (!(*op->right->type == operands)) Wrap(op->right, operands);
        Set(op, result);
        a->op = ast::AssignOp::Assign;
        a->value = op;
      }
    }
    Coerce(a->value, target);
    return Set(a, target);
  }

  Type CheckConditional(ast::ConditionalExpr* c) {
    Type cond = CheckExpr(c->condition);
    Type t = CheckExpr(c->whenTrue);
    Type f = CheckExpr(c->whenFalse);
    if (cond.isError() || t.isError() || f.isError()) return Set(c, Type::ErrorType());
    Type result;
    if (t == f) {
      result = t;
    } else {
      bool truncated = false;
      if (!CommonType(t, f, result, truncated)) {
        diag_.Error(c->location, "the branches of '?:' differ: " + Quoted(t) + " and " + Quoted(f));
        return Set(c, Type::ErrorType());
      }
    }
    if (cond.isScalarLike()) {
      Coerce(c->condition, Type::Scalar(BaseType::Bool));
    } else if (cond.isVector() && result.isNumeric() && !result.isMatrix()) {
      // Component-wise selection: the branches take the condition's size.
      result = Type::Vector(result.base, cond.cols);
      Coerce(c->condition, cond.withBase(BaseType::Bool));
    } else {
      diag_.Error(c->condition->location, "invalid condition of type " + Quoted(cond));
      return Set(c, Type::ErrorType());
    }
    Coerce(c->whenTrue, result);
    Coerce(c->whenFalse, result);
    return Set(c, result);
  }

  Type CheckCast(ast::CastExpr* c) {
    if (c->implicit) return *c->type;
    Type to = Resolve(c->target);
    Type from = CheckExpr(c->operand);
    if (to.isError() || from.isError()) return Set(c, Type::ErrorType());
    if (to.isStruct() && !to.isArray() && from.isScalarLike()) {
      return Set(c, FillStruct(c->operand, to) ? to : Type::ErrorType());
    }
    if (!CastAllowed(from, to)) {
      diag_.Error(c->location, "cannot cast from " + Quoted(from) + " to " + Quoted(to));
      return Set(c, Type::ErrorType());
    }
    return Set(c, to);
  }

  // (S)0: every member of S takes the scalar; the generator writes it once per member, so it
  // must be a value without effects, and S must hold only values.
  bool FillStruct(const ast::Expr* scalar, const Type& target) {
    const ast::Expr* value = scalar;
    if (auto* u = ast::As<ast::UnaryExpr>(value); u && (u->op == ast::UnaryOp::Minus ||
                                                     u->op == ast::UnaryOp::Plus))
      value = u->operand;
    if (!ast::As<ast::LiteralExpr>(value) && !ast::As<ast::NameExpr>(value)) {
      diag_.Error(scalar->location, "only a constant or a variable can become a struct");
      return false;
    }
    if (!HoldsOnlyValues(target)) {
      diag_.Error(scalar->location, "cannot make " + Quoted(target) + " from a scalar");
      return false;
    }
    return true;
  }

  static bool HoldsOnlyValues(const Type& t) {
    if (!t.isStruct()) return t.element().isNumeric();
    for (const StructField& f : t.record->fields)
      if (!HoldsOnlyValues(f.type)) return false;
    return true;
  }

  // S(a, b, ...): one argument per member, converted to it; S(x) with a scalar fills them all.
  Type CheckStructConstructor(ast::ConstructorExpr* ctor, const Type& target) {
    for (ast::Expr*& arg : ctor->arguments)
      if (CheckExpr(arg).isError()) return Set(ctor, Type::ErrorType());
    if (HoldsSamplers(target)) {  // its samplers are bound to registers, not built
      diag_.Error(ctor->location, "cannot construct " + Quoted(target) + ": it holds samplers");
      return Set(ctor, Type::ErrorType());
    }
    const auto& fields = target.record->fields;
    if (ctor->arguments.size() == 1 && ctor->arguments[0]->type->isScalarLike() &&
        fields.size() != 1)
      return Set(ctor, FillStruct(ctor->arguments[0], target) ? target : Type::ErrorType());
    if (ctor->arguments.size() != fields.size()) {
      diag_.Error(ctor->location, "constructor " + Quoted(target) + " takes " +
                                      std::to_string(fields.size()) + " arguments, not " +
                                      std::to_string(ctor->arguments.size()));
      return Set(ctor, Type::ErrorType());
    }
    for (size_t i = 0; i < fields.size(); ++i)
      if (!Coerce(ctor->arguments[i], fields[i].type)) return Set(ctor, Type::ErrorType());
    return Set(ctor, target);
  }

  Type CheckConstructor(ast::ConstructorExpr* ctor) {
    Type target = Resolve(ctor->target);
    if (target.isStruct() && !target.isArray()) return CheckStructConstructor(ctor, target);
    bool argsOk = true;
    int components = 0;
    for (ast::Expr*& arg : ctor->arguments) {
      Type t = CheckExpr(arg);
      if (t.isError()) {
        argsOk = false;
      } else if (!t.isNumeric()) {
        diag_.Error(arg->location, "constructor argument of type " + Quoted(t));
        argsOk = false;
      } else {
        components += t.components();
      }
    }
    if (target.isError() || !argsOk) return Set(ctor, Type::ErrorType());
    if (!target.isNumeric()) {
      diag_.Error(ctor->location, "cannot construct " + Quoted(target));
      return Set(ctor, Type::ErrorType());
    }
    if (ctor->arguments.size() == 1) {
      const Type& only = *ctor->arguments[0]->type;
      if (only.isScalarLike()) return Set(ctor, target);
      if (only.isMatrix() && target.isMatrix() && only.rows >= target.rows &&
          only.cols >= target.cols)
        return Set(ctor, target);
      if (target.isScalarLike() && only.isVector()) {
        Warning(ctor->location, "implicit truncation of " + Quoted(only) + " to " + Quoted(target));
        return Set(ctor, target);
      }
    }
    if (target.isRowArray() && !IsRowsOrComponents(ctor->arguments, target)) {
      diag_.Error(ctor->location, "constructor '" + TypeName(target) +
                                      "' takes its components or its rows");
      return Set(ctor, Type::ErrorType());
    }
    if (components != target.components()) {
      diag_.Error(ctor->location, "constructor '" + TypeName(target) + "' takes " +
                                      std::to_string(target.components()) + " components, not " +
                                      std::to_string(components));
      return Set(ctor, Type::ErrorType());
    }
    return Set(ctor, target);
  }

  // An int or bool matrix is built row by row: from scalars, or from whole rows.
  static bool IsRowsOrComponents(const std::vector<ast::Expr*>& args, const Type& target) {
    int filled = 0;
    for (const ast::Expr* arg : args) {
      const Type& t = *arg->type;
      int n = t.isMatrix() ? 0 : t.components();
      if (n != 1 && !(n == target.cols && filled % target.cols == 0)) return false;
      filled += n;
    }
    return true;
  }

  std::string ArgumentList(const Type* args, int count) {
    std::string s = "(";
    for (int i = 0; i < count; ++i) {
      if (i) s += ", ";
      s += TypeName(args[i]);
    }
    return s + ")";
  }

  // Cost of calling `fn` with the arguments, or a cost of at least kNone when it cannot be.
  int CallCost(const ast::FunctionDecl* fn, const Type* args, int count) {
    const int kNone = ConversionCost(Conversion::None);
    int params = static_cast<int>(fn->parameters.size());
    if (count > params) return kNone;
    for (int i = count; i < params; ++i)
      if (!fn->parameters[i]->initializer) return kNone;
    int cost = 0;
    for (int i = 0; i < count; ++i) {
      const ast::VarDecl* p = fn->parameters[i];
      Conversion c = ImplicitConversion(args[i], *p->resolvedType);
      bool isOut = p->qualifiers.direction == ast::Direction::Out ||
                   p->qualifiers.direction == ast::Direction::InOut;
      if (isOut && c != Conversion::Exact && c != Conversion::Precision) return kNone;
      cost += ConversionCost(c);
    }
    return cost;
  }

  void CheckOutArgument(ast::Expr* arg, const Type& param) {
    if (!RequireLvalue(arg)) return;
    if (GlslTypeName(*arg->type) != GlslTypeName(param) || arg->type->arraySize != param.arraySize)
      diag_.Error(arg->location, "out argument of type " + Quoted(*arg->type) +
                                     " for a parameter of type " + Quoted(param));
  }

  Type CheckCall(ast::CallExpr* call) {
    int count = static_cast<int>(call->arguments.size());
    bool argsOk = true;
    for (ast::Expr*& arg : call->arguments)
      if (CheckExpr(arg).isError()) argsOk = false;
    if (!argsOk) return Set(call, Type::ErrorType());
    if (Lookup(call->callee)) {
      // As in C, the innermost declaration of the name is what is called.
      diag_.Error(call->location, "'" + std::string(call->callee) + "' is a variable here, not a function");
      return Set(call, Type::ErrorType());
    }
    if (count > kMaxArguments) {
      diag_.Error(call->location, "too many arguments in the call of '" + std::string(call->callee) + "'");
      return Set(call, Type::ErrorType());
    }
    Type args[kMaxArguments];
    for (int i = 0; i < count; ++i) args[i] = *call->arguments[i]->type;

    // The program's own functions first; the library where none fits.
    const int kNone = ConversionCost(Conversion::None);
    const ast::FunctionDecl* best = nullptr;
    int bestCost = kNone;
    bool ambiguous = false;
    bool anyNamed = false;
    for (const ast::FunctionDecl* fn : declaredFunctions_) {
      if (fn->name != call->callee) continue;
      anyNamed = true;
      int cost = CallCost(fn, args, count);
      if (cost >= kNone) continue;
      if (cost < bestCost) {
        best = fn;
        bestCost = cost;
        ambiguous = false;
      } else if (cost == bestCost && !SameSignature(best, fn)) {
        ambiguous = true;
      }
    }
    if (best) {
      if (ambiguous) diag_.Error(call->location, "ambiguous call to '" + std::string(call->callee) + "'");
      return BindUserCall(call, best);
    }
    BuiltinMatch match;
    BuiltinLookup found = ResolveBuiltin(call->callee, args, count, match);
    if (found == BuiltinLookup::Match) return BindBuiltinCall(call, match);
    if (found == BuiltinLookup::NotFound && !anyNamed) {
      diag_.Error(call->location, "undefined function '" + std::string(call->callee) + "'" +
                                      GlslNameHint(call->callee));
    } else {
      diag_.Error(call->location, "no overload of '" + std::string(call->callee) + "' takes " +
                                      ArgumentList(args, count));
    }
    return Set(call, Type::ErrorType());
  }

  // Binds the call to `fn`; a prototype is replaced by its definition once all functions are
  // known (BindPrototypeCalls).
  Type BindUserCall(ast::CallExpr* call, const ast::FunctionDecl* fn) {
    call->function = fn;
    if (!fn->body) prototypeCalls_.push_back(call);
    NoteCall(fn);
    for (size_t i = call->arguments.size(); i < fn->parameters.size(); ++i)
      call->arguments.push_back(fn->parameters[i]->initializer);
    for (size_t i = 0; i < call->arguments.size(); ++i) {
      const ast::VarDecl* p = fn->parameters[i];
      if (p->qualifiers.direction == ast::Direction::Out ||
          p->qualifiers.direction == ast::Direction::InOut) {
        CheckOutArgument(call->arguments[i], *p->resolvedType);
      } else {
        Coerce(call->arguments[i], *p->resolvedType);
      }
      if (HoldsSamplers(*p->resolvedType) && !IsVariablePath(call->arguments[i]))
        diag_.Error(call->arguments[i]->location,
                    "samplers are passed by the name of a parameter or one of its members");
      else if (p->resolvedType->isStruct() && HoldsSamplers(*p->resolvedType))
        PathHoldsGivenSamplers(call->arguments[i], *p->resolvedType);
    }
    return Set(call, *fn->resolvedType);
  }

  void BindPrototypeCalls() {
    for (ast::CallExpr* call : prototypeCalls_) {
      const ast::FunctionDecl* def = DefinitionOf(call->function);
      if (!def) {
        diag_.Error(call->location, "function '" + std::string(call->callee) + "' has no body");
        continue;
      }
      call->function = def;
    }
    for (FunctionInfo& f : program_.functions)
      for (const ast::FunctionDecl*& callee : f.calls)
        if (const ast::FunctionDecl* def = DefinitionOf(callee)) callee = def;
    auto bindAll = [&](FunctionInfo& uses) {
      for (const ast::FunctionDecl*& callee : uses.calls)
        if (const ast::FunctionDecl* def = DefinitionOf(callee)) callee = def;
    };
    for (GlobalInit& g : globalInits_) bindAll(g.uses);
    bindAll(alwaysUsed_);
  }

  Type BindBuiltinCall(ast::CallExpr* call, const BuiltinMatch& match) {
    const BuiltinInfo& info = GetBuiltin(match.id);
    if (info.pixelOnly && profile_ == Profile::VS_3_0)
      ProfileError(call->location, "'" + std::string(info.name) + "' is not available in vertex programs");
    call->intrinsic = match.id;
    bool rowArray = match.result.isRowArray();
    for (int i = 0; i < match.paramCount; ++i) rowArray = rowArray || match.params[i].isRowArray();
    if (rowArray) {
      diag_.Error(call->location, "'" + std::string(info.name) + "' does not take int or bool "
                                      "matrices; convert them to float matrices first");
      return Set(call, Type::ErrorType());
    }
    for (int i = 0; i < match.paramCount; ++i) {
      if (match.isOut[i]) {
        CheckOutArgument(call->arguments[i], match.params[i]);
      } else {
        Coerce(call->arguments[i], match.params[i]);
      }
    }
    if (info.offsetArg >= 0) FoldTexelOffset(call->arguments[info.offsetArg], info.name);
    return Set(call, match.result);
  }

  // The components of a constant integer scalar or vector (literals, const variables,
  // constructors, conversions, negation, sums and products of them); false when `e` is not one.
  bool ConstIntComponents(const ast::Expr* e, std::array<std::int64_t, 4>& out, int depth = 0) {
    if (!e || depth > kMaxConstantDepth || e->type->base != BaseType::Int || e->type->isArray())
      return false;
    const int n = e->type->components();
    if (n > 4) return false;
    if (n == 1 && ConstInt(e, out[0])) return true;
    // An operand's components, a scalar splatted.
    auto operand = [&](const ast::Expr* x, std::array<std::int64_t, 4>& v) {
      if (!ConstIntComponents(x, v, depth + 1)) return false;
      if (x->type->components() == 1) v.fill(v[0]);
      return x->type->components() == 1 || x->type->components() >= n;
    };
    if (auto* u = ast::As<ast::UnaryExpr>(e)) {
      if (u->op != ast::UnaryOp::Minus && u->op != ast::UnaryOp::Plus) return false;
      if (!operand(u->operand, out)) return false;
      if (u->op == ast::UnaryOp::Minus)
        for (int k = 0; k < n; ++k) out[k] = -out[k];
      return true;
    }
    if (auto* b = ast::As<ast::BinaryExpr>(e)) {
      std::array<std::int64_t, 4> l{}, r{};
      if (!operand(b->left, l) || !operand(b->right, r)) return false;
      constexpr std::int64_t kLimit = 1 << 24;  // no overflow below; offsets are far smaller
      for (int k = 0; k < n; ++k) {
        if (l[k] > kLimit || l[k] < -kLimit || r[k] > kLimit || r[k] < -kLimit) return false;
        if (b->op == ast::BinaryOp::Add) out[k] = l[k] + r[k];
        else if (b->op == ast::BinaryOp::Subtract) out[k] = l[k] - r[k];
        else if (b->op == ast::BinaryOp::Multiply) out[k] = l[k] * r[k];
        else return false;
      }
      return true;
    }
    if (auto* cast = ast::As<ast::CastExpr>(e)) {
      std::array<std::int64_t, 4> inner{};
      if (!ConstIntComponents(cast->operand, inner, depth + 1)) return false;
      int from = cast->operand->type->components();
      if (from != 1 && from < n) return false;
      for (int k = 0; k < n; ++k) out[k] = inner[from == 1 ? 0 : k];
      return true;
    }
    if (auto* ctor = ast::As<ast::ConstructorExpr>(e)) {
      int count = 0;
      for (const ast::Expr* arg : ctor->arguments) {
        std::array<std::int64_t, 4> part{};
        if (!ConstIntComponents(arg, part, depth + 1)) return false;
        int m = arg->type->components();
        for (int k = 0; k < m; ++k) {
          if (count == n) return false;
          out[count++] = part[k];
        }
      }
      return count == n;
    }
    if (auto* name = ast::As<ast::NameExpr>(e)) {
      const ast::VarDecl* var = Lookup(name->name);
      return var && var->qualifiers.isConst && ConstIntComponents(var->initializer, out, depth + 1);
    }
    return false;
  }

  // GLSL takes only a constant expression as a texel offset, so the offset is folded to one
  // (literals in a constructor), within the range every GL driver supports.
  void FoldTexelOffset(ast::Expr*& slot, std::string_view function) {
    std::array<std::int64_t, 4> value{};
    if (slot->type->isError()) return;
    if (!ConstIntComponents(slot, value)) {
      diag_.Error(slot->location, "the texel offset of '" + std::string(function) +
                                      "' must be a constant integer expression");
      return;
    }
    const int n = slot->type->components();
    for (int k = 0; k < n; ++k)
      if (value[k] < kMinTexelOffset || value[k] > kMaxTexelOffset) {
        diag_.Error(slot->location, "texel offset " + std::to_string(value[k]) + " of '" +
                                        std::string(function) + "' is outside " +
                                        std::to_string(kMinTexelOffset) + ".." +
                                        std::to_string(kMaxTexelOffset));
        return;
      }
    auto literal = [&](std::int64_t v) {
      auto* lit = unit_.Make<ast::LiteralExpr>(slot->location);
      lit->literal = ast::LiteralKind::Int;
      lit->intValue = v;
      lit->type = Keep(Type::Scalar(BaseType::Int));
      return lit;
    };
    if (n == 1) {
      slot = literal(value[0]);
      return;
    }
    auto* ctor = unit_.Make<ast::ConstructorExpr>(slot->location);
    for (int k = 0; k < n; ++k) ctor->arguments.push_back(literal(value[k]));
    ctor->type = slot->type;
    slot = ctor;
  }

  Type CheckIndex(ast::IndexExpr* ix) {
    // c[i] of a two-dimensional c is only the base of c[i][j] (c[i * n + j]): GLSL holds no row.
    const bool indexedFurther = indexedRow_ == ix;
    indexedRow_ = ast::As<ast::IndexExpr>(ix->base);
    Type base = CheckExpr(ix->base);
    Type index = CheckExpr(ix->index);
    if (base.isError() || index.isError()) return Set(ix, Type::ErrorType());
    if (!index.isScalarLike()) {
      diag_.Error(ix->index->location, "index must be a scalar, not " + Quoted(index));
      return Set(ix, Type::ErrorType());
    }
    Coerce(ix->index, Type::Scalar(BaseType::Int));
    Type element;
    int size = 0;
    if (base.isTwoDimensional()) {
      element = base.arrayRow();
      size = base.arraySize / base.rowSize;
    } else if (base.isArray()) {
      element = base.element();
      size = base.arraySize;
    } else if (base.isMatrix()) {
      element = Type::Vector(base.base, base.cols);
      size = base.rows;
    } else if (base.isVector()) {
      element = Type::Scalar(base.base);
      size = base.cols;
    } else {
      diag_.Error(ix->location, "cannot index a value of type " + Quoted(base));
      return Set(ix, Type::ErrorType());
    }
    std::int64_t constant = 0;
    if (ConstInt(ix->index, constant) && (constant < 0 || constant >= size)) {
      diag_.Error(ix->index->location, "index " + std::to_string(constant) +
                                           " out of range for " + Quoted(base));
    }
    if (base.isTwoDimensional() && !indexedFurther) {
      diag_.Error(ix->location, "a row of " + Quoted(base) + " is used only by indexing it further");
      return Set(ix, Type::ErrorType());
    }
    return Set(ix, element);
  }

  Type CheckMember(ast::MemberExpr* m) {
    memberBase_ = true;
    Type base = CheckExpr(m->base);
    if (base.isError()) return Set(m, base);
    if (base.isStruct() && !base.isArray()) {
      for (size_t i = 0; i < base.record->fields.size(); ++i)
        if (base.record->fields[i].name == m->member) {
          m->field = static_cast<int>(i);
          const Type& member = base.record->fields[i].type;
          if (member.isSampler() && !givingSamplers_ && !PathHoldsGivenSamplers(m, member))
            return Set(m, Type::ErrorType());
          return Set(m, member);
        }
      diag_.Error(m->location, "'" + std::string(m->member) + "' is not a member of " + Quoted(base));
      return Set(m, Type::ErrorType());
    }
    if (!base.isNumeric() || !ParseSwizzle(m->member, base, m->swizzle)) {
      diag_.Error(m->location, "invalid swizzle '." + std::string(m->member) + "' on " +
                                   Quoted(base) + GlslSwizzleHint(m->member));
      return Set(m, Type::ErrorType());
    }
    int n = static_cast<int>(m->swizzle.size());
    return Set(m, n == 1 ? Type::Scalar(base.base) : Type::Vector(base.base, n));
  }

  // An array of vectors or matrices initialised from plain values: one value per element, or
  // flat as in C (float2 k[2] = { 0, 1, 2, 3 }) when a value is narrower than an element, the
  // values then grouped into one list per element. With `sizeFromList` the array was declared
  // `[]` and takes the number of elements the list makes. False (nothing checked) when the
  // list is not of that form.
  bool CheckPlainArrayList(ast::InitListExpr* list, const Type& target, int* sizeFromList) {
    const Type element = target.element();
    const int per = element.components();
    if (!element.isNumeric() || per == 1) return false;
    for (const ast::Expr* e : list->elements)
      if (ast::As<ast::InitListExpr>(e) || ast::As<ast::SamplerStateExpr>(e)) return false;
    bool flat = false;
    for (ast::Expr*& e : list->elements) {
      Type t = CheckExpr(e);
      if (t.isError()) return true;
      flat = flat || (t.isNumeric() && !t.isMatrix() && t.components() < per);
    }
    const size_t size = target.arraySize;
    if (!flat) {
      if (sizeFromList) *sizeFromList = static_cast<int>(list->elements.size());
      else if (list->elements.size() != size) {
        diag_.Error(list->location, "initializer of " + Quoted(target) + " needs " +
                                        std::to_string(size) + " elements, not " +
                                        std::to_string(list->elements.size()));
        return true;
      }
      for (ast::Expr*& e : list->elements) Coerce(e, element);
      return true;
    }
    std::vector<ast::Expr*> groups;
    ast::InitListExpr* group = nullptr;
    int filled = 0;
    int components = 0;
    for (ast::Expr*& e : list->elements) {
      const Type& t = *e->type;
      if (!t.isNumeric() || t.isMatrix() || filled + t.components() > per) {
        diag_.Error(e->location, "initializer element of type " + Quoted(t) + " does not fit " +
                                     Quoted(element));
        return true;
      }
      if (!group) {
        group = unit_.Make<ast::InitListExpr>(e->location);
        Set(group, element);
        groups.push_back(group);
      }
      group->elements.push_back(e);
      group->height = static_cast<std::uint16_t>(std::max<int>(group->height, e->height + 1));
      filled += t.components();
      components += t.components();
      if (filled == per) {
        group = nullptr;
        filled = 0;
      }
    }
    if (group || (!sizeFromList && groups.size() != size)) {
      const std::string declared = sizeFromList ? "'" + TypeName(element) + "[]'" : Quoted(target);
      const std::string needs = sizeFromList ? "a multiple of " + std::to_string(per)
                                             : std::to_string(size * per);
      diag_.Error(list->location, "initializer of " + declared + " needs " + needs +
                                      " components, not " + std::to_string(components));
      return true;
    }
    if (sizeFromList) *sizeFromList = static_cast<int>(groups.size());
    list->elements = std::move(groups);
    list->height = static_cast<std::uint16_t>(list->height + 1);
    return true;
  }

  // A two-dimensional array takes a list of its rows, each a list, or one flat list of all its
  // elements; either becomes the flat list of the elements, row after row.
  void CheckTwoDimensionalList(ast::Expr*& slot, const Type& target) {
    auto* list = static_cast<ast::InitListExpr*>(slot);
    const Type row = target.arrayRow();
    const bool rows = std::any_of(list->elements.begin(), list->elements.end(),
                                  [](const ast::Expr* e) { return ast::As<ast::InitListExpr>(e); });
    if (!rows) {
      Type all = target;
      all.rowSize = 0;
      CheckInitializer(slot, all);
      Set(list, target);
      return;
    }
    const size_t count = static_cast<size_t>(target.arraySize / target.rowSize);
    if (list->elements.size() != count) {
      diag_.Error(list->location, "initializer of " + Quoted(target) + " needs " +
                                      std::to_string(count) + " rows, not " +
                                      std::to_string(list->elements.size()));
      return;
    }
    std::vector<ast::Expr*> elements;
    for (ast::Expr*& e : list->elements) {
      auto* rowList = ast::As<ast::InitListExpr>(e);
      if (!rowList) {
        diag_.Error(e->location, "a row of " + Quoted(target) + " is given as a list");
        return;
      }
      const std::size_t errors = diag_.ErrorCount();
      CheckInitializer(e, row);
      if (diag_.ErrorCount() != errors) return;
      elements.insert(elements.end(), rowList->elements.begin(), rowList->elements.end());
    }
    list->elements = std::move(elements);
    Set(list, target);
  }

  // Checks an initialiser against the declared type; lists take the type's structure.
  // `sizeFromList` (for an array declared `[]`) receives the number of elements the list makes.
  void CheckInitializer(ast::Expr*& slot, const Type& target, int* sizeFromList = nullptr) {
    if (target.isError()) return;
    if (auto* state = ast::As<ast::SamplerStateExpr>(slot)) {
      if (!target.isSampler())
        diag_.Error(state->location, "sampler_state initializes a " + Quoted(target));
      Set(state, target);
      return;
    }
    auto* list = ast::As<ast::InitListExpr>(slot);
    if (!list) {
      CheckExpr(slot);
      Coerce(slot, target);
      return;
    }
    Set(list, target);
    auto countError = [&](size_t expected) {
      diag_.Error(list->location, "initializer of " + Quoted(target) + " needs " +
                                      std::to_string(expected) + " elements, not " +
                                      std::to_string(list->elements.size()));
    };
    if (target.isTwoDimensional()) return CheckTwoDimensionalList(slot, target);
    if (target.isArray()) {
      if (CheckPlainArrayList(list, target, sizeFromList)) return;
      if (sizeFromList) *sizeFromList = static_cast<int>(list->elements.size());
      if (list->elements.size() != static_cast<size_t>(target.arraySize))
        return countError(target.arraySize);
      for (ast::Expr*& e : list->elements) CheckInitializer(e, target.element());
      return;
    }
    if (target.isStruct()) {
      const auto& fields = target.record->fields;
      if (list->elements.size() != fields.size()) return countError(fields.size());
      for (size_t i = 0; i < fields.size(); ++i) CheckInitializer(list->elements[i], fields[i].type);
      return;
    }
    if (!target.isNumeric()) {
      diag_.Error(list->location, "an initializer list cannot initialize " + Quoted(target));
      return;
    }
    int components = 0;
    for (ast::Expr*& e : list->elements) {
      if (ast::As<ast::InitListExpr>(e) && target.isMatrix()) {
        CheckInitializer(e, Type::Vector(target.base, target.cols));
        components += target.cols;
        continue;
      }
      Type t = CheckExpr(e);
      if (t.isError()) return;
      if (!t.isNumeric() || t.isMatrix()) {
        diag_.Error(e->location, "initializer element of type " + Quoted(t));
        return;
      }
      components += t.components();
    }
    if (components != target.components()) {
      diag_.Error(list->location, "initializer of " + Quoted(target) + " needs " +
                                      std::to_string(target.components()) + " components, not " +
                                      std::to_string(components));
    } else if (target.isRowArray() && !IsRowsOrComponents(list->elements, target)) {
      diag_.Error(list->location, "initializer of " + Quoted(target) +
                                      " takes its components or its rows");
    }
  }

  // ---- statements ----------------------------------------------------------------------------

  void CheckBlock(ast::BlockStmt* block) {
    PushScope();
    for (ast::Stmt* s : block->statements) {
      if (diag_.Full()) break;
      CheckStmt(s);
    }
    PopScope();
  }

  // A branch or a loop body: run under a condition.
  void CheckScoped(ast::Stmt* s) {
    if (!s) return;
    PushScope();
    ++conditionDepth_;
    CheckStmt(s);
    --conditionDepth_;
    PopScope();
  }

  // ---- samplers given by assignment ----------------------------------------------------------
  //
  // GLSL 3.30 holds samplers in no variable. A sampler (or a struct's sampler member) that Cg
  // code gives a sampler, by an initialiser or an assignment statement, stands for the sampler
  // it was given; the generator names that one instead. So which one it holds must be known
  // here: given under no condition the variable was not declared under, and only once (or the
  // same one again). A global sampler is given one in the entry function, and then stands for it
  // throughout the program.

  // The variable a path (`l`, `IN.layer.image`) starts from, and the member path after it.
  static const ast::VarDecl* PathRoot(const ast::Expr* e, std::string& member) {
    member.clear();
    while (auto* m = ast::As<ast::MemberExpr>(e)) {
      member = member.empty() ? std::string(m->member) : std::string(m->member) + "." + member;
      e = m->base;
    }
    auto* name = ast::As<ast::NameExpr>(e);
    return name ? static_cast<const ast::VarDecl*>(name->decl) : nullptr;
  }

  static std::string JoinPath(const std::string& a, const std::string& b) {
    return a.empty() ? b : b.empty() ? a : a + "." + b;
  }

  static std::string SamplerName(const ast::VarDecl* var, const std::string& member) {
    return "'" + JoinPath(std::string(var->name), member) + "'";
  }

  static const ast::VarDecl::SamplerGift* GiftOf(const ast::VarDecl* var,
                                                 std::string_view member) {
    for (const ast::VarDecl::SamplerGift& g : var->samplerGifts)
      if (g.member == member) return &g;
    return nullptr;
  }

  // A local's sampler must have been given one before it is read; parameters and globals hold
  // their own from the start. (One refused gift is the only error about its variable.)
  bool HoldsGivenSampler(const ast::VarDecl* var, const std::string& member, SourceLocation at) {
    if (var->scope != ast::VarScope::Local || GiftOf(var, member) || Refused(var)) return true;
    diag_.Error(at, "sampler " + SamplerName(var, member) + " holds no sampler yet");
    return false;
  }

  // Every sampler the path `e` of type `t` names (itself, or those of its struct) holds one.
  bool PathHoldsGivenSamplers(const ast::Expr* e, const Type& t) {
    const ast::Expr* base = e;
    while (auto* m = ast::As<ast::MemberExpr>(base)) base = m->base;
    auto* name = ast::As<ast::NameExpr>(base);
    auto* var = name ? static_cast<const ast::VarDecl*>(name->decl) : nullptr;
    if (!var || var->scope != ast::VarScope::Local) return true;  // holds its own
    std::string member;
    const ast::VarDecl* root = PathRoot(e, member);
    for (const SamplerLeaf& leaf : SamplerLeaves(t))
      if (!HoldsGivenSampler(root, JoinPath(member, leaf.path), e->location)) return false;
    return true;
  }

  // The type a path names by the declarations alone, before it is checked; null when `e` is no
  // path of known members.
  const Type* DeclaredPathType(const ast::Expr* e) const {
    if (auto* name = ast::As<ast::NameExpr>(e)) {
      const ast::VarDecl* var = Lookup(name->name);
      return var ? var->resolvedType : nullptr;
    }
    auto* m = ast::As<ast::MemberExpr>(e);
    const Type* base = m ? DeclaredPathType(m->base) : nullptr;
    if (!base || !base->isStruct() || base->isArray() || !base->record) return nullptr;
    const StructField* field = base->record->find(m->member);
    return field ? &field->type : nullptr;
  }

  bool Refused(const ast::VarDecl* var) const {
    return std::find(refusedGifts_.begin(), refusedGifts_.end(), var) != refusedGifts_.end();
  }

  // Gives the samplers of `root`'s `member` (of type `target`) those of the path `value`.
  void GiveSamplers(const ast::VarDecl* root, const std::string& member, const Type& target,
                    ast::Expr*& value, SourceLocation at) {
    if (ast::As<ast::InitListExpr>(value)) {
      refusedGifts_.push_back(root);
      diag_.Error(value->location, SamplerName(root, member) + " holds samplers: it is given a " +
                                       Quoted(target) + " variable, not a list");
      return;
    }
    Type t = CheckExpr(value);
    if (t.isError()) return;
    std::string sourceMember;
    const ast::VarDecl* source = IsVariablePath(value) ? PathRoot(value, sourceMember) : nullptr;
    if (!source || !(t == target)) {
      refusedGifts_.push_back(root);
      diag_.Error(at, std::string(target.isSampler() ? "sampler " : "") +
                          SamplerName(root, member) + " must be given a " + Quoted(target) +
                          " variable");
      return;
    }
    if (t.isStruct() && !PathHoldsGivenSamplers(value, t)) return;
    if (root->scope == ast::VarScope::Global) {
      // Only the entry's gifts hold; another function's is an error once that one is compiled
      // (a file with two entries gives its globals samplers in one of them).
      if (current_ < 0 || program_.functions[current_].decl->name != entryName_) {
        ProfileError(at, "global sampler " + SamplerName(root, member) +
                             " can be given a sampler only in the entry function");
        return;
      }
      if (root->samplerGifts.empty() && ReadSoFar(root)) {
        diag_.Error(at, "global sampler " + SamplerName(root, member) +
                            " is read before the entry gives it a sampler");
        return;
      }
      globalGifts_.push_back(GlobalGift{root, at, current_});
    }
    const bool conditional = conditionDepth_ > DeclaredDepth(root);
    auto* var = const_cast<ast::VarDecl*>(root);
    for (const SamplerLeaf& leaf : SamplerLeaves(target)) {
      std::string given = JoinPath(member, leaf.path);
      std::string heldMember = JoinPath(sourceMember, leaf.path);
      const ast::VarDecl* held = HeldSampler(source, heldMember);
      if (held == root && heldMember == given) continue;  // given what it holds already
      const ast::VarDecl::SamplerGift* before = GiftOf(root, given);
      if (before && before->source == held && before->sourceMember == heldMember) continue;
      if (Refused(root)) return;
      if (conditional || before) {
        refusedGifts_.push_back(root);
        if (conditional) {
          diag_.Error(at, "which sampler " + SamplerName(root, given) + " holds cannot be known "
                          "at compile time: it is given one under a condition");
        } else {
          diag_.Error(at, "sampler " + SamplerName(root, given) + " already holds " +
                              SamplerName(before->source, before->sourceMember));
        }
        return;
      }
      var->samplerGifts.push_back(ast::VarDecl::SamplerGift{given, held, heldMember});
    }
  }

  // The depth of conditions a local holding samplers was declared under (0 for the others).
  int DeclaredDepth(const ast::VarDecl* var) const {
    for (const auto& [local, depth] : samplerLocals_)
      if (local == var) return depth;
    return 0;
  }

  // `path = value;` where the path holds samplers; false for any other statement.
  bool CheckSamplerAssignment(ast::Expr* e) {
    auto* assign = ast::As<ast::AssignExpr>(e);
    if (!assign || assign->op != ast::AssignOp::Assign) return false;
    const Type* declared = DeclaredPathType(assign->target);
    if (!declared || !HoldsSamplers(*declared)) return false;
    givingSamplers_ = true;
    Type target = CheckExpr(assign->target);
    givingSamplers_ = false;
    Set(assign, target);
    std::string member;
    const ast::VarDecl* root = PathRoot(assign->target, member);
    if (target.isError() || !root) return true;
    if (root->qualifiers.isConst) {
      diag_.Error(assign->location, "cannot assign to const '" + std::string(root->name) + "'");
      return true;
    }
    GiveSamplers(root, member, target, assign->value, assign->location);
    return true;
  }

  const FunctionInfo* InfoOf(const ast::FunctionDecl* fn) const {
    for (const FunctionInfo& f : program_.functions)
      if (f.decl == fn) return &f;
    return nullptr;
  }

  // Whether the function being checked has read `var` so far, itself or in what it called.
  bool ReadSoFar(const ast::VarDecl* var) {
    std::vector<const FunctionInfo*> pending = {&program_.functions[current_]};
    std::vector<const ast::FunctionDecl*> seen;
    while (!pending.empty()) {
      const FunctionInfo* f = pending.back();
      pending.pop_back();
      if (std::find(f->referenced.begin(), f->referenced.end(), var) != f->referenced.end())
        return true;
      for (const ast::FunctionDecl* callee : f->calls) {
        const ast::FunctionDecl* def = DefinitionOf(callee);
        if (!def || std::find(seen.begin(), seen.end(), def) != seen.end()) continue;
        seen.push_back(def);
        if (const FunctionInfo* info = InfoOf(def)) pending.push_back(info);
      }
    }
    return false;
  }

  // Of functions named as the entry, the entry alone gives globals samplers (known once all
  // are checked).
  void CheckGlobalSamplerGifts() {
    for (const GlobalGift& g : globalGifts_)
      if (program_.functions[g.function].decl != program_.entry)
        diag_.Error(g.at, "global sampler '" + std::string(g.var->name) +
                              "' can be given a sampler only in the entry function");
  }

  // A global sampler given one throughout the program is not read itself.
  void DropGivenGlobalSamplers() {
    std::erase_if(program_.referenced, [](const ast::VarDecl* v) {
      return v->scope == ast::VarScope::Global && v->resolvedType->isSampler() &&
             GiftOf(v, "") != nullptr;
    });
  }

  void CheckLocal(ast::VarDecl* var) {
    Type t = ResolveDeclared(var->type, var->arraySizes, var->initializer, var->location);
    var->resolvedType = Keep(t);
    if (HoldsSamplers(t)) {
      if (t.isArray()) {
        diag_.Error(var->location, "arrays of samplers are not supported");
      } else {
        samplerLocals_.emplace_back(var, conditionDepth_);
        if (var->initializer) GiveSamplers(var, "", t, var->initializer, var->location);
      }
      AddSymbol(var);
      return;
    }
    if (t.isVoid()) diag_.Error(var->location, "variable '" + std::string(var->name) + "' has no value type");
    CheckVariableInitializer(var, t);
    AddSymbol(var);
  }

  // A const must be initialised, from a value it holds whole.
  void CheckVariableInitializer(ast::VarDecl* var, const Type& t) {
    bool isConst = var->qualifiers.isConst;
    if (!var->initializer) {
      if (isConst)
        diag_.Error(var->location, "const '" + std::string(var->name) + "' has no initializer");
      return;
    }
    initializingConst_ = isConst;
    const bool unsized = var->arraySizes.size() == 1 && !var->arraySizes[0];
    int size = 0;
    CheckInitializer(var->initializer, t, unsized ? &size : nullptr);
    initializingConst_ = false;
    // `[]` took the list's length as a first guess; a flat list makes fewer elements.
    if (unsized && size > 0 && size != t.arraySize) {
      Type sized = t;
      sized.arraySize = size;
      var->resolvedType = Keep(sized);
      Set(var->initializer, sized);
    }
  }

  void CheckStmt(ast::Stmt* s) {
    switch (s->kind) {
      case ast::StmtKind::Block: CheckBlock(static_cast<ast::BlockStmt*>(s)); break;
      case ast::StmtKind::Decl:
        for (ast::Decl* d : static_cast<ast::DeclStmt*>(s)->declarations) {
          switch (d->kind) {
            case ast::DeclKind::Var: CheckLocal(static_cast<ast::VarDecl*>(d)); break;
            case ast::DeclKind::Struct: DeclareStruct(static_cast<ast::StructDecl*>(d)); break;
            case ast::DeclKind::Typedef: DeclareTypedef(static_cast<ast::TypedefDecl*>(d)); break;
            case ast::DeclKind::Function:
              diag_.Error(d->location, "functions cannot be declared inside functions");
              break;
          }
        }
        break;
      case ast::StmtKind::Expr: {
        auto* es = static_cast<ast::ExprStmt*>(s);
        if (es->expression && !CheckSamplerAssignment(es->expression)) CheckExpr(es->expression);
        break;
      }
      case ast::StmtKind::If: {
        auto* is = static_cast<ast::IfStmt*>(s);
        CheckCondition(is->condition);
        CheckScoped(is->thenBranch);
        CheckScoped(is->elseBranch);
        break;
      }
      case ast::StmtKind::For: {
        auto* fs = static_cast<ast::ForStmt*>(s);
        PushScope();
        if (fs->init) CheckStmt(fs->init);
        if (fs->condition) CheckCondition(fs->condition);
        if (fs->step) CheckExpr(fs->step);
        ++loopDepth_;
        CheckScoped(fs->body);
        --loopDepth_;
        PopScope();
        break;
      }
      case ast::StmtKind::While: {
        auto* ws = static_cast<ast::WhileStmt*>(s);
        CheckCondition(ws->condition);
        ++loopDepth_;
        CheckScoped(ws->body);
        --loopDepth_;
        break;
      }
      case ast::StmtKind::DoWhile: {
        auto* ds = static_cast<ast::DoWhileStmt*>(s);
        ++loopDepth_;
        CheckScoped(ds->body);
        --loopDepth_;
        CheckCondition(ds->condition);
        break;
      }
      case ast::StmtKind::Break:
      case ast::StmtKind::Continue:
        if (loopDepth_ == 0)
          diag_.Error(s->location, s->kind == ast::StmtKind::Break ? "'break' outside of a loop"
                                                                   : "'continue' outside of a loop");
        break;
      case ast::StmtKind::Return: {
        auto* rs = static_cast<ast::ReturnStmt*>(s);
        sawReturn_ = true;
        if (rs->value) {
          Type t = CheckExpr(rs->value);
          if (returnType_.isVoid() && !t.isError()) {
            diag_.Error(rs->location, "a void function cannot return a value");
          } else {
            Coerce(rs->value, returnType_);
          }
        } else if (!returnType_.isVoid() && !returnType_.isError()) {
          diag_.Error(rs->location, "return without a value in a function returning " + Quoted(returnType_));
        }
        break;
      }
      case ast::StmtKind::Discard:
        if (profile_ == Profile::VS_3_0)
          ProfileError(s->location, "'discard' is not allowed in vertex programs");
        break;
    }
  }

  // ---- reachability --------------------------------------------------------------------------

  // Post-order walk: callees land before their callers; a call back into an open function
  // is recursion, which the profiles cannot run.
  void Visit(const ast::FunctionDecl* fn, Reachability& walk) {
    walk.Walk(
        fn,
        [&](const FunctionInfo& info) {
          program_.reachable.push_back(info.decl);
          Use(info);
        },
        [&](const ast::FunctionDecl* callee) {
          diag_.Error(callee->location, "recursive call of '" + std::string(callee->name) + "'");
        });
  }

  // Takes in what compiled code uses; profile restrictions hold from here on.
  void Use(const FunctionInfo& uses) {
    for (const ast::VarDecl* v : uses.referenced)
      if (referenced_.insert(v).second) program_.referenced.push_back(v);
    for (const FieldRead& f : uses.fieldsRead) AddOnce(program_.fieldsRead, f);
    for (const Diagnostic& d : uses.profileErrors) diag_.Error(d.location, d.message);
    for (const Diagnostic& d : uses.warnings) diag_.Warning(d.location, d.message);
  }

  // The entry and what it calls, and the initialisers of the globals they name (and of the
  // globals those name), are compiled; the rest of the file is only checked.
  void CollectReachable() {
    Reachability walk(program_.functions);
    Use(alwaysUsed_);
    for (const ast::FunctionDecl* fn : alwaysUsed_.calls) Visit(fn, walk);
    Visit(program_.entry, walk);
    // Each global named so far, and each one named by what that brings in, once.
    std::unordered_map<const ast::VarDecl*, const GlobalInit*> initOf;
    for (const GlobalInit& g : globalInits_) initOf.emplace(g.var, &g);
    for (std::size_t next = 0; next < program_.referenced.size(); ++next) {
      auto it = initOf.find(program_.referenced[next]);
      if (it == initOf.end()) continue;
      const GlobalInit& g = *it->second;
      for (const ast::FunctionDecl* fn : g.uses.calls) {
        if (fn == program_.entry)
          diag_.Error(g.var->location, "the entry function cannot be called");
        Visit(fn, walk);
      }
      Use(g.uses);
    }
    DropGivenGlobalSamplers();
  }

  ast::TranslationUnit& unit_;
  Profile profile_;
  Diagnostics& diag_;
  CheckedProgram& program_;
  struct Visible {
    const ast::VarDecl* decl = nullptr;
    int depth = 0;
  };
  struct Shadowed {
    std::string_view name;
    Visible previous;
  };
  // The scope tables live in place as long as a shader's names fit (beyond that, on the heap),
  // so that checking an ordinary program allocates nothing for them.
  std::byte scopeMemory_[8192];
  std::pmr::monotonic_buffer_resource scopeArena_{scopeMemory_, sizeof scopeMemory_};
  std::pmr::unordered_map<std::string_view, Visible> visible_{&scopeArena_};
  std::pmr::vector<Shadowed> shadowed_{&scopeArena_};
  std::pmr::vector<size_t> scopes_{&scopeArena_};
  std::vector<const ast::FunctionDecl*> declaredFunctions_;
  std::unordered_set<std::string_view> functionNames_;  // of declaredFunctions_
  struct GlobalInit {
    const ast::VarDecl* var = nullptr;
    FunctionInfo uses;  // of its initialiser
  };
  std::vector<GlobalInit> globalInits_;
  std::unordered_set<const ast::VarDecl*> referenced_;  // of program_.referenced
  FunctionInfo alwaysUsed_;
  int currentGlobal_ = -1;
  bool memberBase_ = false;         // the expression being checked is the base of a member access
  std::vector<std::string_view> readPath_;  // NoteRead's member path
  const ast::IndexExpr* indexedRow_ = nullptr;  // c[i] of the c[i][j] being checked
  bool initializingConst_ = false;  // truncation is an error, not a warning
  bool sawReturn_ = false;          // the function being checked has a return statement
  std::vector<ast::CallExpr*> prototypeCalls_;
  int current_ = -1;
  std::string_view entryName_;
  bool givingSamplers_ = false;  // checking the target of a sampler assignment: no read
  int conditionDepth_ = 0;       // branches and loop bodies around the statement being checked
  std::vector<std::pair<const ast::VarDecl*, int>> samplerLocals_;  // with their DeclaredDepth
  struct GlobalGift {
    const ast::VarDecl* var = nullptr;
    SourceLocation at;
    int function = -1;  // index into program_.functions
  };
  std::vector<GlobalGift> globalGifts_;
  std::vector<const ast::VarDecl*> refusedGifts_;  // reported once each
  int loopDepth_ = 0;
  int expressionDepth_ = 0;
  bool depthReported_ = false;
  Type returnType_;
};

}  // namespace

bool CheckedProgram::IsReferenced(const ast::VarDecl* decl) const {
  return std::find(referenced.begin(), referenced.end(), decl) != referenced.end();
}

bool CheckedProgram::IsFieldRead(const ast::VarDecl* root,
                                 std::span<const std::string_view> members) const {
  for (const FieldRead& f : fieldsRead) {
    if (f.root != root) continue;
    const std::size_t common = std::min(f.members.size(), members.size());
    if (std::equal(members.begin(), members.begin() + common, f.members.begin())) return true;
  }
  return false;
}

const ast::VarDecl* HeldSampler(const ast::VarDecl* var, std::string& member) {
  // Each gift names a sampler that held no gift itself when it was made, and none is made to a
  // sampler that holds one already, so the chain ends.
  for (;;) {
    auto gift = std::find_if(var->samplerGifts.begin(), var->samplerGifts.end(),
                             [&](const ast::VarDecl::SamplerGift& g) { return g.member == member; });
    if (gift == var->samplerGifts.end()) return var;
    var = gift->source;
    member = gift->sourceMember;
  }
}

bool IsUniformGlobal(const ast::VarDecl& decl) {
  if (decl.type.base == ast::BaseType::Texture || decl.type.base == ast::BaseType::String)
    return false;
  if (decl.qualifiers.isUniform) return true;
  return !decl.qualifiers.isStatic && !decl.qualifiers.isConst;
}

bool Check(ast::TranslationUnit& unit, Profile profile, std::string_view entry,
           Diagnostics& diagnostics, CheckedProgram& program) {
  std::size_t errorsBefore = diagnostics.ErrorCount();
  Checker checker(unit, profile, diagnostics, program);
  checker.Run(entry);
  return diagnostics.ErrorCount() == errorsBefore;
}

}  // namespace quenvail::cgc
