// Expression typing: names, operators, conversions, constructors, indexing, members.
//
// Where the conversion rules come from: the Cg Toolkit's language reference (Cg_language, on
// type conversions) lets a scalar spread to any vector or matrix, and a value convert
// implicitly to a smaller one of its kind, keeping the leading components (truncation:
// float4 to float3, a vector to a scalar, float4x4 to float3x3); ImplicitConversion (types.cpp)
// is that table. Truncation is a warning, and an error only in a const's initialiser (this
// compiler's rule; tests/cg/compile_test.cpp, TruncationIsAnErrorOnlyForConst). An operator between
// two sizes of vector, or two matrices one inside the other, works at the smaller (CommonType),
// with one warning for the operator; its base is the higher of the two (ArithmeticBase: bool and
// int meet float as float).
#include "checker.h"

#include <algorithm>

#include "glsl_habits.h"
#include "int_division.h"

namespace quenvail::cgc {

namespace {

// Counts steps through operands and through const initialisers alike, in ConstInt and
// ConstIntComponents. Past it the answer is "not a constant" rather than a diagnostic. It also
// ends the walk if a const's initialiser leads back to itself.
constexpr int kMaxConstantDepth = 16;
// Operator chains (a + b + ... , a.x.x...) nest without limit in the tree; checking and
// generating recurse through them, so their depth is bounded here.
constexpr int kMaxExpressionDepth = 1000;

// Spelling of an operator for diagnostics. The switch has no default, so a compiler can warn when
// a new operator is left out; the "?" after it is the fallback.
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

// Maps a compound assignment to the operator it applies, so that `a += b` is typed by the same
// BinaryTypes as `a + b`. Plain Assign has no such operator and yields Comma; CheckAssign tests
// for Assign first and so doesn't use that answer.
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

// This group and the two below don't overlap, and BinaryTypes picks its rule by asking them in
// turn. An operator in none of them is typed there as && or ||, so a new operator must be put in a
// group.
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
  // Starting from the element type drops any array part, and the record is cleared because the
  // result is numeric.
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
  // Scalars are tried before vectors because a one-component vector counts as both. Two
  // scalar-likes stay a vector of 1 if either one was, so float1 + float gives float1; against a
  // larger shape the scalar-like operand takes that shape.
  if (a.isScalarLike() && b.isScalarLike()) {
    out = a.isVector() || b.isVector() ? Type::Vector(base, 1) : Type::Scalar(base);
  } else if (a.isScalarLike()) {
    out = Reshaped(b, base);
  } else if (b.isScalarLike()) {
    out = Reshaped(a, base);
  } else if (a.isVector() && b.isVector()) {
    // float4 with float3 works as float3 and sets truncated. The caller gives the warning, since
    // it knows the operator's name and location.
    truncated = a.cols != b.cols;
    out = Type::Vector(base, std::min(a.cols, b.cols));
  } else if (a.isMatrix() && b.isMatrix()) {
    // One matrix must contain the other in both directions. 4x4 with 3x3 gives 3x3 and truncated;
    // 3x4 with 4x3 contains neither way and has no common type. With equal sizes both flags are
    // true and nothing is truncated.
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
  // Components are written to out as they are parsed, so on a false return it may hold part of a
  // swizzle. The caller must use it only after true.
  out.clear();
  if (base.isMatrix()) {
    size_t i = 0;
    while (i < s.size()) {
      // Refuses a fifth element before it is parsed, as a result has at most four components.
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
      // Packed as row * 4 + column whatever the matrix's width, so a reader unpacks with / 4 and %
      // 4. `_m12` gives 1 * 4 + 2 = 6, and `_23` names the same element counted from 1 and gives 6
      // too.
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
      // Bounding k by the component count refuses `.z` on a float2, and leaves a scalar just `x`
      // or `r`, repeated if wanted (`f.xxx`).
      if (k == std::string_view::npos || static_cast<int>(k) >= base.components()) break;
      out.push_back(static_cast<std::uint8_t>(k));
    }
    // The sizes match only if each letter was found in this one set. `xg` stops at g in the first
    // set and at x in the second, so a mixture is refused.
    if (out.size() == s.size()) return true;
  }
  return false;
}

}  // namespace

// Folds an integer expression straight from the tree: literals, const variables, unary plus and
// minus, and five binary operators. It reads no types, so it also works on expressions that
// haven't been checked. v has meaning only when the result is true; it may be overwritten before a
// false return.
bool Checker::ConstInt(const ast::Expr* e, std::int64_t& v, int depth) {
  if (!e || depth > kMaxConstantDepth) return false;
  if (auto* lit = ast::As<ast::LiteralExpr>(e)) {
    if (lit->literal != ast::LiteralKind::Int) return false;
    v = lit->intValue;
    return true;
  }
  if (auto* name = ast::As<ast::NameExpr>(e)) {
    // Looks the name up afresh instead of using name->decl, which isn't set until CheckName has
    // run. A const without an initialiser passes null to the recursive call, which answers false.
    const ast::VarDecl* var = scopes_.Lookup(name->name);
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
    // The limit is put on the operands, so a product is at most 2^48 and can't overflow 64 bits. A
    // larger result can still be returned, but not used by a further operator: 4096 * 4096 is
    // exactly 2^24 and may go on, 4096 * 4097 may not.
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

// Puts an implicit cast in the tree in place of the expression and makes no check and no report.
// The slot is a reference to the parent's pointer, so a caller holding the old node must read the
// slot again to see the cast.
void Checker::Wrap(ast::Expr*& slot, const Type& to) {
  auto* cast = unit_.Make<ast::CastExpr>(slot->location);
  cast->operand = slot;
  cast->implicit = true;
  cast->type = Keep(to);
  slot = cast;
}

// Makes the slot's expression have type `to`, adding a cast if one is needed. The expression must
// have been checked already, since its type is read at once. False means that no conversion exists
// and that this has been reported.
bool Checker::Coerce(ast::Expr*& slot, const Type& to) {
  const Type& from = *slot->type;
  // An error type on either side counts as success, because its cause was reported where it arose
  // and a second message would only repeat it.
  if (from.isError() || to.isError() || from == to) return true;
  Conversion c = ImplicitConversion(from, to);
  if (c == Conversion::None) {
    diag_.Error(slot->location, "cannot convert from " + Quoted(from) + " to " + Quoted(to));
    return false;
  }
  if (c == Conversion::Truncate) {
    std::string message = "implicit truncation of " + Quoted(from) + " to " + Quoted(to);
    // Even when truncation is an error the cast is still added and the result is true, so the
    // parent gets the type it expects and checking goes on.
    if (walk_.initializingConst) {
      diag_.Error(slot->location, message + " in the initializer of a const");
    } else {
      uses_.Warning(slot->location, message);
    }
  }
  Wrap(slot, to);
  return true;
}

void Checker::CheckCondition(ast::Expr*& slot) {
  Type t = CheckExpr(slot);
  if (t.isError()) return;
  // The test comes before Coerce so that a vector gets a message about conditions; Coerce alone
  // would truncate a float3 to its first component with just a warning.
  if (!t.isScalarLike()) {
    diag_.Error(slot->location, "condition must be a scalar, not " + Quoted(t));
    return;
  }
  Coerce(slot, Type::Scalar(BaseType::Bool));
}

// Picks the message for a target that can't be written. The order matters: samplers first, then a
// plain name, which at this point can only have failed for being const. A part of a const, such as
// `c.x`, isn't a name and gets the general message.
bool Checker::RequireLvalue(const ast::Expr* e) {
  if (IsLvalue(e)) return true;
  if (e->type && e->type->isSampler()) {
    diag_.Error(e->location,
                "a sampler is given only by an initializer or an assignment "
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

// Adds the sampler rule to IsWritable: a value that is or contains a sampler isn't an lvalue, even
// where its variable isn't const. A plain member of such a struct can still be one, since the test
// looks at the type of e itself and not of its bases.
bool Checker::IsLvalue(const ast::Expr* e) const {
  if (e->type && HoldsSamplers(*e->type)) return false;
  return IsWritable(e);
}

// Walks down members and indexes to the variable at the root, whose const decides for the whole
// path. Anything with another root, such as a call or a sum, can't be written. The expression must
// be checked first, because name->decl, the swizzle and the base's type are filled in by checking.
bool Checker::IsWritable(const ast::Expr* e) const {
  if (auto* name = ast::As<ast::NameExpr>(e)) {
    auto* var = static_cast<const ast::VarDecl*>(name->decl);
    return var && !var->qualifiers.isConst;
  }
  if (auto* m = ast::As<ast::MemberExpr>(e)) {
    // A repeated component would be given two values at once, so `v.xx = ...` is refused while
    // `v.yx = ...` is fine. A struct member has an empty swizzle, and the loops do nothing.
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

// Entry point for typing an expression: it bounds the depth, passes the node to the method for its
// kind and notes the read. Children are checked through here too, so the count covers the whole
// nesting. The slot is a reference because the tree may be rewritten during checking.
Type Checker::CheckExpr(ast::Expr*& slot, Operand operand) {
  if (walk_.expressionDepth >= kMaxExpressionDepth) {
    // Sibling branches can each reach the limit, so the flag keeps the message to one. The error
    // type then stops the parents from adding their own.
    if (!depthReported_) diag_.Error(slot->location, "expression nested too deeply");
    depthReported_ = true;
    return Set(slot, Type::ErrorType());
  }
  Type t;
  {
    // The guard is made before the depth is raised, and the block ends it before NoteRead runs.
    // Nothing here lowers the depth by hand.
    const WalkGuard guard(walk_);
    ++walk_.expressionDepth;
    t = CheckExprKind(slot, operand);
  }
  // The base of a member access isn't noted here: in `s.a.x` the read is noted for the full path,
  // not again for `s.a` and `s`. An index base is noted as usual.
  if (operand != Operand::MemberBase && !t.isError()) uses_.NoteRead(slot);
  return t;
}

// Sends the node to the method for its kind. The operand's role matters just for Index, where a
// row of a two-dimensional array is allowed if it is indexed again. Initialiser lists and
// sampler_state end in an error, so declarations must handle them without coming through here.
Type Checker::CheckExprKind(ast::Expr*& slot, Operand operand) {
  ast::Expr* e = slot;
  switch (e->kind) {
    case ast::ExprKind::Literal: return CheckLiteral(static_cast<ast::LiteralExpr*>(e));
    case ast::ExprKind::Name: return CheckName(static_cast<ast::NameExpr*>(e));
    case ast::ExprKind::Unary: return CheckUnary(static_cast<ast::UnaryExpr*>(e));
    case ast::ExprKind::Binary: return CheckBinary(static_cast<ast::BinaryExpr*>(e));
    case ast::ExprKind::Assign: return CheckAssign(static_cast<ast::AssignExpr*>(e));
    case ast::ExprKind::Conditional: return CheckConditional(static_cast<ast::ConditionalExpr*>(e));
    case ast::ExprKind::Cast: return CheckCast(static_cast<ast::CastExpr*>(e));
    case ast::ExprKind::Constructor: return CheckConstructor(static_cast<ast::ConstructorExpr*>(e));
    case ast::ExprKind::Call: return CheckCall(static_cast<ast::CallExpr*>(e));
    case ast::ExprKind::Index:
      return CheckIndex(static_cast<ast::IndexExpr*>(e), operand == Operand::IndexBase);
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

Type Checker::CheckLiteral(ast::LiteralExpr* lit) {
  switch (lit->literal) {
    case ast::LiteralKind::Int:
      // GLSL's integers have 32 bits.
      if (static_cast<std::uint64_t>(lit->intValue) > 0xFFFFFFFFu) {
        diag_.Error(lit->location,
                    "integer constant '" + std::string(lit->spelling) + "' is too large");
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

Type Checker::CheckName(ast::NameExpr* name) {
  const ast::VarDecl* var = scopes_.Lookup(name->name);
  if (!var) {
    diag_.Error(name->location, "undefined variable '" + std::string(name->name) + "'");
    return Set(name, Type::ErrorType());
  }
  // Set before the checks below, so the node is tied to its declaration even if it ends with an
  // error type. IsWritable and RequireLvalue depend on this pointer.
  name->decl = var;
  // While samplers are being given, a name is typed without noting a reference and without asking
  // whether the sampler already holds one.
  if (walk_.givingSamplers) return Set(name, *var->resolvedType);
  uses_.NoteReference(var);
  // A sampler that fails this test becomes an error with no message from here.
  if (var->resolvedType->isSampler() && !gifts_.HoldsGiven(var, "", name->location))
    return Set(name, Type::ErrorType());
  if (var->resolvedType->isVoid()) {
    diag_.Error(name->location, Quoted(name->name) + " has no value");
    return Set(name, Type::ErrorType());
  }
  return Set(name, *var->resolvedType);
}

Type Checker::CheckUnary(ast::UnaryExpr* u) {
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
        // A bool is converted to int first, so `-true` is an int and not a bool.
        t = t.withBase(BaseType::Int);
        Coerce(u->operand, t);
      }
      return Set(u, t);
    case ast::UnaryOp::Not:
      if (t.isMatrix()) {
        diag_.Error(u->location, "'!' cannot take " + Quoted(t));
        return Set(u, Type::ErrorType());
      }
      // The operand is converted to bool per component and the shape is kept: `!` on an int3 gives
      // a bool3.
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
      // A bad target is reported but the operand's type is still returned, so the surrounding
      // expression is checked as usual.
      RequireLvalue(u->operand);
      if (t.base == BaseType::Bool) diag_.Error(u->location, "cannot increment a bool");
      return Set(u, t);
  }
  return Set(u, t);
}

// Gives the type both operands must be converted to and the type of the result, without touching
// the tree; CheckBinary and CheckAssign do the converting. On false the error has been reported.
// Comma isn't handled, so the caller must take it out first.
bool Checker::BinaryTypes(ast::BinaryOp op, const Type& a, const Type& b, SourceLocation at,
                          Type& operands, Type& result) {
  bool truncated = false;
  auto invalid = [&] {
    diag_.Error(at, "invalid operands to '" + std::string(BinaryOpText(op)) + "': " + Quoted(a) +
                        " and " + Quoted(b));
    return false;
  };
  if (!CommonType(a, b, operands, truncated)) return invalid();
  if (operands.isRowArray()) {
    diag_.Error(at, Quoted(BinaryOpText(op)) + " does not take " + Quoted(operands) +
                        "; convert it to a float matrix first");
    return false;
  }
  if (truncated)
    uses_.Warning(at, "implicit truncation of operands of '" + std::string(BinaryOpText(op)) +
                          "' to " + Quoted(operands));
  if (IsArithmetic(op)) {
    // Bools are added and multiplied as ints: `true + true` has int operands and an int result.
    if (operands.base == BaseType::Bool) operands = operands.withBase(BaseType::Int);
    if (op == ast::BinaryOp::Modulo && operands.isMatrix()) return invalid();
    result = operands;
  } else if (IsComparison(op)) {
    if (operands.isMatrix()) return invalid();
    // Operands and result part here: float3 < float3 compares as float3 and gives bool3.
    result = operands.withBase(BaseType::Bool);
  } else if (IsIntegerOp(op)) {
    // The common base must already be int. A float on either side raises it to float, so `i & 1.0`
    // is refused instead of converted.
    if (operands.base != BaseType::Int || operands.isMatrix()) return invalid();
    result = operands;
  } else {  // && ||
    if (operands.isMatrix()) return invalid();
    operands = operands.withBase(BaseType::Bool);
    result = operands;
  }
  return true;
}

Type Checker::CheckBinary(ast::BinaryExpr* b) {
  Type l = CheckExpr(b->left);
  Type r = CheckExpr(b->right);
  // Comes before the error test because the left side's type has no effect: the result is the
  // right side's type, whatever it is.
  if (b->op == ast::BinaryOp::Comma) return Set(b, r);
  if (l.isError() || r.isError()) return Set(b, Type::ErrorType());
  Type operands, result;
  if (!BinaryTypes(b->op, l, r, b->location, operands, result)) return Set(b, Type::ErrorType());
  // Truncation was reported once for the operator; convert quietly.
  if (!(*b->left->type == operands)) Wrap(b->left, operands);
  if (!(*b->right->type == operands)) Wrap(b->right, operands);
  return Set(b, result);
}

Type Checker::CheckAssign(ast::AssignExpr* a) {
  Type target = CheckExpr(a->target);
  Type value = CheckExpr(a->value);
  // The target's type is returned even if the value is in error, so an expression around the
  // assignment can still be checked.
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
  // Serves both forms. After the rewrite it turns the computed float back into the target's int;
  // otherwise it converts the value as written, such as the scalar in `v *= 2` to the vector's
  // type.
  Coerce(a->value, target);
  return Set(a, target);
}

Type Checker::CheckConditional(ast::ConditionalExpr* c) {
  Type cond = CheckExpr(c->condition);
  Type t = CheckExpr(c->whenTrue);
  Type f = CheckExpr(c->whenFalse);
  if (cond.isError() || t.isError() || f.isError()) return Set(c, Type::ErrorType());
  Type result;
  // Equal types skip CommonType, which takes numbers only; this is how two structs of the same
  // type can be chosen between.
  if (t == f) {
    result = t;
  } else {
    bool truncated = false;
    // The truncated flag is dropped on purpose: the branches are converted with Coerce below,
    // which warns for the branch that really loses components.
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

Type Checker::CheckCast(ast::CastExpr* c) {
  // Wrap made this cast and set its type, so there is nothing to resolve; its operand had been
  // checked before it was wrapped.
  if (c->implicit) return *c->type;
  Type to = Resolve(c->target);
  Type from = CheckExpr(c->operand);
  if (to.isError() || from.isError()) return Set(c, Type::ErrorType());
  // A scalar cast to a struct, as in `(S)0`, isn't an ordinary conversion, so it is taken before
  // CastAllowed is asked.
  if (to.isStruct() && !to.isArray() && from.isScalarLike()) {
    return Set(c, FillStruct(c->operand, to) ? to : Type::ErrorType());
  }
  if (!CastAllowed(from, to)) {
    diag_.Error(c->location, "cannot cast from " + Quoted(from) + " to " + Quoted(to));
    return Set(c, Type::ErrorType());
  }
  return Set(c, to);
}

// Decides whether a scalar may stand for a whole struct, and changes nothing in the tree. One sign
// is looked through, so `0`, `-1` and `-x` pass while `a + b` or a call is refused. The struct
// must also hold nothing but numbers, at any depth.
bool Checker::FillStruct(const ast::Expr* scalar, const Type& target) {
  const ast::Expr* value = scalar;
  if (auto* u = ast::As<ast::UnaryExpr>(value);
      u && (u->op == ast::UnaryOp::Minus || u->op == ast::UnaryOp::Plus))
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

// Goes through nested structs field by field and looks at the element type of an array, so one
// sampler deep inside makes the whole type false. A struct without fields gives true.
bool Checker::HoldsOnlyValues(const Type& t) {
  if (!t.isStruct()) return t.element().isNumeric();
  for (const StructField& f : t.record->fields)
    if (!HoldsOnlyValues(f.type)) return false;
  return true;
}

Type Checker::CheckStructConstructor(ast::ConstructorExpr* ctor, const Type& target) {
  for (ast::Expr*& arg : ctor->arguments)
    if (CheckExpr(arg).isError()) return Set(ctor, Type::ErrorType());
  if (HoldsSamplers(target)) {  // its samplers are bound to registers, not built
    diag_.Error(ctor->location, "cannot construct " + Quoted(target) + ": it holds samplers");
    return Set(ctor, Type::ErrorType());
  }
  const auto& fields = target.record->fields;
  // One scalar fills a struct of several fields, as in `S(0)`. With exactly one field it is left
  // to the general path below, which converts the argument to that field's type and so isn't
  // limited to literals and names.
  if (ctor->arguments.size() == 1 && ctor->arguments[0]->type->isScalarLike() && fields.size() != 1)
    return Set(ctor, FillStruct(ctor->arguments[0], target) ? target : Type::ErrorType());
  if (ctor->arguments.size() != fields.size()) {
    diag_.Error(ctor->location, "constructor " + Quoted(target) + " takes " +
                                    std::to_string(fields.size()) + " arguments, not " +
                                    std::to_string(ctor->arguments.size()));
    return Set(ctor, Type::ErrorType());
  }
  // Arguments match fields by position, one each, and are converted like an assignment: a scalar
  // may fill a float3 field, and a float4 given for it is truncated with a warning.
  for (size_t i = 0; i < fields.size(); ++i)
    if (!Coerce(ctor->arguments[i], fields[i].type)) return Set(ctor, Type::ErrorType());
  return Set(ctor, target);
}

// Types a numeric constructor by counting components: the arguments together must supply exactly
// what the target has, so float4(v.xy, 0, 1) counts 2 + 1 + 1 = 4. One argument alone has extra
// forms that are tried first. All arguments are checked before the method gives up, so each can
// report its own error.
Type Checker::CheckConstructor(ast::ConstructorExpr* ctor) {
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
    // One scalar is enough for any numeric target, matrices included, so float3(0) passes without
    // reaching the count.
    if (only.isScalarLike()) return Set(ctor, target);
    // A matrix may be built from one at least as large both ways, with no warning, as the
    // constructor asks for it openly: float3x3(m) from a float4x4.
    if (only.isMatrix() && target.isMatrix() && only.rows >= target.rows &&
        only.cols >= target.cols)
      return Set(ctor, target);
    // Vectors get no such freedom except down to a scalar. float(v) passes with a warning, but
    // float3(v) from a float4 goes on to the count and fails with 4 against 3.
    if (target.isScalarLike() && only.isVector()) {
      uses_.Warning(ctor->location,
                    "implicit truncation of " + Quoted(only) + " to " + Quoted(target));
      return Set(ctor, target);
    }
  }
  // Asked before the count, because arguments can have the right total and still cross a row
  // boundary.
  if (target.isRowArray() && !IsRowsOrComponents(ctor->arguments, target)) {
    diag_.Error(ctor->location,
                "constructor '" + TypeName(target) + "' takes its components or its rows");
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

// Each argument must be one component or a full row that starts on a row boundary. For rows of
// three, (1, 2, 3, row) passes since 3 % 3 is 0, but (1, row, 2, 3) fails with filled at 1. A
// matrix argument counts as 0 and is refused. The total isn't tested here.
bool Checker::IsRowsOrComponents(const std::vector<ast::Expr*>& args, const Type& target) {
  int filled = 0;
  for (const ast::Expr* arg : args) {
    const Type& t = *arg->type;
    int n = t.isMatrix() ? 0 : t.components();
    if (n != 1 && !(n == target.cols && filled % target.cols == 0)) return false;
    filled += n;
  }
  return true;
}

// Folds an integer scalar or vector of up to four components. Unlike ConstInt it reads types, so
// the expression must have been checked. Only the first components() entries of out count, and
// only when the result is true.
bool Checker::ConstIntComponents(const ast::Expr* e, std::array<std::int64_t, 4>& out, int depth) {
  if (!e || depth > kMaxConstantDepth || e->type->base != BaseType::Int || e->type->isArray())
    return false;
  const int n = e->type->components();
  if (n > 4) return false;
  // ConstInt is tried first for a scalar because it also knows division and remainder. If it
  // fails, the cases below still get their turn, for instance a cast, which it can't read.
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
      if (b->op == ast::BinaryOp::Add)
        out[k] = l[k] + r[k];
      else if (b->op == ast::BinaryOp::Subtract)
        out[k] = l[k] - r[k];
      else if (b->op == ast::BinaryOp::Multiply)
        out[k] = l[k] * r[k];
      else
        return false;
    }
    return true;
  }
  if (auto* cast = ast::As<ast::CastExpr>(e)) {
    std::array<std::int64_t, 4> inner{};
    if (!ConstIntComponents(cast->operand, inner, depth + 1)) return false;
    int from = cast->operand->type->components();
    // Follows the conversion rule: a scalar is repeated, a vector keeps its leading components,
    // and a vector can't grow. The operand must itself be an integer, as the recursive call tests
    // that, so `int(2.5)` isn't folded.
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
        // Stops before out is written past the n components of the type, which also keeps the
        // index inside the array of four.
        if (count == n) return false;
        out[count++] = part[k];
      }
    }
    return count == n;
  }
  if (auto* name = ast::As<ast::NameExpr>(e)) {
    const ast::VarDecl* var = scopes_.Lookup(name->name);
    return var && var->qualifiers.isConst && ConstIntComponents(var->initializer, out, depth + 1);
  }
  return false;
}

// Replaces a texel offset by the number it works out to, since GLSL's offset lookups need a
// constant expression. The slot must be checked first. On an error it is left as it was, and an
// argument already in error is passed over in silence.
void Checker::FoldTexelOffset(ast::Expr*& slot, std::string_view function) {
  std::array<std::int64_t, 4> value{};
  if (slot->type->isError()) return;
  if (!ConstIntComponents(slot, value)) {
    diag_.Error(slot->location, "the texel offset of '" + std::string(function) +
                                    "' must be a constant integer expression");
    return;
  }
  const int n = slot->type->components();
  // The range is tested for the whole vector before anything is built. The first bad component is
  // reported and the rest aren't looked at.
  for (int k = 0; k < n; ++k)
    if (value[k] < kMinTexelOffset || value[k] > kMaxTexelOffset) {
      diag_.Error(slot->location, "texel offset " + std::to_string(value[k]) + " of '" +
                                      std::string(function) + "' is outside " +
                                      std::to_string(kMinTexelOffset) + ".." +
                                      std::to_string(kMaxTexelOffset));
      return;
    }
  // Builds checked nodes with their type set here. A negative offset is stored directly in
  // intValue, a form CheckLiteral refuses, so the new slot must not go through CheckExpr again.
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
  // Takes the type from the old node, so this must come before the slot is overwritten on the next
  // line.
  ctor->type = slot->type;
  slot = ctor;
}

Type Checker::CheckIndex(ast::IndexExpr* ix, bool indexedFurther) {
  // c[i] of a two-dimensional c is only the base of c[i][j] (c[i * n + j]): GLSL holds no row.
  Type base = CheckExpr(ix->base, Operand::IndexBase);
  Type index = CheckExpr(ix->index);
  if (base.isError() || index.isError()) return Set(ix, Type::ErrorType());
  if (!index.isScalarLike()) {
    diag_.Error(ix->index->location, "index must be a scalar, not " + Quoted(index));
    return Set(ix, Type::ErrorType());
  }
  // Converts a float or bool index to int. The cast that is added isn't read by ConstInt, so the
  // range test below works on indexes that were integers as written.
  Coerce(ix->index, Type::Scalar(BaseType::Int));
  Type element;
  int size = 0;
  // Must be asked before isArray. arraySize counts all the elements, so with 6 elements in rows of
  // 2 there are 3 rows, and c[2][1] is element 2 * 2 + 1 = 5.
  if (base.isTwoDimensional()) {
    element = base.arrayRow();
    size = base.arraySize / base.rowSize;
  } else if (base.isArray()) {
    element = base.element();
    size = base.arraySize;
  } else if (base.isMatrix()) {
    // Indexing a matrix gives a row: its length is the number of columns, and the index is bounded
    // by the number of rows.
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
  // An index that can't be worked out here passes without a message. One out of range is reported,
  // but the element type is still given so that the expression around it can be checked.
  if (ConstInt(ix->index, constant) && (constant < 0 || constant >= size)) {
    diag_.Error(ix->index->location,
                "index " + std::to_string(constant) + " out of range for " + Quoted(base));
  }
  if (base.isTwoDimensional() && !indexedFurther) {
    diag_.Error(ix->location, "a row of " + Quoted(base) + " is used only by indexing it further");
    return Set(ix, Type::ErrorType());
  }
  return Set(ix, element);
}

Type Checker::CheckMember(ast::MemberExpr* m) {
  Type base = CheckExpr(m->base, Operand::MemberBase);
  if (base.isError()) return Set(m, base);
  if (base.isStruct() && !base.isArray()) {
    // The position is kept in the node for later steps; a negative one means the struct has no
    // such field.
    m->field = base.record->indexOf(m->member);
    if (m->field < 0) {
      diag_.Error(m->location, Quoted(m->member) + " is not a member of " + Quoted(base));
      return Set(m, Type::ErrorType());
    }
    const Type& member = base.record->fields[static_cast<std::size_t>(m->field)].type;
    // As in CheckName, a sampler field must already hold a sampler unless one is being given now,
    // and a failure becomes an error type with no message from here.
    if (member.isSampler() && !walk_.givingSamplers && !gifts_.PathHoldsGiven(m, member))
      return Set(m, Type::ErrorType());
    return Set(m, member);
  }
  // ParseSwizzle fills m->swizzle in the node itself, and IsWritable reads it later to find
  // repeated components.
  if (!base.isNumeric() || !ParseSwizzle(m->member, base, m->swizzle)) {
    diag_.Error(m->location, "invalid swizzle '." + std::string(m->member) + "' on " +
                                 Quoted(base) + GlslSwizzleHint(m->member));
    return Set(m, Type::ErrorType());
  }
  int n = static_cast<int>(m->swizzle.size());
  // A single component is a plain scalar and not a vector of 1, so `v.x` has type float. A matrix
  // swizzle such as `_m00_m11` gives a vector of 2.
  return Set(m, n == 1 ? Type::Scalar(base.base) : Type::Vector(base.base, n));
}

}  // namespace quenvail::cgc
