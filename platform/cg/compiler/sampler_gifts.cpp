#include "sampler_gifts.h"

#include <algorithm>

#include "reflect.h"  // SamplerLeaves

namespace quenvail::cgc {

bool IsVariablePath(const ast::Expr* e) {
  while (auto* m = ast::As<ast::MemberExpr>(e)) {
    if (m->field < 0) return false;
    e = m->base;
  }
  return ast::As<ast::NameExpr>(e) != nullptr;
}

const ast::VarDecl* PathRoot(const ast::Expr* e, std::string& member) {
  member.clear();
  while (auto* m = ast::As<ast::MemberExpr>(e)) {
    member = member.empty() ? std::string(m->member) : std::string(m->member) + "." + member;
    e = m->base;
  }
  auto* name = ast::As<ast::NameExpr>(e);
  return name ? static_cast<const ast::VarDecl*>(name->decl) : nullptr;
}

std::string SamplerGifts::JoinPath(const std::string& a, const std::string& b) {
  return a.empty() ? b : b.empty() ? a : a + "." + b;
}

// Quoted as messages quote names: 'l.image'.
std::string SamplerGifts::SamplerName(const ast::VarDecl* var, const std::string& member) {
  std::string s = "'";
  s += JoinPath(std::string(var->name), member);
  s += '\'';
  return s;
}

const ast::VarDecl::SamplerGift* SamplerGifts::GiftOf(const ast::VarDecl* var,
                                                      std::string_view member) {
  for (const ast::VarDecl::SamplerGift& g : var->samplerGifts)
    if (g.member == member) return &g;
  return nullptr;
}

void SamplerGifts::DeclareLocal(const ast::VarDecl* var, int conditionDepth) {
  locals_.emplace(var, conditionDepth);
}

int SamplerGifts::DeclaredDepth(const ast::VarDecl* var) const {
  auto it = locals_.find(var);
  return it == locals_.end() ? 0 : it->second;
}

bool SamplerGifts::HoldsGiven(const ast::VarDecl* var, const std::string& member,
                              SourceLocation at) {
  if (var->scope != ast::VarScope::Local || GiftOf(var, member) || Refused(var)) return true;
  diag_.Error(at, "sampler " + SamplerName(var, member) + " holds no sampler yet");
  return false;
}

bool SamplerGifts::PathHoldsGiven(const ast::Expr* e, const Type& t) {
  const ast::Expr* base = e;
  while (auto* m = ast::As<ast::MemberExpr>(base)) base = m->base;
  auto* name = ast::As<ast::NameExpr>(base);
  auto* var = name ? static_cast<const ast::VarDecl*>(name->decl) : nullptr;
  if (!var || var->scope != ast::VarScope::Local) return true;  // holds its own
  std::string member;
  const ast::VarDecl* root = PathRoot(e, member);
  for (const SamplerLeaf& leaf : SamplerLeaves(t))
    if (!HoldsGiven(root, JoinPath(member, leaf.path), e->location)) return false;
  return true;
}

void SamplerGifts::RefuseList(const ast::VarDecl* root, const std::string& member,
                              const Type& target, SourceLocation listAt) {
  refused_.insert(root);
  diag_.Error(listAt, SamplerName(root, member) + " holds samplers: it is given a '" +
                          TypeName(target) + "' variable, not a list");
}

void SamplerGifts::Give(const ast::VarDecl* root, const std::string& member, const Type& target,
                        const ast::Expr* value, const Type& valueType, SourceLocation at,
                        int conditionDepth) {
  std::string sourceMember;
  const ast::VarDecl* source = IsVariablePath(value) ? PathRoot(value, sourceMember) : nullptr;
  if (!source || !(valueType == target)) {
    refused_.insert(root);
    diag_.Error(at, std::string(target.isSampler() ? "sampler " : "") + SamplerName(root, member) +
                        " must be given a '" + TypeName(target) + "' variable");
    return;
  }
  if (valueType.isStruct() && !PathHoldsGiven(value, valueType)) return;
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
  const bool conditional = conditionDepth > DeclaredDepth(root);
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
      refused_.insert(root);
      if (conditional) {
        diag_.Error(at, "which sampler " + SamplerName(root, given) +
                            " holds cannot be known "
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

bool SamplerGifts::ReadSoFar(const ast::VarDecl* var) {
  std::vector<const FunctionInfo*> pending = {&program_.functions[uses_.CurrentFunction()]};
  std::vector<const ast::FunctionDecl*> seen;
  while (!pending.empty()) {
    const FunctionInfo* f = pending.back();
    pending.pop_back();
    if (std::find(f->referenced.begin(), f->referenced.end(), var) != f->referenced.end())
      return true;
    for (const ast::FunctionDecl* callee : f->calls) {
      const ast::FunctionDecl* def = definitionOf_(callee);
      if (!def || std::find(seen.begin(), seen.end(), def) != seen.end()) continue;
      seen.push_back(def);
      if (const FunctionInfo* info = uses_.InfoOf(def)) pending.push_back(info);
    }
  }
  return false;
}

void SamplerGifts::CheckGlobalGifts() {
  for (const GlobalGift& g : globalGifts_)
    if (program_.functions[g.function].decl != program_.entry)
      diag_.Error(g.at, "global sampler '" + std::string(g.var->name) +
                            "' can be given a sampler only in the entry function");
}

void SamplerGifts::DropGivenGlobals() {
  std::erase_if(program_.referenced, [](const ast::VarDecl* v) {
    return v->scope == ast::VarScope::Global && v->resolvedType->isSampler() &&
           GiftOf(v, "") != nullptr;
  });
}

const ast::VarDecl* HeldSampler(const ast::VarDecl* var, std::string& member) {
  // Each gift names a sampler that held no gift itself when it was made, and none is made to a
  // sampler that holds one already, so the chain ends.
  for (;;) {
    auto gift =
        std::find_if(var->samplerGifts.begin(), var->samplerGifts.end(),
                     [&](const ast::VarDecl::SamplerGift& g) { return g.member == member; });
    if (gift == var->samplerGifts.end()) return var;
    var = gift->source;
    member = gift->sourceMember;
  }
}

}  // namespace quenvail::cgc
