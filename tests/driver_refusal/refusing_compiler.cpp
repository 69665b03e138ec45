// The test seam for driver refusals. The executables of this folder are linked with
// -Wl,--wrap for quenvail::cgc::Compile, so every call of the runtime's compile cache comes here:
// the real compiler runs, and a program whose source holds a marker of refusing_compiler.h gets a
// line added to its GLSL that the GL driver refuses. The runtime, the device and the driver are
// the real ones; nothing of this is in the system's own executables.
#include "refusing_compiler.h"

#include "quenvail/cgc/compiler.h"

using quenvail::cgc::CompileRequest;
using quenvail::cgc::CompileResult;

CompileResult RealCompile(const CompileRequest& request) asm(
    "__real__ZN8quenvail3cgc7CompileERKNS0_14CompileRequestE");
CompileResult WrappedCompile(const CompileRequest& request) asm(
    "__wrap__ZN8quenvail3cgc7CompileERKNS0_14CompileRequestE");

CompileResult WrappedCompile(const CompileRequest& request) {
  CompileResult result = RealCompile(request);
  if (!result.ok) return result;
  const bool vertex = result.shader.stage == quenvail::ShaderStage::Vertex;
  if (request.source.find(refusal_test::kRefusedMarker) != std::string::npos) {
    result.shader.glsl += "#error " + std::string(refusal_test::kRefusedMarker) + "\n";
  }
  // Stages that declare one uniform with two types do not link.
  if (request.source.find(refusal_test::kUnlinkableMarker) != std::string::npos) {
    result.shader.glsl +=
        vertex ? "uniform float qv_test_unlinkable;\n" : "uniform vec2 qv_test_unlinkable;\n";
  }
  result.tokens = quenvail::EncodeShader(result.shader);  // the device is given these
  return result;
}
