// The Cg calls the program makes, while a CallRecorder exists, with their arguments, written from
// the runtime's reports, and the names the recorder gives the handles they return: the context,
// each program by its file, each parameter by the name it was looked up by.
#include <Cg/cg.h>
#include <Cg/cgD3D9.h>

#include <string_view>

#include "call_recorder.h"

namespace demo_test {
namespace {

// Any value other than the two named ones is written as its number, so an unexpected argument
// still shows in the text.
std::string Bool(CGbool value) {
  return value == CG_TRUE ? "CG_TRUE" : value == CG_FALSE ? "CG_FALSE" : std::to_string(value);
}

std::string ProgramType(CGenum type) {
  return type == CG_SOURCE ? "CG_SOURCE" : type == CG_OBJECT ? "CG_OBJECT" : std::to_string(type);
}

// The list is an array of C strings ended by a null entry. A null list gives "null" and a list
// holding only the end entry gives "{}"; the entries "-a" and "-b" give "{-a -b}".
std::string Options(const void* data) {
  const auto options = static_cast<const char* const*>(data);
  if (!options) return "null";
  std::string text = "{";
  for (const char* const* option = options; *option; ++option) {
    if (option != options) text += " ";
    text += *option;
  }
  return text + "}";
}

// The match is on the whole string, so "media/pixel_shader.cg" becomes "program
// media/pixel_shader.cg", not the pixel role.
std::string ProgramRole(std::string_view file) {
  if (file == "vertex_shader.cg") return "my_CGprogram_vertex";
  if (file == "pixel_shader.cg") return "my_CGprogram_pixel";
  return "program " + std::string(file);
}

}  // namespace

// What the event's shared fields mean depends on the call: number is a profile for one, a CGbool
// or a CGtype for another. Each case must therefore cast them for its own call, and list arguments
// in the order the call takes them.
std::string ReportedCgCallText(const quenvail::CallEvent& event, const CallRecorder& recorder) {
  using quenvail::Call;
  const auto text = [&event](const std::vector<std::string>& arguments) {
    return CallText(quenvail::CallName(event.call), arguments);
  };
  // Only whether a pointer was given is written, not the values behind it.
  const auto data = [&event] { return event.data ? "data" : "null"; };
  switch (event.call) {
    case Call::cgCreateContext:
    case Call::cgD3D9GetLatestVertexProfile:
    case Call::cgD3D9GetLatestPixelProfile: return text({});
    case Call::cgD3D9GetOptimalOptions: return text({std::string(event.text)});
    case Call::cgCreateProgramFromFile:
      return text({recorder.NameOf(event.object), ProgramType(static_cast<CGenum>(event.flags)),
                   std::string(event.text),
                   cgGetProfileString(static_cast<CGprofile>(event.number)),
                   std::string(event.entry), Options(event.data)});
    case Call::cgD3D9LoadProgram:
      return text({recorder.NameOf(event.object), Bool(static_cast<CGbool>(event.number)),
                   Hex(event.flags)});
    case Call::cgGetNamedParameter:
      return text({recorder.NameOf(event.object), std::string(event.text)});
    case Call::cgD3D9TypeToSize: return text({cgGetTypeString(static_cast<CGtype>(event.number))});
    case Call::cgD3D9SetDevice:
    case Call::cgDestroyContext:
    case Call::cgDestroyProgram:
    case Call::cgD3D9BindProgram:
    case Call::cgGetParameterType: return text({recorder.NameOf(event.object)});
    case Call::cgD3D9SetUniformMatrix:
    case Call::cgD3D9SetUniform: return text({recorder.NameOf(event.object), data()});
    // Here data is the texture itself, so it is looked up as a handle and not read through.
    case Call::cgD3D9SetTexture:
      return text({recorder.NameOf(event.object), recorder.NameOf(event.data)});
    case Call::cgD3D9ValidateVertexDeclaration:
      return text({recorder.NameOf(event.object),
                   Elements(static_cast<const D3DVERTEXELEMENT9*>(event.data))});
    // A call without a case gives an empty string, not a bare name.
    default: return {};
  }
}

// A parameter's name leaves out its program: "eyePosition" gives "my_CGparam_eyePosition"
// whichever program it was looked up in. Calls without a case give an empty name.
std::string ResultName(const quenvail::CallEvent& event) {
  using quenvail::Call;
  switch (event.call) {
    case Call::cgCreateContext: return "my_CGcontext";
    case Call::cgCreateProgramFromFile: return ProgramRole(event.text);
    case Call::cgGetNamedParameter: return "my_CGparam_" + std::string(event.text);
    default: return {};
  }
}

}  // namespace demo_test
