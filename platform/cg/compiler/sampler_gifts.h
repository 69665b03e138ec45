// Samplers given by initialiser or assignment. GLSL 3.30 holds samplers in no variable. A sampler
// (or a struct's sampler member) that Cg code gives a sampler, by an initialiser or an
// assignment statement, stands for the sampler it was given; the generator names that one
// instead. So which one it holds must be known while checking: given under no condition the
// variable was not declared under, and only once (or the same one again). A global sampler is
// given one in the entry function, and then stands for it throughout the program.
//
// The checker checks the expressions; this keeps what each variable was given and decides
// whether a gift holds.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ast.h"
#include "check.h"
#include "quenvail/cgc/diagnostics.h"
#include "types.h"
#include "uses.h"

namespace quenvail::cgc {

// A variable or a member of one, as `BASE` or `IN.layer.image`.
bool IsVariablePath(const ast::Expr* e);

// The variable a path (`l`, `IN.layer.image`) starts from, and the member path after it.
const ast::VarDecl* PathRoot(const ast::Expr* e, std::string& member);

class SamplerGifts {
 public:
  using DefinitionOf = std::function<const ast::FunctionDecl*(const ast::FunctionDecl*)>;

  // `definitionOf` gives a called function's definition (a prototype's, once it is defined).
  SamplerGifts(CheckedProgram& program, Uses& uses, Diagnostics& diagnostics,
               std::string_view entryName, DefinitionOf definitionOf)
      : program_(program), uses_(uses), diag_(diagnostics), entryName_(entryName),
        definitionOf_(std::move(definitionOf)) {}

  // A local holding samplers, declared under `conditionDepth` branches and loop bodies.
  void DeclareLocal(const ast::VarDecl* var, int conditionDepth);

  // A local's sampler must have been given one before it is read; parameters and globals hold
  // their own from the start. (One refused gift is the only error about its variable.)
  bool HoldsGiven(const ast::VarDecl* var, const std::string& member, SourceLocation at);

  // Every sampler the path `e` of type `t` names (itself, or those of its struct) holds one.
  bool PathHoldsGiven(const ast::Expr* e, const Type& t);

  // `root`'s `member` (of type `target`) is given a list: refused, as samplers come from
  // variables alone.
  void RefuseList(const ast::VarDecl* root, const std::string& member, const Type& target,
                  SourceLocation listAt);

  // Gives the samplers of `root`'s `member` (of type `target`) those of `value`, checked as of
  // type `valueType`, by a statement at `at` under `conditionDepth` branches and loop bodies.
  void Give(const ast::VarDecl* root, const std::string& member, const Type& target,
            const ast::Expr* value, const Type& valueType, SourceLocation at, int conditionDepth);

  // Once all functions are checked and the entry is known: of functions named as the entry,
  // the entry alone gives globals samplers.
  void CheckGlobalGifts();

  // A global sampler given one throughout the program is not read itself.
  void DropGivenGlobals();

 private:
  static std::string JoinPath(const std::string& a, const std::string& b);
  static std::string SamplerName(const ast::VarDecl* var, const std::string& member);
  static const ast::VarDecl::SamplerGift* GiftOf(const ast::VarDecl* var, std::string_view member);
  bool Refused(const ast::VarDecl* var) const { return refused_.count(var) != 0; }
  // The depth of conditions a local holding samplers was declared under (0 for the others).
  int DeclaredDepth(const ast::VarDecl* var) const;
  // Whether the function being checked has read `var` so far, itself or in what it called.
  bool ReadSoFar(const ast::VarDecl* var);

  CheckedProgram& program_;
  Uses& uses_;
  Diagnostics& diag_;
  std::string_view entryName_;
  DefinitionOf definitionOf_;

  std::unordered_map<const ast::VarDecl*, int> locals_;  // with their DeclaredDepth
  struct GlobalGift {
    const ast::VarDecl* var = nullptr;
    SourceLocation at;
    int function = -1;  // index into program_.functions
  };
  std::vector<GlobalGift> globalGifts_;
  std::unordered_set<const ast::VarDecl*> refused_;  // reported once each
};

}  // namespace quenvail::cgc
