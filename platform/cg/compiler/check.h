// The checker: resolves names, types every expression, picks overloads among the program's
// functions and the standard library, and inserts the implicit conversions as CastExprs, so
// that the generator emits each node without deciding anything about Cg's rules.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ast.h"
#include "noted_set.h"
#include "quenvail/cgc/compiler.h"
#include "quenvail/cgc/diagnostics.h"
#include "types.h"

namespace quenvail::cgc {

// A read of a global or parameter of struct type: the whole variable (no members), or the
// member path below it that code names ("X.inner.b": {inner, b}). An index reads every element.
struct FieldRead {
  const ast::VarDecl* root = nullptr;
  std::vector<std::string_view> members;
  bool operator==(const FieldRead&) const = default;
};

struct FunctionInfo {
  const ast::FunctionDecl* decl = nullptr;      // a definition (prototypes are folded in)
  std::vector<const ast::FunctionDecl*> calls;  // user functions it calls
  std::vector<const ast::VarDecl*> referenced;  // globals and own parameters it names
  std::vector<FieldRead> fieldsRead;            // struct variables and members it reads
  std::vector<Diagnostic> profileErrors;        // what the profile lacks, if it is compiled
  std::vector<Diagnostic> warnings;             // listed only if it is compiled
};

struct CheckedProgram {
  const ast::FunctionDecl* entry = nullptr;
  std::vector<const ast::VarDecl*> globals;     // every global variable, in source order
  std::vector<const ast::StructDecl*> structs;  // every struct type, in source order
  std::vector<FunctionInfo> functions;          // every defined function, in source order
  // Functions reachable from the entry (the entry last), callees before their callers.
  std::vector<const ast::FunctionDecl*> reachable;
  // Globals and entry parameters named by reachable code.
  std::vector<const ast::VarDecl*> referenced;
  // Struct variables and members read by reachable code.
  std::vector<FieldRead> fieldsRead;

  bool IsReferenced(const ast::VarDecl* decl) const;
  // True when reachable code reads the member of `root` at the path `members`, a part of it,
  // or a value it is part of (the variable as a whole, an enclosing member).
  bool IsFieldRead(const ast::VarDecl* root, std::span<const std::string_view> members) const;

  // Indexes `referenced` and `fieldsRead` for the two questions above, in constant time per
  // path element; called once both lists are final.
  void BuildLookups();

 private:
  enum Lookup { kReferenced, kReadPath, kReadPrefix };
  // kReferenced: each referenced variable; kReadPath: each path read, whole; kReadPrefix: every
  // leading part of a path read (the empty path and the whole path among them).
  NotedSet lookups_;
};

// A global is a uniform parameter unless it is static or const (or of a type that holds no
// value, such as a texture or string).
bool IsUniformGlobal(const ast::VarDecl& decl);

// The sampler that a variable's sampler `member` (empty for a sampler variable) stands for once
// the samplers given to it by initialiser or assignment are followed: a uniform or a parameter,
// whose member path `member` then holds.
const ast::VarDecl* HeldSampler(const ast::VarDecl* var, std::string& member);

// Checks the whole unit; false when errors were reported. The unit's nodes get their type
// slots filled and implicit conversions wrapped around them.
bool Check(ast::TranslationUnit& unit, Profile profile, std::string_view entry,
           Diagnostics& diagnostics, CheckedProgram& program);

}  // namespace quenvail::cgc
