// Declarations (structs, typedefs, globals, functions), scopes and statements.
#include "checker.h"

#include <algorithm>

#include "glsl_habits.h"

namespace quenvail::cgc {

// Walks the declarations once, in source order, and checks each function body as it is met, so a
// body sees only the names declared above it. What needs the whole unit waits until the loop is
// done: finding the entry, binding calls made through prototypes, and collecting the reachable
// code.
void Checker::Run() {
  for (ast::Decl* decl : unit_.declarations) {
    if (diag_.Full()) return;
    switch (decl->kind) {
      case ast::DeclKind::Struct: DeclareStruct(static_cast<ast::StructDecl*>(decl)); break;
      case ast::DeclKind::Typedef: DeclareTypedef(static_cast<ast::TypedefDecl*>(decl)); break;
      case ast::DeclKind::Var: DeclareGlobal(static_cast<ast::VarDecl*>(decl)); break;
      case ast::DeclKind::Function: DeclareFunction(static_cast<ast::FunctionDecl*>(decl)); break;
    }
  }
  // The list holds definitions only, so a prototype with the entry's name is not enough. Among
  // overloads of that name the first one defined becomes the entry.
  for (FunctionInfo& f : program_.functions)
    if (f.decl->name == entryName_) {
      program_.entry = f.decl;
      break;
    }
  if (!program_.entry) {
    diag_.Error(SourceLocation{0, 1}, Quoted(entryName_) + " not found");
    return;
  }
  // Calls and noted callees are moved from prototypes to definitions before the reachable
  // functions are collected, because only a definition has a body and a FunctionInfo to follow.
  BindPrototypeCalls();
  gifts_.CheckGlobalGifts();
  uses_.CollectReachable();
  gifts_.DropGivenGlobals();
}

// Texture and string give the same type as void. Fields, parameters and locals of these types are
// therefore refused by their callers as having no value type, while DeclareGlobal lets them
// through.
Type Checker::Resolve(const ast::TypeRef& ref) {
  using AB = ast::BaseType;
  switch (ref.base) {
    case AB::Void: return Type{};
    case AB::Struct:
      // DeclareStruct fills in the type only after resolving the fields, so a struct with a member
      // of its own type ends here as well.
      if (!ref.structDecl || !ref.structDecl->resolvedType) {
        diag_.Error(ref.location, "incomplete struct '" + std::string(ref.spelling) + "'");
        return Type::ErrorType();
      }
      return *ref.structDecl->resolvedType;
    case AB::Typedef:
      if (!ref.typedefDecl || !ref.typedefDecl->resolvedType) return Type::ErrorType();
      return *ref.typedefDecl->resolvedType;
    case AB::Sampler:
    case AB::Sampler2D: return Type::Scalar(BaseType::Sampler2D);
    case AB::Sampler1D: return Type::Scalar(BaseType::Sampler1D);
    case AB::Sampler3D: return Type::Scalar(BaseType::Sampler3D);
    case AB::SamplerCube: return Type::Scalar(BaseType::SamplerCube);
    case AB::SamplerRect: return Type::Scalar(BaseType::SamplerRect);
    case AB::Texture:
    case AB::String: return Type{};
    case AB::Bool:
    case AB::Int:
    case AB::Half:
    case AB::Fixed:
    case AB::Float: break;
  }
  // Only the five bases that break out of the switch above get this far, which is why the last arm
  // can stand for Float without a test.
  BaseType base = ref.base == AB::Bool    ? BaseType::Bool
                  : ref.base == AB::Int   ? BaseType::Int
                  : ref.base == AB::Half  ? BaseType::Half
                  : ref.base == AB::Fixed ? BaseType::Fixed
                                          : BaseType::Float;
  switch (ref.shape) {
    case ast::Shape::Scalar: return Type::Scalar(base);
    case ast::Shape::Vector: return Type::Vector(base, ref.columns);
    case ast::Shape::Matrix: return Type::Matrix(base, ref.rows, ref.columns);
  }
  return Type::ErrorType();
}

// Two dimensions are flattened into one array that remembers its row length. For float a[3][4],
// sizes[1] gives rowSize 4 and sizes[0] gives outer 3, so arraySize is 12. A typedef of float[4]
// used as R a[3] gets its rowSize from the typedef and ends as the same type. A plain array keeps
// rowSize 0.
Type Checker::ResolveDeclared(const ast::TypeRef& ref, const std::vector<ast::Expr*>& sizes,
                              const ast::Expr* initializer, SourceLocation at) {
  Type t = Resolve(ref);
  if (sizes.empty() || t.isError()) return t;
  // An array typedef already supplies one dimension, so it leaves room for only one written size.
  // A type held as an array of its rows has no room for even one.
  const int dimensions = static_cast<int>(sizes.size()) + (t.isArray() ? 1 : 0);
  if (dimensions > 2 || t.isTwoDimensional() || t.isRowArray()) {
    diag_.Error(at, t.isRowArray() ? "arrays of arrays are not supported (" + Quoted(t) +
                                         " is an array of its rows)"
                                   : std::string("arrays of more than two dimensions are not "
                                                 "supported"));
    return Type::ErrorType();
  }
  int rowSize = t.isArray() ? t.arraySize : 0;
  // No initializer is passed for the inner size, so it can never be left out: float a[][] is
  // refused as missing a size even when a list follows.
  if (sizes.size() == 2 && !ArraySize(sizes[1], nullptr, at, rowSize)) return Type::ErrorType();
  // The row length is stored in eight bits below, so a longer row would be cut off silently.
  if (rowSize > 255) {
    diag_.Error(at, "rows of more than 255 elements are not supported");
    return Type::ErrorType();
  }
  // ArraySize counts one row per element of the outer list, so for float a[][2] = {1, 2, 3, 4} it
  // would find 4 rows instead of 2. Such a flat list is refused when the row count is left open;
  // with a written count it passes this test.
  const auto* list = ast::As<ast::InitListExpr>(initializer);
  if (!sizes[0] && rowSize > 0 && list &&
      std::none_of(list->elements.begin(), list->elements.end(),
                   [](const ast::Expr* e) { return ast::As<ast::InitListExpr>(e); })) {
    diag_.Error(at, Quoted(TypeName(t.element()) + "[][" + std::to_string(rowSize) + "]") +
                        " takes its rows as lists: { { .. }, { .. } }");
    return Type::ErrorType();
  }
  int outer = 0;
  if (!ArraySize(sizes[0], initializer, at, outer)) return Type::ErrorType();
  // The limit holds for the flattened total: 100 rows of 50 make 5000 elements and are refused,
  // although each size alone is in range. An array of one dimension cannot fail here, as ArraySize
  // has already held it to 4096.
  if (static_cast<std::int64_t>(outer) * std::max(rowSize, 1) > 4096) {
    diag_.Error(at, "array of " + std::to_string(static_cast<std::int64_t>(outer) * rowSize) +
                        " elements out of range");
    return Type::ErrorType();
  }
  t = t.element();
  t.arraySize = outer * std::max(rowSize, 1);
  t.rowSize = static_cast<std::uint8_t>(rowSize);
  return t;
}

// A null `size` stands for empty brackets, and the length is then the number of elements in the
// initializer list. An empty list gives 0 and is refused by the range test. The value stays in 64
// bits until that test has passed, so narrowing it to int loses nothing, and `out` is left alone
// on failure.
bool Checker::ArraySize(const ast::Expr* size, const ast::Expr* initializer, SourceLocation at,
                        int& out) {
  std::int64_t n = 0;
  if (!size) {
    auto* list = ast::As<ast::InitListExpr>(initializer);
    if (!list) {
      diag_.Error(at, "array size missing");
      return false;
    }
    n = static_cast<std::int64_t>(list->elements.size());
  } else if (!ConstInt(size, n)) {
    diag_.Error(size->location, "array size must be a constant integer");
    return false;
  }
  if (n <= 0 || n > 4096) {
    diag_.Error(at, "array size " + std::to_string(n) + " out of range");
    return false;
  }
  out = static_cast<int>(n);
  return true;
}

// A set resolvedType marks a definition as done, so meeting the same node again changes nothing. A
// forward declaration is skipped and leaves its type unset.
void Checker::DeclareStruct(ast::StructDecl* decl) {
  if (!decl->isDefinition || decl->resolvedType) return;
  if (const ast::StructDecl* earlier = EarlierDefinition(decl)) {
    // The same definition again (as two included files may give it) is the same struct.
    if (SameFields(*earlier, *decl)) {
      // Sharing the type, and with it the record, makes values of both declarations
      // interchangeable. The repeat is not added to program_.structs, so the struct is listed
      // once.
      decl->resolvedType = earlier->resolvedType;
    } else {
      diag_.Error(decl->location,
                  "struct '" + std::string(decl->name) + "' redefined with other members");
      // With the error type in place, later uses resolve quietly; left unset, each of them would
      // be reported as an incomplete struct too.
      decl->resolvedType = Keep(Type::ErrorType());
    }
    return;
  }
  auto* record = unit_.Make<StructType>();
  // The number is the count of structs listed so far. Each new struct is listed below, so two
  // unnamed ones cannot get the same name.
  record->name = decl->name.empty()
                     ? unit_.Keep("qv_struct" + std::to_string(program_.structs.size()))
                     : decl->name;
  for (const ast::Field& f : decl->fields) {
    Type ft = ResolveDeclared(f.type, f.arraySizes, nullptr, f.location);
    if (HoldsSamplers(ft) && ft.isArray())
      diag_.Error(f.location, "arrays of samplers are not supported");
    if (ft.isVoid())
      diag_.Error(f.location, "field '" + std::string(f.name) + "' has no value type");
    if (!record->Add(StructField{f.name, ft, f.binding.semantic, f.binding.registerName,
                                 f.qualifiers.isUniform, f.location}))
      diag_.Error(f.location, "duplicate field '" + std::string(f.name) + "'");
  }
  Type t = Type::Scalar(BaseType::Struct);
  t.record = record;
  decl->resolvedType = Keep(t);
  program_.structs.push_back(decl);
  if (!decl->name.empty()) firstStructNamed_.emplace(decl->name, decl);
}

const ast::StructDecl* Checker::EarlierDefinition(const ast::StructDecl* decl) const {
  // Inside a function a struct may reuse a name and is a type of its own, and unnamed structs
  // never repeat one another.
  if (decl->name.empty() || !scopes_.AtFileScope()) return nullptr;
  auto it = firstStructNamed_.find(decl->name);
  return it == firstStructNamed_.end() ? nullptr : it->second;
}

// Compares the fields as they are written, not as they resolve. A typedef name differs from the
// type it stands for, and the sizes [4] and [2 + 2] differ because their printed expressions do.
bool Checker::SameFields(const ast::StructDecl& a, const ast::StructDecl& b) {
  if (a.fields.size() != b.fields.size()) return false;
  for (size_t i = 0; i < a.fields.size(); ++i) {
    const ast::Field& x = a.fields[i];
    const ast::Field& y = b.fields[i];
    if (x.name != y.name || x.type.spelling != y.type.spelling ||
        x.binding.semantic != y.binding.semantic || x.arraySizes.size() != y.arraySizes.size() ||
        x.qualifiers.isUniform != y.qualifiers.isUniform)
      return false;
    for (size_t k = 0; k < x.arraySizes.size(); ++k) {
      const ast::Expr* m = x.arraySizes[k];
      const ast::Expr* n = y.arraySizes[k];
      if ((m == nullptr) != (n == nullptr) || (m && ast::Print(m) != ast::Print(n))) return false;
    }
  }
  return true;
}

void Checker::DeclareTypedef(ast::TypedefDecl* decl) {
  // No initializer is passed, so a typedef must write out all its array sizes.
  decl->resolvedType = Keep(ResolveDeclared(decl->type, decl->arraySizes, nullptr, decl->location));
}

void Checker::DeclareGlobal(ast::VarDecl* var) {
  // A string global (`string name : NAME = "...";`, a name or a note for the tools that load
  // the program) holds its text only: nothing of it reaches the GLSL, so its text is dropped.
  auto* text = ast::As<ast::LiteralExpr>(var->initializer);
  if (var->type.base == ast::BaseType::String && text && text->literal == ast::LiteralKind::String)
    var->initializer = nullptr;
  Type t = ResolveDeclared(var->type, var->arraySizes, var->initializer, var->location);
  var->resolvedType = Keep(t);
  // Begun only when there is an initializer to check, whereas End below runs in either case and so
  // has to accept that nothing was begun.
  if (var->initializer) uses_.BeginGlobal(var);
  CheckVariableInitializer(var, t);
  uses_.End();
  if (HoldsSamplers(t) && !IsUniformGlobal(*var))
    diag_.Error(var->location, "sampler '" + std::string(var->name) + "' must be uniform");
  if (HoldsSamplers(t) && t.isArray())
    diag_.Error(var->location, "arrays of samplers are not supported");
  program_.globals.push_back(var);
  if (functionsNamed_.count(var->name)) RedeclaredAsOtherKind(var->location, var->name);
  // Added after its initializer is checked, so the initializer cannot name the variable itself.
  scopes_.Add(var);
}

void Checker::RedeclaredAsOtherKind(SourceLocation at, std::string_view name) {
  diag_.Error(at, Quoted(name) + " redeclared as a different kind of symbol");
}

void Checker::DeclareFunction(ast::FunctionDecl* fn) {
  // The counterpart of the test in DeclareGlobal: whichever of the two comes second in the source
  // reports the clash. It has to precede the Push, while the lookup still sees file scope alone.
  if (scopes_.Lookup(fn->name)) RedeclaredAsOtherKind(fn->location, fn->name);
  std::vector<const ast::FunctionDecl*>& sameName = functionsNamed_[fn->name];
  Type ret = Resolve(fn->returnType);
  fn->resolvedType = Keep(ret);
  if (HoldsSamplers(ret))
    diag_.Error(fn->location, "function '" + std::string(fn->name) + "' cannot return samplers");
  scopes_.Push();
  for (ast::VarDecl* p : fn->parameters) {
    Type t = ResolveDeclared(p->type, p->arraySizes, nullptr, p->location);
    p->resolvedType = Keep(t);
    if (t.isVoid())
      diag_.Error(p->location, "parameter '" + std::string(p->name) + "' has no value type");
    bool isOut = p->qualifiers.direction == ast::Direction::Out ||
                 p->qualifiers.direction == ast::Direction::InOut;
    if (isOut && HoldsSamplers(t))
      diag_.Error(p->location, "sampler parameter '" + std::string(p->name) + "' cannot be out");
    if (p->initializer) {
      CheckExpr(p->initializer);
      // The default is converted once here. BindUserCall appends this same node to each call that
      // leaves the argument out, so those calls share it.
      Coerce(p->initializer, t);
    }
    scopes_.Add(p);
  }
  if (fn->body) {
    // A definition after a prototype replaces it; one after a definition is an error.
    for (const ast::FunctionDecl* other : sameName)
      if (other->body && SameSignature(other, fn))
        diag_.Error(fn->location, "function '" + std::string(fn->name) + "' redefined");
    // A prototype stays in the list beside its definition. At equal cost CheckCall keeps the
    // earlier of the two, and BindPrototypeCalls later points such calls at the definition.
    // Entering the function before its body is checked lets a call of itself find it.
    sameName.push_back(fn);
    uses_.BeginFunction(fn);
    const WalkGuard guard(walk_);
    walk_ = Walk{.returnType = ret};
    // One return anywhere in the body satisfies the test below, even one inside an if; whether
    // every path returns is not examined.
    sawReturn_ = false;
    CheckBlock(fn->body);
    // GLSL refuses a function with a result and no return statement.
    if (!sawReturn_ && !ret.isVoid() && !ret.isError())
      diag_.Error(fn->location, "function '" + std::string(fn->name) + "' does not return a value");
    uses_.End();
  } else {
    sameName.push_back(fn);
  }
  scopes_.Pop();
}

// Works on resolved types, so the parameters of both functions must be resolved first, and a
// typedef equals its target. Return types are not compared, as a call cannot choose by them. A
// declaration does not count as matching itself.
bool Checker::SameSignature(const ast::FunctionDecl* a, const ast::FunctionDecl* b) {
  if (a == b || a->name != b->name || a->parameters.size() != b->parameters.size()) return false;
  for (size_t i = 0; i < a->parameters.size(); ++i)
    if (!(*a->parameters[i]->resolvedType == *b->parameters[i]->resolvedType)) return false;
  return true;
}

// Null when a prototype has no matching body. Run asks only after all declarations are in, so a
// definition below the call is found too.
const ast::FunctionDecl* Checker::DefinitionOf(const ast::FunctionDecl* fn) const {
  if (fn->body) return fn;
  for (const ast::FunctionDecl* f : FunctionsNamed(fn->name))
    if (f->body && SameSignature(f, fn)) return f;
  return nullptr;
}

// The span views the vector in the map, so it must not be kept while further functions of that
// name are declared.
std::span<const ast::FunctionDecl* const> Checker::FunctionsNamed(std::string_view name) const {
  auto it = functionsNamed_.find(name);
  if (it == functionsNamed_.end()) return {};
  return it->second;
}

void Checker::CheckBlock(ast::BlockStmt* block) {
  scopes_.Push();
  for (ast::Stmt* s : block->statements) {
    if (diag_.Full()) break;
    CheckStmt(s);
  }
  scopes_.Pop();
}

// Gives a branch without braces a scope of its own, so a variable declared as its only statement
// ends with it. The guard puts the depth back on return. A missing else arrives here as null.
void Checker::CheckScoped(ast::Stmt* s) {
  if (!s) return;
  scopes_.Push();
  const WalkGuard guard(walk_);
  ++walk_.conditionDepth;
  CheckStmt(s);
  scopes_.Pop();
}

// Raises loopDepth here and conditionDepth through CheckScoped, since a body may not run at all.
// An if directly inside a loop is thus at loopDepth 1 and conditionDepth 2, and a break in it is
// still accepted.
void Checker::CheckLoopBody(ast::Stmt* body) {
  const WalkGuard guard(walk_);
  ++walk_.loopDepth;
  CheckScoped(body);
}

void Checker::CheckLocal(ast::VarDecl* var) {
  Type t = ResolveDeclared(var->type, var->arraySizes, var->initializer, var->location);
  var->resolvedType = Keep(t);
  if (HoldsSamplers(t)) {
    if (t.isArray()) {
      diag_.Error(var->location, "arrays of samplers are not supported");
    } else {
      // GLSL has no local sampler variables, so the initializer is not checked as a value:
      // GiveSamplers records which sampler the local stands for. Structs that hold samplers take
      // this path as well.
      gifts_.DeclareLocal(var, walk_.conditionDepth);
      if (var->initializer) GiveSamplers(var, "", t, var->initializer, var->location);
    }
    scopes_.Add(var);
    return;
  }
  if (t.isVoid())
    diag_.Error(var->location, "variable '" + std::string(var->name) + "' has no value type");
  CheckVariableInitializer(var, t);
  // As for globals, the name comes into scope after its initializer, so float a = a; in an inner
  // block reads the outer a.
  scopes_.Add(var);
}

void Checker::CheckStmt(ast::Stmt* s) {
  switch (s->kind) {
    case ast::StmtKind::Block: CheckBlock(static_cast<ast::BlockStmt*>(s)); break;
    case ast::StmtKind::Decl:
      for (ast::Decl* d : static_cast<ast::DeclStmt*>(s)->declarations) {
        switch (d->kind) {
          case ast::DeclKind::Var: CheckLocal(static_cast<ast::VarDecl*>(d)); break;
          case ast::DeclKind::Struct: DeclareStruct(static_cast<ast::StructDecl*>(d)); break;
          case ast::DeclKind::Typedef: DeclareTypedef(static_cast<ast::TypedefDecl*>(d)); break;
          case ast::DeclKind::Function:
            diag_.Error(d->location, "functions cannot be declared inside functions");
            break;
        }
      }
      break;
    case ast::StmtKind::Expr: {
      auto* es = static_cast<ast::ExprStmt*>(s);
      // A sampler assignment is handled only as a whole statement. CheckSamplerAssignment returns
      // true when it has dealt with the expression, and everything else is checked as an ordinary
      // value.
      if (es->expression && !CheckSamplerAssignment(es->expression)) CheckExpr(es->expression);
      break;
    }
    case ast::StmtKind::If: {
      auto* is = static_cast<ast::IfStmt*>(s);
      CheckCondition(is->condition);
      CheckScoped(is->thenBranch);
      CheckScoped(is->elseBranch);
      break;
    }
    case ast::StmtKind::For: {
      auto* fs = static_cast<ast::ForStmt*>(s);
      // This scope holds a variable declared in the init for the condition, step and body, and
      // ends it with the loop. The init itself stays outside the raised depths, as it runs exactly
      // once.
      scopes_.Push();
      if (fs->init) CheckStmt(fs->init);
      if (fs->condition) CheckCondition(fs->condition);
      if (fs->step) CheckExpr(fs->step);
      CheckLoopBody(fs->body);
      scopes_.Pop();
      break;
    }
    case ast::StmtKind::While: {
      auto* ws = static_cast<ast::WhileStmt*>(s);
      CheckCondition(ws->condition);
      CheckLoopBody(ws->body);
      break;
    }
    case ast::StmtKind::DoWhile: {
      auto* ds = static_cast<ast::DoWhileStmt*>(s);
      // The body's scope is closed before the condition is checked, so the condition cannot name
      // variables declared in the body, as in C.
      CheckLoopBody(ds->body);
      CheckCondition(ds->condition);
      break;
    }
    case ast::StmtKind::Break:
    case ast::StmtKind::Continue:
      if (walk_.loopDepth == 0)
        diag_.Error(s->location, s->kind == ast::StmtKind::Break ? "'break' outside of a loop"
                                                                 : "'continue' outside of a loop");
      break;
    case ast::StmtKind::Return: {
      auto* rs = static_cast<ast::ReturnStmt*>(s);
      sawReturn_ = true;
      if (rs->value) {
        Type t = CheckExpr(rs->value);
        if (walk_.returnType.isVoid() && !t.isError()) {
          diag_.Error(rs->location, "a void function cannot return a value");
        } else {
          Coerce(rs->value, walk_.returnType);
        }
      } else if (!walk_.returnType.isVoid() && !walk_.returnType.isError()) {
        diag_.Error(rs->location,
                    "return without a value in a function returning " + Quoted(walk_.returnType));
      }
      break;
    }
    case ast::StmtKind::Discard: uses_.CheckProfileDiscard(s->location); break;
  }
}

}  // namespace quenvail::cgc
