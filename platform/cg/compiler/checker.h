// The checker's own interface: one walk over the unit, split by what it decides into files
// that each define one section of the class below; the names in scope are Scopes' (scopes.h),
// what code uses, what the entry reaches and the profile's rules are Uses' (uses.h), which
// sampler a sampler variable was given is SamplerGifts' (sampler_gifts.h). check.h is what the
// other stages see.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ast.h"
#include "builtins.h"
#include "check.h"
#include "profile.h"
#include "sampler_gifts.h"
#include "scopes.h"
#include "uses.h"

namespace quenvail::cgc {

// A type as messages quote it: 'float4'. Built piecewise: GCC 12 misreads "'" + std::string as
// overlapping copies (-Wrestrict).
inline std::string Quoted(const Type& t) {
  std::string s = "'";
  s += TypeName(t);
  s += '\'';
  return s;
}

// A name as messages quote it: 'name'.
inline std::string Quoted(std::string_view name) {
  std::string s = "'";
  s += name;
  s += '\'';
  return s;
}

class Checker {
 public:
  Checker(ast::TranslationUnit& unit, Profile profile, std::string_view entryName,
          Diagnostics& diagnostics, CheckedProgram& program)
      : unit_(unit), caps_(CapabilitiesOf(profile)), diag_(diagnostics), program_(program),
        entryName_(entryName) {}

  // Declares and checks the whole unit, then collects what the entry reaches.
  void Run();

 private:
  // ---- check_declarations.cpp: declarations and statements (scopes.h: names in scope) ---------

  // A type kept for the unit's lifetime, and an expression's type slot set to one (defined
  // here: every check calls them).
  const Type* Keep(const Type& t) { return unit_.Make<Type>(t); }
  Type Set(ast::Expr* e, const Type& t) {
    e->type = Keep(t);
    return t;
  }

  Type Resolve(const ast::TypeRef& ref);

  // The declared type with its array sizes, the first taken from the initialiser for `[]`.
  // Two dimensions (float2 c[4][4], or an array of a typedef'd array) make one array of all
  // the elements, row after row.
  Type ResolveDeclared(const ast::TypeRef& ref, const std::vector<ast::Expr*>& sizes,
                       const ast::Expr* initializer, SourceLocation at);

  // One dimension's size: a constant, or for `[]` the length of the initialiser's list.
  bool ArraySize(const ast::Expr* size, const ast::Expr* initializer, SourceLocation at, int& out);

  void DeclareStruct(ast::StructDecl* decl);

  const ast::StructDecl* EarlierDefinition(const ast::StructDecl* decl) const;

  // Member by member the same names, types as written, array sizes and semantics.
  static bool SameFields(const ast::StructDecl& a, const ast::StructDecl& b);

  void DeclareTypedef(ast::TypedefDecl* decl);

  void DeclareGlobal(ast::VarDecl* var);

  // A global variable and a function of one name: C allows neither order, nor does GLSL.
  void RedeclaredAsOtherKind(SourceLocation at, std::string_view name);

  void DeclareFunction(ast::FunctionDecl* fn);

  static bool SameSignature(const ast::FunctionDecl* a, const ast::FunctionDecl* b);

  // The definition a call binds to: the function itself, or the later definition of a
  // prototype (looked up once all functions are known, see CollectReachable).
  const ast::FunctionDecl* DefinitionOf(const ast::FunctionDecl* fn) const;

  // The functions of this name declared so far, in source order (prototypes among them).
  std::span<const ast::FunctionDecl* const> FunctionsNamed(std::string_view name) const;

  void CheckBlock(ast::BlockStmt* block);

  // A branch or a loop body: run under a condition.
  void CheckScoped(ast::Stmt* s);

  void CheckLoopBody(ast::Stmt* body);

  void CheckLocal(ast::VarDecl* var);

  void CheckStmt(ast::Stmt* s);

  // ---- check_expressions.cpp: expression typing and conversions -------------------------------

  // A compile-time integer: literals, const variables with such initialisers, arithmetic.
  bool ConstInt(const ast::Expr* e, std::int64_t& v, int depth = 0);

  void Wrap(ast::Expr*& slot, const Type& to);

  // Converts the checked expression in `slot` to `to`, reporting what Cg would.
  bool Coerce(ast::Expr*& slot, const Type& to);

  void CheckCondition(ast::Expr*& slot);

  bool RequireLvalue(const ast::Expr* e);

  // Samplers are given by assignment statements alone (CheckSamplerAssignment); the values of a
  // struct holding samplers are assigned as any others.
  bool IsLvalue(const ast::Expr* e) const;

  bool IsWritable(const ast::Expr* e) const;

  // What an expression is checked as: a value of its own; the base of a member access, which
  // reads the member alone; or the base of an index, as the row c[i] of c[i][j] may only be.
  enum class Operand { Value, MemberBase, IndexBase };

  Type CheckExpr(ast::Expr*& slot, Operand operand = Operand::Value);

  Type CheckExprKind(ast::Expr*& slot, Operand operand);

  Type CheckLiteral(ast::LiteralExpr* lit);

  Type CheckName(ast::NameExpr* name);

  Type CheckUnary(ast::UnaryExpr* u);

  // The operand type and result type of `a op b`; error type when invalid (reported).
  bool BinaryTypes(ast::BinaryOp op, const Type& a, const Type& b, SourceLocation at,
                   Type& operands, Type& result);

  Type CheckBinary(ast::BinaryExpr* b);

  Type CheckAssign(ast::AssignExpr* a);

  Type CheckConditional(ast::ConditionalExpr* c);

  Type CheckCast(ast::CastExpr* c);

  // (S)0: every member of S takes the scalar; the generator writes it once per member, so it
  // must be a value without effects, and S must hold only values.
  bool FillStruct(const ast::Expr* scalar, const Type& target);

  static bool HoldsOnlyValues(const Type& t);

  // S(a, b, ...): one argument per member, converted to it; S(x) with a scalar fills them all.
  Type CheckStructConstructor(ast::ConstructorExpr* ctor, const Type& target);

  Type CheckConstructor(ast::ConstructorExpr* ctor);

  // An int or bool matrix is built row by row: from scalars, or from whole rows.
  static bool IsRowsOrComponents(const std::vector<ast::Expr*>& args, const Type& target);

  // The components of a constant integer scalar or vector (literals, const variables,
  // constructors, conversions, negation, sums and products of them); false when `e` is not one.
  bool ConstIntComponents(const ast::Expr* e, std::array<std::int64_t, 4>& out, int depth = 0);

  // GLSL takes only a constant expression as a texel offset, so the offset is folded to one
  // (literals in a constructor), within the range every GL driver supports.
  void FoldTexelOffset(ast::Expr*& slot, std::string_view function);

  // `indexedFurther`: ix is the base of another index.
  Type CheckIndex(ast::IndexExpr* ix, bool indexedFurther);

  Type CheckMember(ast::MemberExpr* m);

  // ---- check_calls.cpp: calls and overloads ---------------------------------------------------

  std::string ArgumentList(const Type* args, int count);

  // Cost of calling `fn` with the arguments, or a cost of at least kNone when it cannot be.
  int CallCost(const ast::FunctionDecl* fn, const Type* args, int count);

  void CheckOutArgument(ast::Expr* arg, const Type& param);

  Type CheckCall(ast::CallExpr* call);

  // Binds the call to `fn`; a prototype is replaced by its definition once all functions are
  // known (BindPrototypeCalls).
  Type BindUserCall(ast::CallExpr* call, const ast::FunctionDecl* fn);

  Type BindBuiltinCall(ast::CallExpr* call, const BuiltinMatch& match);

  // Once all functions are known, calls of prototypes are bound to their definitions.
  void BindPrototypeCalls();

  // ---- check_initializers.cpp: initialisers ---------------------------------------------------

  // An array of vectors or matrices initialised from plain values: one value per element, or
  // flat as in C (float2 k[2] = { 0, 1, 2, 3 }) when a value is narrower than an element, the
  // values then grouped into one list per element. With `sizeFromList` the array was declared
  // `[]` and takes the number of elements the list makes. False (nothing checked) when the
  // list is not of that form.
  bool CheckPlainArrayList(ast::InitListExpr* list, const Type& target, int* sizeFromList);

  // A two-dimensional array takes a list of its rows, each a list, or one flat list of all its
  // elements; either becomes the flat list of the elements, row after row.
  void CheckTwoDimensionalList(ast::Expr*& slot, const Type& target);

  // Checks an initialiser against the declared type; lists take the type's structure.
  // `sizeFromList` (for an array declared `[]`) receives the number of elements the list makes.
  void CheckInitializer(ast::Expr*& slot, const Type& target, int* sizeFromList = nullptr);

  // A const must be initialised, from a value it holds whole.
  void CheckVariableInitializer(ast::VarDecl* var, const Type& t);

  // ---- check_samplers.cpp: samplers given by initialiser or assignment (sampler_gifts.h) ------

  // The type a path names by the declarations alone, before it is checked; null when `e` is no
  // path of known members.
  const Type* DeclaredPathType(const ast::Expr* e) const;

  // Gives the samplers of `root`'s `member` (of type `target`) those of the path `value`.
  void GiveSamplers(const ast::VarDecl* root, const std::string& member, const Type& target,
                    ast::Expr*& value, SourceLocation at);

  // `path = value;` where the path holds samplers; false for any other statement.
  bool CheckSamplerAssignment(ast::Expr* e);

  // ---- state ---------------------------------------------------------------------------------

  ast::TranslationUnit& unit_;
  const ProfileCapabilities& caps_;
  Diagnostics& diag_;
  CheckedProgram& program_;
  std::string_view entryName_;

  // Declarations (check_declarations.cpp).
  Scopes scopes_{diag_};
  // Every function declared so far by name, in source order.
  std::unordered_map<std::string_view, std::vector<const ast::FunctionDecl*>> functionsNamed_;
  std::unordered_map<std::string_view, const ast::StructDecl*> firstStructNamed_;

  // What code uses (uses.cpp).
  Uses uses_{program_, caps_, diag_};

  // Calls (check_calls.cpp).
  std::vector<ast::CallExpr*> prototypeCalls_;

  // Samplers (check_samplers.cpp).
  SamplerGifts gifts_{program_, uses_, diag_, entryName_,
                      [this](const ast::FunctionDecl* fn) { return DefinitionOf(fn); }};

  // Where the walk is: what the statement or expression being checked lies inside. A construct
  // changes it only under a WalkGuard, which puts back the whole on leaving, by any return.
  struct Walk {
    Type returnType;                 // of the function being checked
    int loopDepth = 0;               // loops around the statement: 'break' and 'continue' need one
    int conditionDepth = 0;          // branches and loop bodies around the statement
    int expressionDepth = 0;         // expressions around the one being checked, up to a limit
    bool initializingConst = false;  // in a const's initialiser: truncation is an error
    bool givingSamplers = false;     // in the target of a sampler assignment: names are not read
  };
  class WalkGuard {
   public:
    explicit WalkGuard(Walk& walk) : walk_(walk), saved_(walk) {}
    ~WalkGuard() { walk_ = saved_; }
    WalkGuard(const WalkGuard&) = delete;
    WalkGuard& operator=(const WalkGuard&) = delete;

   private:
    Walk& walk_;
    const Walk saved_;
  };
  Walk walk_;

  // What the walk has found.
  bool sawReturn_ = false;      // the function being checked has a return statement
  bool depthReported_ = false;  // the unit has an expression nested too deeply (reported once)
};

}  // namespace quenvail::cgc
