// The checker's part in samplers given by initialiser or assignment (sampler_gifts.h keeps what
// each was given): it checks the statement's expressions, the target as a path it does not read.
#include "checker.h"

namespace quenvail::cgc {

// Recurses to the name at the root, then resolves outwards: for s.a.tex it looks up s, finds a in
// its struct, then tex in a's. An array of structs ends the path, since a member needs a single
// struct.
const Type* Checker::DeclaredPathType(const ast::Expr* e) const {
  if (auto* name = ast::As<ast::NameExpr>(e)) {
    const ast::VarDecl* var = scopes_.Lookup(name->name);
    return var ? var->resolvedType : nullptr;
  }
  auto* m = ast::As<ast::MemberExpr>(e);
  const Type* base = m ? DeclaredPathType(m->base) : nullptr;
  if (!base || !base->isStruct() || base->isArray() || !base->record) return nullptr;
  const StructField* field = base->record->find(m->member);
  return field ? &field->type : nullptr;
}

void Checker::GiveSamplers(const ast::VarDecl* root, const std::string& member, const Type& target,
                           ast::Expr*& value, SourceLocation at) {
  if (ast::As<ast::InitListExpr>(value)) {
    gifts_.RefuseList(root, member, target, value->location);
    return;
  }
  Type t = CheckExpr(value);
  if (t.isError()) return;
  gifts_.Give(root, member, target, value, t, at, walk_.conditionDepth);
}

// False is returned before anything is checked, so the caller can still treat the statement as an
// ordinary expression; true means it has been dealt with, errors included.
bool Checker::CheckSamplerAssignment(ast::Expr* e) {
  auto* assign = ast::As<ast::AssignExpr>(e);
  if (!assign || assign->op != ast::AssignOp::Assign) return false;
  const Type* declared = DeclaredPathType(assign->target);
  if (!declared || !HoldsSamplers(*declared)) return false;
  Type target;
  {
    const WalkGuard guard(walk_);
    // Set for the target alone: the guard ends with this block, so the names in the value, checked
    // later by GiveSamplers, are treated as usual.
    walk_.givingSamplers = true;
    target = CheckExpr(assign->target);
  }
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

}  // namespace quenvail::cgc
