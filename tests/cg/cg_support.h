// Helpers for the Cg compiler tests: compiling a source text, and handing the generated GLSL
// to glslangValidator and to the real driver through the Direct3D 9 device.
#pragma once

#include <string>
#include <string_view>

#include <d3d9.h>

#include "quenvail/cgc/compiler.h"
#include "test_device.h"

namespace cgtest {

using quenvail::cgc::CompileResult;
using quenvail::cgc::Profile;

CompileResult Compile(std::string_view source, Profile profile, std::string_view entry = "main");

// glslangValidator's complaints about the shader's GLSL; empty when it accepts it.
std::string GlslangErrors(const quenvail::CompiledShader& shader);

// A window and a small device for the tests that run shaders through the real driver.
class Device {
 public:
  static constexpr UINT kSize = 4;
  Device();
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  IDirect3DDevice9* get() const { return made_.device; }
  bool ok() const { return made_.device != nullptr; }

  // Creates the shader from the compiled program; the driver's message on failure.
  bool Create(const quenvail::CompiledShader& shader, IUnknown** created, std::string& error);

  // A float2 the vertex stream gives every vertex besides the position, as the element of
  // this usage and usage index.
  struct Attribute {
    BYTE usage = D3DDECLUSAGE_TEXCOORD;
    BYTE usageIndex = 0;
    float value[2] = {};
  };

  // Draws a full-screen triangle with the two programs and returns the centre pixel as
  // 0xAARRGGBB, or 0 with `error` set when a shader was refused.
  std::uint32_t DrawPixel(const quenvail::CompiledShader& vertex,
                          const quenvail::CompiledShader& pixel, std::string& error,
                          const Attribute* attribute = nullptr);

 private:
  qvtest::TestDevice made_;
  IDirect3DVertexDeclaration9* declaration_ = nullptr;
};

// Draws with the shader and a partner of the other stage compiled from `partnerSource`, on a
// device of its own; what was refused ("" for nothing): the partner's listing, the device or
// the driver's message.
std::string DriverRefusal(const quenvail::CompiledShader& shader, std::string_view partnerSource);

// A managed A8R8G8B8 texture of one level holding the texels, rows top-down; null when the
// device refuses it.
IDirect3DTexture9* TexelTexture(Device& device, int width, int height, const D3DCOLOR* texels);
// A 1x1 texture of one colour, or null when the device refuses it.
IDirect3DTexture9* SolidTexture(Device& device, D3DCOLOR colour);

}  // namespace cgtest
