// The Cg runtime's own bookkeeping: the objects behind the handles, handle lookup and errors
// (its calls are reported by quenvail/platform_observer.h). Handles are serial numbers, never
// reused, so a stale handle is simply not found.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Cg/cg.h"
#include "quenvail/cgc/compiler.h"
#include "quenvail/platform_observer.h"

namespace quenvail::cg {

// What the Direct3D 9 binding keeps for a loaded program (defined by the binding).
struct DeviceProgram;
struct DeviceProgramDeleter {
  void operator()(DeviceProgram* program) const;
};

// Whether the driver refused this compile's GLSL when a program of it was last loaded (kept by
// the binding): such a compile is not a good one for the listing.
bool RefusedByDriver(const cgc::CompileResult& result);

struct Parameter {
  std::uintptr_t id = 0;
  const cgc::Parameter* info = nullptr;  // in its program's compile result
  CGtype type = CG_UNKNOWN_TYPE;
  std::uintptr_t program = 0;
};

struct Program {
  std::uintptr_t id = 0;
  std::uintptr_t context = 0;
  CGprofile profile = CG_PROFILE_UNKNOWN;
  std::string entry;
  std::string source;
  std::string fileName;  // empty for a program given as text
  // The compile's result, shared with the compile cache: a program made again from the same
  // inputs in every frame copies no GLSL.
  std::shared_ptr<const cgc::CompileResult> compiled;
  const CompiledShader& shader() const { return compiled->shader; }
  std::vector<Parameter> parameters;                            // in the compiler's order
  std::unique_ptr<DeviceProgram, DeviceProgramDeleter> device;  // set by cgD3D9LoadProgram
};

struct Context {
  std::uintptr_t id = 0;
  std::vector<std::uintptr_t> programs;  // in creation order
  std::optional<std::string> lastListing;
};

// Looks a handle up; null when it is null or stale, and then the matching error is set unless
// the lookup is quiet.
enum class Lookup { Report, Quiet };
Context* FindContext(CGcontext handle, Lookup lookup = Lookup::Report);
Program* FindProgram(CGprogram handle, Lookup lookup = Lookup::Report);
Parameter* FindParameter(CGparameter handle, Lookup lookup = Lookup::Report);

CGcontext HandleOf(const Context& context);
CGprogram HandleOf(const Program& program);
CGparameter HandleOf(const Parameter& parameter);

Context& NewContext();
void DeleteContext(Context& context);
// An empty program, perhaps one destroyed before (its memory reused).
std::unique_ptr<Program> NewProgram();
// Takes the program into the runtime (giving it and its parameters their handles) and into its
// context's list.
Program& AddProgram(std::unique_ptr<Program> program, Context& context);
void DeleteProgram(Program& program);

// Every program the runtime holds, in creation order.
std::vector<Program*> AllPrograms();

void SetError(CGerror error);

// Counters the binding keeps up to date for LiveRuntimeObjects.
struct BindingCounts {
  int deviceShaders = 0;
  int deviceReferences = 0;
  int textureReferences = 0;
};
BindingCounts& Counts();

// Types: the compiler's structural type as a CGtype, and the shape of a numeric CGtype.
CGtype TypeOf(const cgc::ParameterType& type);
struct NumericShape {
  int rows = 1;
  int columns = 1;
};
std::optional<NumericShape> ShapeOf(CGtype type);

}  // namespace quenvail::cg
