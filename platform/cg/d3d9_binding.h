// The Direct3D 9 binding's bookkeeping: the device it works on, what a loaded program keeps
// (its device shader and, with shadowing, the values of its parameters) and the last failure.
#pragma once

#include <array>
#include <vector>

#include "Cg/cgD3D9.h"
#include "runtime.h"

namespace quenvail::cg {

struct DeviceProgram {
  ShaderStage stage = ShaderStage::Vertex;
  bool shadowing = false;
  IDirect3DVertexShader9* vertexShader = nullptr;  // null while no device is set
  IDirect3DPixelShader9* pixelShader = nullptr;
  // Shadowed constant registers and which of them were set.
  std::vector<std::array<float, 4>> constants;
  std::vector<bool> constantSet;
  // Shadowed textures by sampler register; each set one holds a reference.
  std::array<IDirect3DBaseTexture9*, kPixelSamplerRegisters> textures{};
  std::array<bool, kPixelSamplerRegisters> textureSet{};

  ~DeviceProgram();
  void ReleaseShader();
  void ReleaseTextures();
};

IDirect3DDevice9* CurrentDevice();

// Sets constant registers [start, start + count) of the program's stage on the device.
HRESULT SetConstants(IDirect3DDevice9* device, const DeviceProgram& loaded, UINT start,
                     const float* data, UINT count);

// The device sampler stage of a program's sampler register: i for pixel programs,
// D3DVERTEXTEXTURESAMPLER0 + i for vertex programs.
DWORD SamplerStage(const DeviceProgram& loaded, int sampler);

// Records a failure of the binding (and the core error that goes with it); returns hr.
HRESULT Fail(HRESULT hr, CGerror error);
HRESULT Succeed();

// The loaded program a parameter belongs to; null with the failure recorded when the parameter
// is stale or its program is not loaded.
DeviceProgram* LoadedProgramOf(Parameter& parameter);

}  // namespace quenvail::cg
