// What checked code uses, and what of it is compiled: each function's calls, the globals and
// parameters it names, the member paths it reads and what the profile lacks in it are noted
// while it is checked; once all is checked, the walk from the entry takes in what it reaches
// (the profile's rules and warnings hold from there on), so that the rest of the file is only
// checked.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ast.h"
#include "builtins.h"
#include "check.h"
#include "noted_set.h"
#include "profile.h"
#include "quenvail/cgc/diagnostics.h"

namespace quenvail::cgc {

class Reachability;

class Uses {
 public:
  Uses(CheckedProgram& program, const ProfileCapabilities& caps, Diagnostics& diagnostics)
      : program_(program), caps_(caps), diag_(diagnostics) {}

  // Where what is noted goes: the definition `fn` (added to the program's functions), the
  // initialiser of `var`, or after End() what every compile keeps (parameter defaults, which
  // calls copy).
  void BeginFunction(const ast::FunctionDecl* fn);
  void BeginGlobal(const ast::VarDecl* var);
  void End();
  // The function being checked, an index into the program's functions; -1 outside them.
  int CurrentFunction() const { return current_; }
  const FunctionInfo* InfoOf(const ast::FunctionDecl* fn);

  void NoteReference(const ast::VarDecl* var);
  void NoteCall(const ast::FunctionDecl* fn);
  // A read of a struct global or parameter, or of a member path below one; `e` is a whole
  // expression (a member access that is the base of another belongs to that one).
  void NoteRead(const ast::Expr* e);

  // The profile's rules, from its capabilities: its library functions and statements.
  void CheckProfileFunction(const BuiltinInfo& info, SourceLocation at);
  void CheckProfileDiscard(SourceLocation at);
  // Something the profile lacks: an error only once the code is known to be compiled.
  void ProfileError(SourceLocation at, std::string message);
  // A warning is listed only once the code is known to be compiled: a function no entry
  // reaches (say, of an included header) adds nothing to the listing.
  void Warning(SourceLocation at, std::string message);

  // Once all functions are known: every call noted is bound to its definition, where
  // `definitionOf` gives one.
  void BindCallees(
      const std::function<const ast::FunctionDecl*(const ast::FunctionDecl*)>& definitionOf);
  // The entry and what it calls, and the initialisers of the globals they name (and of the
  // globals those name), are compiled: they fill the program's reachable, referenced and
  // fieldsRead, and their profile errors and warnings are reported.
  void CollectReachable();

 private:
  struct GlobalInit {
    const ast::VarDecl* var = nullptr;
    FunctionInfo uses;  // of its initialiser
  };

  FunctionInfo& Collecting();
  // Collecting()'s list number in noted_: functions from 0, then the parameter defaults, then
  // the global initialisers.
  int CollectingList() const;
  // Appends the read of `root` at `path` to `reads` unless it holds it (`list` numbers it in
  // notedReads_).
  void NoteFieldRead(std::vector<FieldRead>& reads, int list, const ast::VarDecl* root,
                     std::span<const std::string_view> path);
  // Post-order walk: callees land before their callers; a call back into an open function
  // is recursion, which the profiles cannot run.
  void Visit(const ast::FunctionDecl* fn, Reachability& walk);
  // Takes in what compiled code uses; profile restrictions hold from here on.
  void Use(const FunctionInfo& uses);

  CheckedProgram& program_;
  const ProfileCapabilities& caps_;
  Diagnostics& diag_;
  std::unordered_map<const ast::FunctionDecl*, std::size_t> functionIndex_;  // into functions
  std::size_t indexed_ = 0;  // functions in functionIndex_
  std::vector<GlobalInit> globalInits_;
  FunctionInfo alwaysUsed_;
  int current_ = -1;                                    // into program_.functions
  int currentGlobal_ = -1;                              // into globalInits_
  std::unordered_set<const ast::VarDecl*> referenced_;  // of program_.referenced
  // What each list of calls and references (by CollectingList()) holds, and each list of reads
  // (kProgramList: program_.fieldsRead).
  static constexpr int kProgramList = std::numeric_limits<int>::min();
  NotedSet noted_;
  NotedSet notedReads_;
  std::vector<std::string_view> readPath_;  // NoteRead's member path
};

}  // namespace quenvail::cgc
