#include "scopes.h"

#include <string>

namespace quenvail::cgc {

void Scopes::Pop() {
  for (std::size_t i = shadowed_.size(); i-- > scopes_.back();) {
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

void Scopes::Add(const ast::VarDecl* var) {
  int depth = static_cast<int>(scopes_.size());
  Visible& slot = visible_[var->name];
  // Built piecewise: GCC 12 misreads "'" + std::string as overlapping copies (-Wrestrict).
  auto quoted = [var] {
    std::string name = "'";
    name += var->name;
    name += '\'';
    return name;
  };
  if (slot.decl && slot.depth == depth) diag_.Error(var->location, quoted() + " redeclared");
  // Parameters and the function's outermost block share one scope, as in C.
  if (slot.decl && slot.decl->scope == ast::VarScope::Parameter && depth == slot.depth + 1 &&
      var->scope == ast::VarScope::Local)
    diag_.Error(var->location, "declaration of " + quoted() + " shadows a parameter");
  shadowed_.push_back(Shadowed{var->name, slot});
  slot = Visible{var, depth};
}

const ast::VarDecl* Scopes::Lookup(std::string_view name) const {
  auto it = visible_.find(name);
  return it == visible_.end() ? nullptr : it->second.decl;
}

}  // namespace quenvail::cgc
