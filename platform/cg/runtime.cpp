#include "runtime.h"

#include <algorithm>

#include "quenvail/cg_diagnostics.h"

namespace quenvail::cg {
namespace {

struct Runtime {
  std::uintptr_t nextId = 1;
  // Ordered by id (ids only grow, so a new object goes last), so iteration follows creation
  // order and a lookup is a binary search. A program's parameters take the ids right after
  // its own. A context and programs made and destroyed in every frame reuse the memory of
  // the ones before: the tables keep their capacity, and the spare objects theirs.
  std::vector<std::unique_ptr<Context>> contexts;
  std::vector<std::unique_ptr<Program>> programs;
  std::size_t parameterCount = 0;
  std::unique_ptr<Context> spareContext;
  std::vector<std::unique_ptr<Program>> sparePrograms;
  CGerror lastError = CG_NO_ERROR;
  CGerror firstError = CG_NO_ERROR;
  CGerrorCallbackFunc errorCallback = nullptr;
  RuntimeCallSink trace;
  BindingCounts counts;
};

Runtime& State() {
  static Runtime runtime;
  return runtime;
}

std::uintptr_t IdOf(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace

namespace {

// The first object of `table` whose id is not below `id`.
template <class Object>
auto FirstFrom(std::vector<std::unique_ptr<Object>>& table, std::uintptr_t id) {
  return std::lower_bound(table.begin(), table.end(), id,
                          [](const std::unique_ptr<Object>& object, std::uintptr_t wanted) {
                            return object->id < wanted;
                          });
}

// The object of `table` with the handle's id; null, with `error` set when asked, for none.
template <class Object>
Object* FindIn(std::vector<std::unique_ptr<Object>>& table, const void* handle, CGerror error,
               Lookup lookup) {
  auto found = FirstFrom(table, IdOf(handle));
  if (found != table.end() && (*found)->id == IdOf(handle)) return found->get();
  if (lookup == Lookup::Report) SetError(error);
  return nullptr;
}

// Takes the object out of `table`, which holds it.
template <class Object>
std::unique_ptr<Object> TakeOut(std::vector<std::unique_ptr<Object>>& table, std::uintptr_t id) {
  auto found = FirstFrom(table, id);
  std::unique_ptr<Object> object = std::move(*found);
  table.erase(found);
  return object;
}

}  // namespace

Context* FindContext(CGcontext handle, Lookup lookup) {
  return FindIn(State().contexts, handle, CG_INVALID_CONTEXT_HANDLE_ERROR, lookup);
}

Program* FindProgram(CGprogram handle, Lookup lookup) {
  return FindIn(State().programs, handle, CG_INVALID_PROGRAM_HANDLE_ERROR, lookup);
}

// The parameter's program is the last one made before it.
Parameter* FindParameter(CGparameter handle, Lookup lookup) {
  auto& programs = State().programs;
  const std::uintptr_t id = IdOf(handle);
  auto after = FirstFrom(programs, id);
  if (after != programs.begin()) {
    Program& program = **std::prev(after);
    const std::uintptr_t index = id - program.id - 1;
    if (index < program.parameters.size()) return &program.parameters[index];
  }
  if (lookup == Lookup::Report) SetError(CG_INVALID_PARAM_HANDLE_ERROR);
  return nullptr;
}

CGcontext HandleOf(const Context& context) { return reinterpret_cast<CGcontext>(context.id); }
CGprogram HandleOf(const Program& program) { return reinterpret_cast<CGprogram>(program.id); }
CGparameter HandleOf(const Parameter& parameter) {
  return reinterpret_cast<CGparameter>(parameter.id);
}

Context& NewContext() {
  auto& state = State();
  std::unique_ptr<Context> context =
      state.spareContext ? std::move(state.spareContext) : std::make_unique<Context>();
  context->id = state.nextId++;
  state.contexts.push_back(std::move(context));
  return *state.contexts.back();
}

void DeleteContext(Context& context) {
  auto& state = State();
  while (!context.programs.empty()) {
    const auto first = reinterpret_cast<CGprogram>(context.programs.front());
    DeleteProgram(*FindProgram(first, Lookup::Quiet));
  }
  std::unique_ptr<Context> taken = TakeOut(state.contexts, context.id);
  taken->lastListing.reset();
  state.spareContext = std::move(taken);
}

std::unique_ptr<Program> NewProgram() {
  auto& spare = State().sparePrograms;
  if (spare.empty()) return std::make_unique<Program>();
  std::unique_ptr<Program> program = std::move(spare.back());
  spare.pop_back();
  return program;
}

Program& AddProgram(std::unique_ptr<Program> program, Context& context) {
  auto& state = State();
  program->id = state.nextId++;
  program->context = context.id;
  for (Parameter& parameter : program->parameters) {
    parameter.id = state.nextId++;
    parameter.program = program->id;
  }
  state.parameterCount += program->parameters.size();
  context.programs.push_back(program->id);
  state.programs.push_back(std::move(program));
  return *state.programs.back();
}

void DeleteProgram(Program& program) {
  // A few programs are kept for reuse (the frame's two), emptied of all they held.
  constexpr std::size_t kSparePrograms = 4;
  auto& state = State();
  state.parameterCount -= program.parameters.size();
  if (Context* owner = FindContext(reinterpret_cast<CGcontext>(program.context), Lookup::Quiet)) {
    std::erase(owner->programs, program.id);
  }
  std::unique_ptr<Program> taken = TakeOut(state.programs, program.id);
  taken->device.reset();  // releases its device shader
  taken->compiled.reset();
  taken->parameters.clear();
  taken->entry.clear();
  taken->source.clear();
  if (state.sparePrograms.size() < kSparePrograms) state.sparePrograms.push_back(std::move(taken));
}

std::vector<Program*> AllPrograms() {
  std::vector<Program*> all;
  for (auto& program : State().programs) all.push_back(program.get());
  return all;
}

void SetError(CGerror error) {
  auto& state = State();
  state.lastError = error;
  if (state.firstError == CG_NO_ERROR) state.firstError = error;
  if (state.errorCallback) state.errorCallback();
}

void Trace(std::string_view call) {
  if (State().trace) State().trace(call);
}

void Trace(std::string_view call, std::string_view argument) {
  if (!State().trace) return;
  // "call(argument)", on the stack when it fits (the file names and names a frame passes).
  char line[256];
  const std::size_t length = call.size() + argument.size() + 2;
  if (length <= sizeof line) {
    char* end = std::copy(call.begin(), call.end(), line);
    *end++ = '(';
    end = std::copy(argument.begin(), argument.end(), end);
    *end = ')';
    State().trace(std::string_view(line, length));
    return;
  }
  std::string entry;
  entry.append(call).append("(").append(argument).append(")");
  State().trace(entry);
}

BindingCounts& Counts() { return State().counts; }

RuntimeObjects LiveRuntimeObjects() {
  const auto& state = State();
  RuntimeObjects objects;
  objects.contexts = static_cast<int>(state.contexts.size());
  objects.programs = static_cast<int>(state.programs.size());
  objects.parameters = static_cast<int>(state.parameterCount);
  objects.deviceShaders = state.counts.deviceShaders;
  objects.deviceReferences = state.counts.deviceReferences;
  objects.textureReferences = state.counts.textureReferences;
  return objects;
}

void SetRuntimeCallTrace(RuntimeCallSink sink) { State().trace = std::move(sink); }

}  // namespace quenvail::cg

using namespace quenvail;
using namespace quenvail::cg;

extern "C" {

CGerror cgGetError(void) {
  Trace("cgGetError");
  CGerror error = State().lastError;
  State().lastError = CG_NO_ERROR;
  return error;
}

CGerror cgGetFirstError(void) {
  Trace("cgGetFirstError");
  CGerror error = State().firstError;
  State().firstError = CG_NO_ERROR;
  return error;
}

const char* cgGetErrorString(CGerror error) {
  switch (error) {
    case CG_NO_ERROR: return "No error has occurred.";
    case CG_COMPILER_ERROR: return "The compile returned an error.";
    case CG_INVALID_PARAMETER_ERROR: return "The parameter used is invalid.";
    case CG_INVALID_PROFILE_ERROR: return "The profile is not supported.";
    case CG_PROGRAM_LOAD_ERROR: return "The program could not load.";
    case CG_PROGRAM_BIND_ERROR: return "The program could not bind.";
    case CG_PROGRAM_NOT_LOADED_ERROR: return "The program must be loaded before this operation.";
    case CG_UNSUPPORTED_GL_EXTENSION_ERROR: return "An unsupported extension was required.";
    case CG_INVALID_VALUE_TYPE_ERROR: return "An unknown value type was given.";
    case CG_NOT_MATRIX_PARAM_ERROR: return "The parameter is not of matrix type.";
    case CG_INVALID_ENUMERANT_ERROR: return "The enumerant parameter has an invalid value.";
    case CG_NOT_4x4_MATRIX_ERROR: return "The parameter must be a 4x4 matrix type.";
    case CG_FILE_READ_ERROR: return "The file could not be read.";
    case CG_FILE_WRITE_ERROR: return "The file could not be written.";
    case CG_NVPARSE_ERROR: return "nvparse could not parse the program.";
    case CG_MEMORY_ALLOC_ERROR: return "Memory allocation failed.";
    case CG_INVALID_CONTEXT_HANDLE_ERROR: return "Invalid context handle.";
    case CG_INVALID_PROGRAM_HANDLE_ERROR: return "Invalid program handle.";
    case CG_INVALID_PARAM_HANDLE_ERROR: return "Invalid parameter handle.";
    case CG_UNKNOWN_PROFILE_ERROR: return "The specified profile is unknown.";
    case CG_VAR_ARG_ERROR: return "The variable arguments were specified incorrectly.";
    case CG_INVALID_DIMENSION_ERROR: return "The dimension value is invalid.";
    case CG_ARRAY_PARAM_ERROR: return "The parameter must be an array.";
    case CG_OUT_OF_ARRAY_BOUNDS_ERROR: return "Index into the array is out of bounds.";
  }
  return "Unknown error.";
}

void cgSetErrorCallback(CGerrorCallbackFunc func) {
  Trace("cgSetErrorCallback");
  State().errorCallback = func;
}

CGerrorCallbackFunc cgGetErrorCallback(void) { return State().errorCallback; }

}  // extern "C"
