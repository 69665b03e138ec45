// The Cg calls the program makes, linked as wrappers (see CMakeLists.txt): while a CallRecorder
// exists each is recorded with its arguments, then made on the real runtime. The handles they
// return are named for their role: the context, each program by its file, each parameter by
// the name it was looked up by.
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

void __real_cgDestroyContext(CGcontext context);
void __wrap_cgDestroyContext(CGcontext context) {
  if (Recording()) Record("cgDestroyContext", {NameOf(context)});
  __real_cgDestroyContext(context);
}

HRESULT __real_cgD3D9SetDevice(IDirect3DDevice9* device);
HRESULT __wrap_cgD3D9SetDevice(IDirect3DDevice9* device) {
  if (Recording()) Record("cgD3D9SetDevice", {NameOf(device)});
  return __real_cgD3D9SetDevice(device);
}

CGprofile __real_cgD3D9GetLatestVertexProfile(void);
CGprofile __wrap_cgD3D9GetLatestVertexProfile(void) {
  if (Recording()) Record("cgD3D9GetLatestVertexProfile", {});
  return __real_cgD3D9GetLatestVertexProfile();
}

CGprofile __real_cgD3D9GetLatestPixelProfile(void);
CGprofile __wrap_cgD3D9GetLatestPixelProfile(void) {
  if (Recording()) Record("cgD3D9GetLatestPixelProfile", {});
  return __real_cgD3D9GetLatestPixelProfile();
}

const char** __real_cgD3D9GetOptimalOptions(CGprofile profile);
const char** __wrap_cgD3D9GetOptimalOptions(CGprofile profile) {
  if (Recording()) Record("cgD3D9GetOptimalOptions", {cgGetProfileString(profile)});
  return __real_cgD3D9GetOptimalOptions(profile);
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

CGbool __real_cgD3D9ValidateVertexDeclaration(CGprogram program, const D3DVERTEXELEMENT9* decl);
CGbool __wrap_cgD3D9ValidateVertexDeclaration(CGprogram program, const D3DVERTEXELEMENT9* decl) {
  if (Recording()) Record("cgD3D9ValidateVertexDeclaration", {NameOf(program), Elements(decl)});
  return __real_cgD3D9ValidateVertexDeclaration(program, decl);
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

CGtype __real_cgGetParameterType(CGparameter parameter);
CGtype __wrap_cgGetParameterType(CGparameter parameter) {
  if (Recording()) Record("cgGetParameterType", {NameOf(parameter)});
  return __real_cgGetParameterType(parameter);
}

DWORD __real_cgD3D9TypeToSize(CGtype type);
DWORD __wrap_cgD3D9TypeToSize(CGtype type) {
  if (Recording()) Record("cgD3D9TypeToSize", {cgGetTypeString(type)});
  return __real_cgD3D9TypeToSize(type);
}

HRESULT __real_cgD3D9SetUniformMatrix(CGparameter parameter, const D3DMATRIX* matrix);
HRESULT __wrap_cgD3D9SetUniformMatrix(CGparameter parameter, const D3DMATRIX* matrix) {
  if (Recording()) Record("cgD3D9SetUniformMatrix", {NameOf(parameter), matrix ? "data" : "null"});
  return __real_cgD3D9SetUniformMatrix(parameter, matrix);
}

HRESULT __real_cgD3D9SetUniform(CGparameter parameter, const void* floats);
HRESULT __wrap_cgD3D9SetUniform(CGparameter parameter, const void* floats) {
  if (Recording()) Record("cgD3D9SetUniform", {NameOf(parameter), floats ? "data" : "null"});
  return __real_cgD3D9SetUniform(parameter, floats);
}

HRESULT __real_cgD3D9SetTexture(CGparameter parameter, IDirect3DBaseTexture9* texture);
HRESULT __wrap_cgD3D9SetTexture(CGparameter parameter, IDirect3DBaseTexture9* texture) {
  if (Recording()) Record("cgD3D9SetTexture", {NameOf(parameter), NameOf(texture)});
  return __real_cgD3D9SetTexture(parameter, texture);
}

HRESULT __real_cgD3D9BindProgram(CGprogram program);
HRESULT __wrap_cgD3D9BindProgram(CGprogram program) {
  if (Recording()) Record("cgD3D9BindProgram", {NameOf(program)});
  return __real_cgD3D9BindProgram(program);
}

void __real_cgDestroyProgram(CGprogram program);
void __wrap_cgDestroyProgram(CGprogram program) {
  if (Recording()) Record("cgDestroyProgram", {NameOf(program)});
  __real_cgDestroyProgram(program);
}

}  // extern "C"
