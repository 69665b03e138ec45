// How the Direct3D 9 device tells the shaders' author that the GL driver refused their GLSL, part
// of the compiled-shader contract (compiled_shader.h).
//
// The driver may refuse GLSL that the compiler accepted (a compiler fault, or a stricter driver):
// CreateVertexShader / CreatePixelShader then fail with D3DERR_INVALIDCALL, and a draw whose pair
// does not link fails the same way. Each time it fails so, the device passes the driver's log to
// the sink, with the shader or the pair it refused, so that the author (the Cg runtime) can say
// which of its programs it was. The author lists each refusal once; the device repeats them.
#pragma once

#include <functional>
#include <string>

#include "quenvail/compiled_shader.h"

namespace quenvail {

struct DriverRefusal {
  // The shader the driver did not compile (the other null), or both of a pair it did not link.
  const CompiledShader* vertex = nullptr;
  const CompiledShader* pixel = nullptr;
  std::string log;  // the driver's words
};

using DriverRefusalSink = std::function<void(const DriverRefusal&)>;

// One sink for the process; an empty one drops the reports.
void SetDriverRefusalSink(DriverRefusalSink sink);
void ReportDriverRefusal(const DriverRefusal& refusal);

}  // namespace quenvail
