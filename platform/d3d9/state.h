// The device's state values: render states, texture stage states, sampler states, transforms
// and the viewport, each starting at the real runtime's documented default.
#pragma once

#include <array>
#include <cstdint>

#include <d3d9.h>

#include "quenvail/compiled_shader.h"

namespace quenvail::d3d9 {

constexpr DWORD kRenderStateCount = 256;
constexpr DWORD kTextureStageCount = 8;
constexpr DWORD kTextureStageStateCount = 33;
// The vertex sampler stages D3DVERTEXTEXTURESAMPLER0..3 follow the pixel ones in the device's
// sampler arrays and on the GL texture units: slot (and unit) 16 + i is stage 257 + i.
constexpr DWORD kSamplerSlotCount = kPixelSamplerRegisters + kVertexSamplerRegisters;
constexpr DWORD kSamplerStateCount = 14;
constexpr DWORD kTransformCount = 512;  // D3DTS_* below 256, world matrices from 256

struct DeviceState {
  std::array<DWORD, kRenderStateCount> render{};
  std::array<std::array<DWORD, kTextureStageStateCount>, kTextureStageCount> stage{};
  std::array<std::array<DWORD, kSamplerStateCount>, kSamplerSlotCount> sampler{};
  std::array<D3DMATRIX, kTransformCount> transform{};
  D3DVIEWPORT9 viewport{};
  std::array<float, kVertexConstantRegisters * 4> vertexConstants{};
  std::array<float, kPixelConstantRegisters * 4> pixelConstants{};
};

// The defaults of a device whose back buffer is width x height; hasDepth: automatic depth.
void ResetToDefaults(DeviceState& state, UINT width, UINT height, bool hasDepth);

inline float AsFloat(DWORD value) {
  float f;
  static_assert(sizeof f == sizeof value);
  __builtin_memcpy(&f, &value, sizeof f);
  return f;
}
inline DWORD AsDword(float value) {
  DWORD d;
  __builtin_memcpy(&d, &value, sizeof d);
  return d;
}

// The product a * b of row-vector matrices: applies a first, then b.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b);

// Index into DeviceState::transform; -1 for a state the runtime does not know.
int TransformIndex(D3DTRANSFORMSTATETYPE state);

// Index into the sampler slots (DeviceState::sampler, the device's textures) of a sampler
// stage: 0..15, or D3DVERTEXTEXTURESAMPLER0..3; -1 for any other stage.
int SamplerSlot(DWORD stage);

}  // namespace quenvail::d3d9
