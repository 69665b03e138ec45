#include "uses.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "reachability.h"

namespace quenvail::cgc {

void Uses::BeginFunction(const ast::FunctionDecl* fn) {
  program_.functions.push_back(FunctionInfo{fn, {}, {}, {}, {}, {}});
  current_ = static_cast<int>(program_.functions.size()) - 1;
}

void Uses::BeginGlobal(const ast::VarDecl* var) {
  globalInits_.push_back(GlobalInit{var, {}});
  currentGlobal_ = static_cast<int>(globalInits_.size()) - 1;
}

void Uses::End() {
  current_ = -1;
  currentGlobal_ = -1;
}

void Uses::BindCallees(
    const std::function<const ast::FunctionDecl*(const ast::FunctionDecl*)>& definitionOf) {
  auto bindAll = [&](FunctionInfo& uses) {
    for (const ast::FunctionDecl*& callee : uses.calls)
      if (const ast::FunctionDecl* def = definitionOf(callee)) callee = def;
  };
  for (FunctionInfo& f : program_.functions) bindAll(f);
  for (GlobalInit& g : globalInits_) bindAll(g.uses);
  bindAll(alwaysUsed_);
}

FunctionInfo& Uses::Collecting() {
  if (current_ >= 0) return program_.functions[current_];
  if (currentGlobal_ >= 0) return globalInits_[currentGlobal_].uses;
  return alwaysUsed_;
}

int Uses::CollectingList() const {
  if (current_ >= 0) return current_;
  if (currentGlobal_ >= 0) return -2 - currentGlobal_;
  return -1;
}

void Uses::NoteReference(const ast::VarDecl* var) {
  if (var->scope == ast::VarScope::Local) return;
  std::vector<const ast::VarDecl*>& list = Collecting().referenced;
  if (!noted_.Noted(
          list.size(), [&](std::size_t i) { return list[i] == var; }, CollectingList(), var))
    list.push_back(var);
}

void Uses::NoteCall(const ast::FunctionDecl* fn) {
  std::vector<const ast::FunctionDecl*>& list = Collecting().calls;
  if (!noted_.Noted(
          list.size(), [&](std::size_t i) { return list[i] == fn; }, CollectingList(), fn))
    list.push_back(fn);
}

void Uses::NoteFieldRead(std::vector<FieldRead>& reads, int list, const ast::VarDecl* root,
                         std::span<const std::string_view> path) {
  auto same = [&](std::size_t i) {
    return reads[i].root == root &&
           std::equal(path.begin(), path.end(), reads[i].members.begin(), reads[i].members.end());
  };
  if (!notedReads_.Noted(reads.size(), same, list, root, path))
    reads.push_back(FieldRead{root, {path.begin(), path.end()}});
}

void Uses::NoteRead(const ast::Expr* e) {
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
  NoteFieldRead(Collecting().fieldsRead, CollectingList(), var, readPath_);
}

void Uses::CheckProfileFunction(const BuiltinInfo& info, SourceLocation at) {
  if (info.pixelOnly && !caps_.pixelFunctions) {
    std::string message = "'";  // piecewise: GCC 12 misreads "'" + std::string (-Wrestrict)
    message += info.name;
    ProfileError(at, message + "' is not available in vertex programs");
  }
}

void Uses::CheckProfileDiscard(SourceLocation at) {
  if (!caps_.discard) ProfileError(at, "'discard' is not allowed in vertex programs");
}

void Uses::ProfileError(SourceLocation at, std::string message) {
  Collecting().profileErrors.push_back(Diagnostic{Severity::Error, at, std::move(message)});
}

void Uses::Warning(SourceLocation at, std::string message) {
  Collecting().warnings.push_back(Diagnostic{Severity::Warning, at, std::move(message)});
}

const FunctionInfo* Uses::InfoOf(const ast::FunctionDecl* fn) {
  // Indexed when first asked (few programs ask), then as functions are added.
  for (; indexed_ < program_.functions.size(); ++indexed_)
    functionIndex_.emplace(program_.functions[indexed_].decl, indexed_);
  auto it = functionIndex_.find(fn);
  return it == functionIndex_.end() ? nullptr : &program_.functions[it->second];
}

void Uses::Visit(const ast::FunctionDecl* fn, Reachability& walk) {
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

void Uses::Use(const FunctionInfo& uses) {
  for (const ast::VarDecl* v : uses.referenced)
    if (referenced_.insert(v).second) program_.referenced.push_back(v);
  for (const FieldRead& f : uses.fieldsRead)
    NoteFieldRead(program_.fieldsRead, kProgramList, f.root, f.members);
  for (const Diagnostic& d : uses.profileErrors) diag_.Error(d.location, d.message);
  for (const Diagnostic& d : uses.warnings) diag_.Warning(d.location, d.message);
}

void Uses::CollectReachable() {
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
      if (fn == program_.entry) diag_.Error(g.var->location, "the entry function cannot be called");
      Visit(fn, walk);
    }
    Use(g.uses);
  }
}

}  // namespace quenvail::cgc
