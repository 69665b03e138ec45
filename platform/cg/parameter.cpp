// Parameter queries. The compiler lists struct members as leaves ("IN.position") after their
// struct; iterating a program's parameters visits the top-level ones only, while lookup by name
// finds leaves too.
#include "runtime.h"

namespace quenvail::cg {
namespace {

bool IsTopLevel(const Parameter& parameter) {
  return parameter.info->name.find('.') == std::string::npos;
}

CGparameter NextTopLevel(const Program& program, std::size_t from) {
  for (std::size_t i = from; i < program.parameters.size(); ++i)
    if (IsTopLevel(program.parameters[i])) return HandleOf(program.parameters[i]);
  return nullptr;
}

// cgGetNamedParameter's work, between the reports of its call and its result.
CGparameter NamedParameter(CGprogram handle, const char* name) {
  Program* program = FindProgram(handle);
  if (!program) return nullptr;
  if (!name) {
    SetError(CG_INVALID_PARAMETER_ERROR);
    return nullptr;
  }
  const std::string_view wanted = name;  // measured once, not at every parameter
  for (const Parameter& parameter : program->parameters)
    if (parameter.info->name == wanted) return HandleOf(parameter);
  return nullptr;  // not an error: the program simply has no such parameter
}

}  // namespace
}  // namespace quenvail::cg

using namespace quenvail;
using namespace quenvail::cg;

extern "C" {

CGparameter cgGetNamedParameter(CGprogram handle, const char* name) {
  const CallEvent call{
      .call = Call::cgGetNamedParameter, .object = handle, .text = name ? name : "null"};
  ReportCall(call);
  return ReportResult(call, NamedParameter(handle, name));
}

CGparameter cgGetFirstParameter(CGprogram handle, CGenum nameSpace) {
  Program* program = FindProgram(handle);
  if (!program) return nullptr;
  if (nameSpace != CG_PROGRAM) {
    SetError(CG_INVALID_ENUMERANT_ERROR);
    return nullptr;
  }
  return NextTopLevel(*program, 0);
}

CGparameter cgGetNextParameter(CGparameter current) {
  Parameter* parameter = FindParameter(current);
  if (!parameter) return nullptr;
  Program& program = *FindProgram(reinterpret_cast<CGprogram>(parameter->program));
  const std::size_t index = static_cast<std::size_t>(parameter - program.parameters.data());
  if (!IsTopLevel(*parameter)) {
    // The next leaf of the same struct, if any.
    const std::string prefix =
        parameter->info->name.substr(0, parameter->info->name.rfind('.') + 1);
    if (index + 1 < program.parameters.size() &&
        program.parameters[index + 1].info->name.starts_with(prefix))
      return HandleOf(program.parameters[index + 1]);
    return nullptr;
  }
  return NextTopLevel(program, index + 1);
}

CGbool cgIsParameter(CGparameter handle) {
  return FindParameter(handle, Lookup::Quiet) ? CG_TRUE : CG_FALSE;
}

CGprogram cgGetParameterProgram(CGparameter handle) {
  Parameter* parameter = FindParameter(handle);
  return parameter ? reinterpret_cast<CGprogram>(parameter->program) : nullptr;
}

const char* cgGetParameterName(CGparameter handle) {
  ReportCall(Call::cgGetParameterName);
  Parameter* parameter = FindParameter(handle);
  return parameter ? parameter->info->name.c_str() : nullptr;
}

CGtype cgGetParameterType(CGparameter handle) {
  ReportCall({.call = Call::cgGetParameterType, .object = handle});
  Parameter* parameter = FindParameter(handle);
  return parameter ? parameter->type : CG_UNKNOWN_TYPE;
}

const char* cgGetParameterSemantic(CGparameter handle) {
  Parameter* parameter = FindParameter(handle);
  return parameter ? parameter->info->semantic.c_str() : nullptr;
}

CGenum cgGetParameterVariability(CGparameter handle) {
  Parameter* parameter = FindParameter(handle);
  if (!parameter) return CG_ERROR;
  switch (parameter->info->variability) {
    case cgc::Variability::Uniform: return CG_UNIFORM;
    case cgc::Variability::Mixed: return CG_MIXED;
    case cgc::Variability::Varying: return CG_VARYING;
  }
  return CG_ERROR;
}

CGenum cgGetParameterDirection(CGparameter handle) {
  Parameter* parameter = FindParameter(handle);
  if (!parameter) return CG_ERROR;
  switch (parameter->info->direction) {
    case cgc::Direction::In: return CG_IN;
    case cgc::Direction::Out: return CG_OUT;
    case cgc::Direction::InOut: return CG_INOUT;
  }
  return CG_ERROR;
}

CGbool cgIsParameterReferenced(CGparameter handle) {
  Parameter* parameter = FindParameter(handle);
  return parameter && parameter->info->referenced ? CG_TRUE : CG_FALSE;
}

unsigned long cgGetParameterResourceIndex(CGparameter handle) {
  Parameter* parameter = FindParameter(handle);
  if (!parameter || parameter->info->registerIndex < 0) return 0;
  return static_cast<unsigned long>(parameter->info->registerIndex);
}

}  // extern "C"
