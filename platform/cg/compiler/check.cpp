/*
 * Runs the checker over a unit and answers, from the lists it leaves in CheckedProgram, which
 * variables and struct members reachable code uses. Check builds the lookups after the walk,
 * because entries past NotedSet::kSearched are found only through them, and a query made earlier
 * would miss those entries. Success is judged by the errors added during the call, so ones already
 * in the same Diagnostics do not count.
 */
#include "check.h"

#include <algorithm>

#include "checker.h"

namespace quenvail::cgc {

// The first NotedSet::kSearched entries of each list are searched, the rest looked up.
bool CheckedProgram::IsReferenced(const ast::VarDecl* decl) const {
  const std::size_t searched = std::min(referenced.size(), NotedSet::kSearched);
  return std::find(referenced.begin(), referenced.begin() + searched, decl) !=
             referenced.begin() + searched ||
         (referenced.size() > searched && lookups_.Contains(kReferenced, decl));
}

bool CheckedProgram::IsFieldRead(const ast::VarDecl* root,
                                 std::span<const std::string_view> members) const {
  // A read path that `members` begins, or one that begins `members`.
  const std::size_t searched = std::min(fieldsRead.size(), NotedSet::kSearched);
  for (std::size_t i = 0; i < searched; ++i) {
    const FieldRead& f = fieldsRead[i];
    if (f.root != root) continue;
    const std::size_t common = std::min(f.members.size(), members.size());
    // Comparing only the common length tests both directions at once: {inner} matches {inner, b},
    // while {inner, a} and {inner, b} do not match.
    if (std::equal(members.begin(), members.begin() + common, f.members.begin())) return true;
  }
  if (fieldsRead.size() <= searched) return false;
  if (lookups_.Contains(kReadPrefix, root, members)) return true;
  // Strictly shorter paths are enough here, since a read of exactly `members` is already indexed
  // as a prefix of itself.
  for (std::size_t n = 0; n < members.size(); ++n)
    if (lookups_.Contains(kReadPath, root, members.first(n))) return true;
  return false;
}

void CheckedProgram::BuildLookups() {
  for (std::size_t i = NotedSet::kSearched; i < referenced.size(); ++i)
    lookups_.Insert(kReferenced, referenced[i]);
  for (std::size_t i = NotedSet::kSearched; i < fieldsRead.size(); ++i) {
    const std::span<const std::string_view> path = fieldsRead[i].members;
    lookups_.Insert(kReadPath, fieldsRead[i].root, path);
    for (std::size_t n = 0; n <= path.size(); ++n)
      lookups_.Insert(kReadPrefix, fieldsRead[i].root, path.first(n));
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
  Checker checker(unit, profile, entry, diagnostics, program);
  checker.Run();
  program.BuildLookups();
  return diagnostics.ErrorCount() == errorsBefore;
}

}  // namespace quenvail::cgc
