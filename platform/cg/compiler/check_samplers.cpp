// Samplers given by initialiser or assignment. GLSL 3.30 holds samplers in no variable. A sampler
// (or a struct's sampler member) that Cg code gives a sampler, by an initialiser or an
// assignment statement, stands for the sampler it was given; the generator names that one
// instead. So which one it holds must be known here: given under no condition the variable was
// not declared under, and only once (or the same one again). A global sampler is given one in
// the entry function, and then stands for it throughout the program.
#include "checker.h"

#include <algorithm>

#include "reflect.h"  // SamplerLeaves

namespace quenvail::cgc {

const ast::VarDecl* Checker::PathRoot(const ast::Expr* e, std::string& member) {
  member.clear();
  while (auto* m = ast::As<ast::MemberExpr>(e)) {
    member = member.empty() ? std::string(m->member) : std::string(m->member) + "." + member;
    e = m->base;
  }
  auto* name = ast::As<ast::NameExpr>(e);
  return name ? static_cast<const ast::VarDecl*>(name->decl) : nullptr;
}

std::string Checker::JoinPath(const std::string& a, const std::string& b) {
  return a.empty() ? b : b.empty() ? a : a + "." + b;
}

std::string Checker::SamplerName(const ast::VarDecl* var, const std::string& member) {
  return Quoted(JoinPath(std::string(var->name), member));
}

const ast::VarDecl::SamplerGift* Checker::GiftOf(const ast::VarDecl* var,
                                                 std::string_view member) {
  for (const ast::VarDecl::SamplerGift& g : var->samplerGifts)
    if (g.member == member) return &g;
  return nullptr;
}

bool Checker::HoldsGivenSampler(const ast::VarDecl* var, const std::string& member,
                                SourceLocation at) {
  if (var->scope != ast::VarScope::Local || GiftOf(var, member) || Refused(var)) return true;
  diag_.Error(at, "sampler " + SamplerName(var, member) + " holds no sampler yet");
  return false;
}

bool Checker::PathHoldsGivenSamplers(const ast::Expr* e, const Type& t) {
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

bool Checker::Refused(const ast::VarDecl* var) const {
  return refusedGifts_.count(var) != 0;
}

void Checker::GiveSamplers(const ast::VarDecl* root, const std::string& member, const Type& target,
                           ast::Expr*& value, SourceLocation at) {
  if (ast::As<ast::InitListExpr>(value)) {
    refusedGifts_.insert(root);
    diag_.Error(value->location, SamplerName(root, member) + " holds samplers: it is given a " +
                                     Quoted(target) + " variable, not a list");
    return;
  }
  Type t = CheckExpr(value);
  if (t.isError()) return;
  std::string sourceMember;
  const ast::VarDecl* source = IsVariablePath(value) ? PathRoot(value, sourceMember) : nullptr;
  if (!source || !(t == target)) {
    refusedGifts_.insert(root);
    diag_.Error(at, std::string(target.isSampler() ? "sampler " : "") +
                        SamplerName(root, member) + " must be given a " + Quoted(target) +
                        " variable");
    return;
  }
  if (t.isStruct() && !PathHoldsGivenSamplers(value, t)) return;
  if (root->scope == ast::VarScope::Global) {
    // Only the entry's gifts hold; another function's is an error once that one is compiled
    // (a file with two entries gives its globals samplers in one of them).
    if (uses_.CurrentFunction() < 0 ||
              program_.functions[uses_.CurrentFunction()].decl->name != entryName_) {
      uses_.ProfileError(at, "global sampler " + SamplerName(root, member) +
                                 " can be given a sampler only in the entry function");
      return;
    }
    if (root->samplerGifts.empty() && ReadSoFar(root)) {
      diag_.Error(at, "global sampler " + SamplerName(root, member) +
                          " is read before the entry gives it a sampler");
      return;
    }
    globalGifts_.push_back(GlobalGift{root, at, uses_.CurrentFunction()});
  }
  const bool conditional = walk_.conditionDepth > DeclaredDepth(root);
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
      refusedGifts_.insert(root);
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

int Checker::DeclaredDepth(const ast::VarDecl* var) const {
  auto it = samplerLocals_.find(var);
  return it == samplerLocals_.end() ? 0 : it->second;
}

bool Checker::CheckSamplerAssignment(ast::Expr* e) {
  auto* assign = ast::As<ast::AssignExpr>(e);
  if (!assign || assign->op != ast::AssignOp::Assign) return false;
  const Type* declared = DeclaredPathType(assign->target);
  if (!declared || !HoldsSamplers(*declared)) return false;
  Type target;
  {
    const WalkGuard guard(walk_);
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

bool Checker::ReadSoFar(const ast::VarDecl* var) {
  std::vector<const FunctionInfo*> pending = {&program_.functions[uses_.CurrentFunction()]};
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
      if (const FunctionInfo* info = uses_.InfoOf(def)) pending.push_back(info);
    }
  }
  return false;
}

void Checker::CheckGlobalSamplerGifts() {
  for (const GlobalGift& g : globalGifts_)
    if (program_.functions[g.function].decl != program_.entry)
      diag_.Error(g.at, "global sampler '" + std::string(g.var->name) +
                            "' can be given a sampler only in the entry function");
}

void Checker::DropGivenGlobalSamplers() {
  std::erase_if(program_.referenced, [](const ast::VarDecl* v) {
    return v->scope == ast::VarScope::Global && v->resolvedType->isSampler() &&
           GiftOf(v, "") != nullptr;
  });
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

}  // namespace quenvail::cgc
