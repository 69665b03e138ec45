// The fixed-function pipeline, written as shaders of the compiled-shader contract: used for
// the stage that has no shader bound. Lighting is not modelled beyond its result with no
// lights (the runtime has no SetLight): black, with the diffuse alpha.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <d3d9types.h>

#include "quenvail/compiled_shader.h"
#include "state.h"

namespace quenvail::d3d9::gl {

// The vertex stage for a declaration: position by WORLD * VIEW * PROJECTION (uniform
// qv_ffWorldViewProj) or pre-transformed (POSITIONT, uniform qv_ffScreenToClip), diffuse and
// specular colours, texture coordinates passed through.
CompiledShader FixedVertexShader(const std::vector<D3DVERTEXELEMENT9>& elements, bool lighting);

// The text that decides FixedPixelShader's result, for caching.
std::string FixedPixelKey(const DeviceState& state, const std::array<bool, 8>& textured);

// The texture stages: colour and alpha operations from stage 0 up to the first disabled one.
CompiledShader FixedPixelShader(const DeviceState& state, const std::array<bool, 8>& textured);

}  // namespace quenvail::d3d9::gl
