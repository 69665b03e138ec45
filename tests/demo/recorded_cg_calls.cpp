// The Cg calls the program makes, while a CallRecorder exists, with their arguments. Those the
// runtime reports with every argument are written from its reports; the rest are linked as
// wrappers (see CMakeLists.txt), recorded, then made on the real runtime: the calls that make
// a handle, which is named for its role (the context, each program by its file, each parameter
// by the name it was looked up by), and cgD3D9LoadProgram, whose shadowing and assembler flags
// only this record needs.
#include <Cg/cg.h>
#include <Cg/cgD3D9.h>

#include <cstring>

#include "call_recorder.h"

namespace demo_test {
namespace {

bool Recording() { return CallRecorder::Active() != nullptr; }

void Record(std::string_view name, const std::vector<std::string>& arguments) {
  CallRecorder::Active()->Record(CallText(name, arguments));
}

void Name(const void* handle, std::string name) {
  if (CallRecorder* recorder = CallRecorder::Active()) recorder->Name(handle, std::move(name));
}

std::string NameOf(const void* handle) {
  CallRecorder* recorder = CallRecorder::Active();
  return recorder ? recorder->NameOf(handle) : "?";
}

std::string Text(const char* text) { return text ? text : "null"; }

std::string Bool(CGbool value) {
  return value == CG_TRUE ? "CG_TRUE" : value == CG_FALSE ? "CG_FALSE" : std::to_string(value);
}

std::string ProgramType(CGenum type) {
  return type == CG_SOURCE ? "CG_SOURCE" : type == CG_OBJECT ? "CG_OBJECT" : std::to_string(type);
}

std::string Options(const char** options) {
  if (!options) return "null";
  std::string text = "{";
  for (const char** option = options; *option; ++option) {
    if (option != options) text += " ";
    text += *option;
  }
  return text + "}";
}

std::string ProgramRole(const char* file) {
  if (file && std::strcmp(file, "vertex_shader.cg") == 0) return "my_CGprogram_vertex";
  if (file && std::strcmp(file, "pixel_shader.cg") == 0) return "my_CGprogram_pixel";
  return "program " + Text(file);
}

}  // namespace

std::string ReportedCgCallText(const quenvail::CallEvent& event, const CallRecorder& recorder) {
  using quenvail::Call;
  const auto text = [&event](const std::vector<std::string>& arguments) {
    return CallText(quenvail::CallName(event.call), arguments);
  };
  const auto data = [&event] { return event.data ? "data" : "null"; };
  switch (event.call) {
    case Call::cgD3D9GetLatestVertexProfile:
    case Call::cgD3D9GetLatestPixelProfile: return text({});
    case Call::cgD3D9GetOptimalOptions: return text({std::string(event.text)});
    case Call::cgD3D9TypeToSize: return text({cgGetTypeString(static_cast<CGtype>(event.number))});
    case Call::cgD3D9SetDevice:
    case Call::cgDestroyContext:
    case Call::cgDestroyProgram:
    case Call::cgD3D9BindProgram:
    case Call::cgGetParameterType: return text({recorder.NameOf(event.object)});
    case Call::cgD3D9SetUniformMatrix:
    case Call::cgD3D9SetUniform: return text({recorder.NameOf(event.object), data()});
    case Call::cgD3D9SetTexture:
      return text({recorder.NameOf(event.object), recorder.NameOf(event.data)});
    case Call::cgD3D9ValidateVertexDeclaration:
      return text({recorder.NameOf(event.object),
                   Elements(static_cast<const D3DVERTEXELEMENT9*>(event.data))});
    default: return {};
  }
}

}  // namespace demo_test

using namespace demo_test;

extern "C" {

CGcontext __real_cgCreateContext(void);
CGcontext __wrap_cgCreateContext(void) {
  if (Recording()) Record("cgCreateContext", {});
  CGcontext context = __real_cgCreateContext();
  Name(context, "my_CGcontext");
  return context;
}

CGprogram __real_cgCreateProgramFromFile(CGcontext context, CGenum type, const char* file,
                                         CGprofile profile, const char* entry, const char** args);
CGprogram __wrap_cgCreateProgramFromFile(CGcontext context, CGenum type, const char* file,
                                         CGprofile profile, const char* entry, const char** args) {
  if (Recording()) Record("cgCreateProgramFromFile", {NameOf(context), ProgramType(type), Text(file),
                                     cgGetProfileString(profile), Text(entry), Options(args)});
  CGprogram program = __real_cgCreateProgramFromFile(context, type, file, profile, entry, args);
  Name(program, ProgramRole(file));
  return program;
}

HRESULT __real_cgD3D9LoadProgram(CGprogram program, CGbool shadowing, DWORD assemblerFlags);
HRESULT __wrap_cgD3D9LoadProgram(CGprogram program, CGbool shadowing, DWORD assemblerFlags) {
  if (Recording()) Record("cgD3D9LoadProgram", {NameOf(program), Bool(shadowing), Hex(assemblerFlags)});
  return __real_cgD3D9LoadProgram(program, shadowing, assemblerFlags);
}

CGparameter __real_cgGetNamedParameter(CGprogram program, const char* name);
CGparameter __wrap_cgGetNamedParameter(CGprogram program, const char* name) {
  if (Recording()) Record("cgGetNamedParameter", {NameOf(program), Text(name)});
  CGparameter parameter = __real_cgGetNamedParameter(program, name);
  Name(parameter, "my_CGparam_" + Text(name));
  return parameter;
}

}  // extern "C"
