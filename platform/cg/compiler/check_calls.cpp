// Calls: overload resolution among the program's functions and the library.
//
// Where the rules come from: the Cg Toolkit's language reference (Cg_language, on function
// overloading) resolves a call as C++ does, among the candidates that take the arguments by
// implicit conversions, the best being the one whose conversions rank lowest. The ranks are
// ConversionCost's (types.cpp): exact, precision (among half, fixed and float), base change
// (among bool, int and the float types), a scalar spread to a vector or matrix, truncation.
// Summing them over the arguments, instead of comparing argument by argument, is this
// compiler's reading of "best"; of two different signatures at the same cost the call is
// ambiguous. The program's functions are tried first and the library only where none takes
// the arguments, so a function of the program may take a library name. Out parameters take an
// argument of their own type or precision only, since the value is written back to it.
#include "checker.h"

#include "glsl_habits.h"

namespace quenvail::cgc {

namespace {

constexpr int kMaxArguments = 32;

}  // namespace

std::string Checker::ArgumentList(const Type* args, int count) {
  std::string s = "(";
  for (int i = 0; i < count; ++i) {
    if (i) s += ", ";
    s += TypeName(args[i]);
  }
  return s + ")";
}

int Checker::CallCost(const ast::FunctionDecl* fn, const Type* args, int count) {
  const int kNone = ConversionCost(Conversion::None);
  int params = static_cast<int>(fn->parameters.size());
  if (count > params) return kNone;
  for (int i = count; i < params; ++i)
    if (!fn->parameters[i]->initializer) return kNone;
  int cost = 0;
  for (int i = 0; i < count; ++i) {
    const ast::VarDecl* p = fn->parameters[i];
    Conversion c = ImplicitConversion(args[i], *p->resolvedType);
    bool isOut = p->qualifiers.direction == ast::Direction::Out ||
                 p->qualifiers.direction == ast::Direction::InOut;
    if (isOut && c != Conversion::Exact && c != Conversion::Precision) return kNone;
    cost += ConversionCost(c);
  }
  return cost;
}

void Checker::CheckOutArgument(ast::Expr* arg, const Type& param) {
  if (!RequireLvalue(arg)) return;
  if (GlslTypeName(*arg->type) != GlslTypeName(param) || arg->type->arraySize != param.arraySize)
    diag_.Error(arg->location, "out argument of type " + Quoted(*arg->type) +
                                   " for a parameter of type " + Quoted(param));
}

Type Checker::CheckCall(ast::CallExpr* call) {
  int count = static_cast<int>(call->arguments.size());
  bool argsOk = true;
  for (ast::Expr*& arg : call->arguments)
    if (CheckExpr(arg).isError()) argsOk = false;
  if (!argsOk) return Set(call, Type::ErrorType());
  if (scopes_.Lookup(call->callee)) {
    // As in C, the innermost declaration of the name is what is called.
    diag_.Error(call->location, Quoted(call->callee) + " is a variable here, not a function");
    return Set(call, Type::ErrorType());
  }
  if (count > kMaxArguments) {
    diag_.Error(call->location,
                "too many arguments in the call of '" + std::string(call->callee) + "'");
    return Set(call, Type::ErrorType());
  }
  Type args[kMaxArguments];
  for (int i = 0; i < count; ++i) args[i] = *call->arguments[i]->type;

  // The program's own functions first; the library where none fits.
  const int kNone = ConversionCost(Conversion::None);
  const ast::FunctionDecl* best = nullptr;
  int bestCost = kNone;
  bool ambiguous = false;
  bool anyNamed = false;
  for (const ast::FunctionDecl* fn : FunctionsNamed(call->callee)) {
    anyNamed = true;
    int cost = CallCost(fn, args, count);
    if (cost >= kNone) continue;
    if (cost < bestCost) {
      best = fn;
      bestCost = cost;
      ambiguous = false;
    } else if (cost == bestCost && !SameSignature(best, fn)) {
      ambiguous = true;
    }
  }
  if (best) {
    if (ambiguous)
      diag_.Error(call->location, "ambiguous call to '" + std::string(call->callee) + "'");
    return BindUserCall(call, best);
  }
  BuiltinMatch match;
  BuiltinLookup found = ResolveBuiltin(call->callee, args, count, match);
  if (found == BuiltinLookup::Match) return BindBuiltinCall(call, match);
  if (found == BuiltinLookup::NotFound && !anyNamed) {
    diag_.Error(call->location, "undefined function '" + std::string(call->callee) + "'" +
                                    GlslNameHint(call->callee));
  } else {
    diag_.Error(call->location, "no overload of '" + std::string(call->callee) + "' takes " +
                                    ArgumentList(args, count));
  }
  return Set(call, Type::ErrorType());
}

Type Checker::BindUserCall(ast::CallExpr* call, const ast::FunctionDecl* fn) {
  call->function = fn;
  if (!fn->body) prototypeCalls_.push_back(call);
  uses_.NoteCall(fn);
  for (size_t i = call->arguments.size(); i < fn->parameters.size(); ++i)
    call->arguments.push_back(fn->parameters[i]->initializer);
  for (size_t i = 0; i < call->arguments.size(); ++i) {
    const ast::VarDecl* p = fn->parameters[i];
    if (p->qualifiers.direction == ast::Direction::Out ||
        p->qualifiers.direction == ast::Direction::InOut) {
      CheckOutArgument(call->arguments[i], *p->resolvedType);
    } else {
      Coerce(call->arguments[i], *p->resolvedType);
    }
    if (HoldsSamplers(*p->resolvedType) && !IsVariablePath(call->arguments[i]))
      diag_.Error(call->arguments[i]->location,
                  "samplers are passed by the name of a parameter or one of its members");
    else if (p->resolvedType->isStruct() && HoldsSamplers(*p->resolvedType))
      gifts_.PathHoldsGiven(call->arguments[i], *p->resolvedType);
  }
  return Set(call, *fn->resolvedType);
}

Type Checker::BindBuiltinCall(ast::CallExpr* call, const BuiltinMatch& match) {
  const BuiltinInfo& info = GetBuiltin(match.id);
  uses_.CheckProfileFunction(info, call->location);
  call->intrinsic = match.id;
  bool rowArray = match.result.isRowArray();
  for (int i = 0; i < match.paramCount; ++i) rowArray = rowArray || match.params[i].isRowArray();
  if (rowArray) {
    diag_.Error(call->location, Quoted(info.name) +
                                    " does not take int or bool "
                                    "matrices; convert them to float matrices first");
    return Set(call, Type::ErrorType());
  }
  for (int i = 0; i < match.paramCount; ++i) {
    if (match.isOut[i]) {
      CheckOutArgument(call->arguments[i], match.params[i]);
    } else {
      Coerce(call->arguments[i], match.params[i]);
    }
  }
  if (info.offsetArg >= 0) FoldTexelOffset(call->arguments[info.offsetArg], info.name);
  return Set(call, match.result);
}

void Checker::BindPrototypeCalls() {
  for (ast::CallExpr* call : prototypeCalls_) {
    const ast::FunctionDecl* def = DefinitionOf(call->function);
    if (!def) {
      diag_.Error(call->location, "function '" + std::string(call->callee) + "' has no body");
      continue;
    }
    call->function = def;
  }
  uses_.BindCallees([this](const ast::FunctionDecl* fn) { return DefinitionOf(fn); });
}

}  // namespace quenvail::cgc
