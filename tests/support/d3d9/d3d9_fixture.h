// Shared pieces of the runtime's tests: a window made as the program makes it, a device on
// it, shaders written as GLSL objects of the compiled-shader contract, and small draws.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <d3d9.h>
#include <windows.h>

#include "quenvail/compiled_shader.h"
#include "quenvail/d3d9_diagnostics.h"
#include "test_device.h"

namespace d3d9_test {

using quenvail::CompiledShader;
using quenvail::d3d9::Image;

// Position (already in clip space) and a colour.
struct ColourVertex {
  float x, y, z;
  D3DCOLOR colour;
};
extern const D3DVERTEXELEMENT9 kColourDeclaration[3];

// A vertex shader passing POSITION through as the clip position and COLOR0 on; extra lines
// go into main() after that.
CompiledShader PassThroughVertexShader(const std::string& extra = "",
                                       std::vector<std::string> varyings = {"COLOR0"},
                                       std::uint32_t registers = 0);
// A pixel shader writing `expression` (a vec4 over the declared inputs) as COLOR0.
CompiledShader PixelShader(const std::string& expression,
                           std::vector<std::string> varyings = {"COLOR0"},
                           std::uint32_t registers = 0, int samplers = 0);

// NDC of a D3D pixel coordinate (pixel centres at integers), for a target of that size.
float NdcX(float x, int width);
float NdcY(float y, int height);

// The colours the device tests draw and clear with.
inline constexpr D3DCOLOR kTeal = 0xFF004C4C;
inline constexpr D3DCOLOR kRed = 0xFFFF0000;
inline constexpr D3DCOLOR kGreen = 0xFF00FF00;
inline constexpr D3DCOLOR kBlue = 0xFF0000FF;

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A device on a fresh window; back buffer 0x0 (the client size) unless given.
  void MakeDevice(int width = 64, int height = 48, bool depth = true, UINT backWidth = 0,
                  UINT backHeight = 0, D3DFORMAT depthFormat = D3DFMT_D16);
  IDirect3DVertexShader9* MakeVertexShader(const CompiledShader& shader);
  IDirect3DPixelShader9* MakePixelShader(const CompiledShader& shader);
  // Binds the pass-through shaders with the colour declaration.
  void UseColourPipeline(const std::string& pixelExpression = "qv_v_COLOR0");
  // Draws a triangle list from a vertex buffer inside BeginScene/EndScene.
  void DrawColourTriangles(const std::vector<ColourVertex>& vertices);
  // Two triangles covering the rectangle (NDC), colour and depth z.
  static std::vector<ColourVertex> Quad(float x1, float y1, float x2, float y2, float z,
                                        D3DCOLOR colour);
  Image Read();

  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  HWND window_ = nullptr;
  int width_ = 0, height_ = 0;
  std::vector<IUnknown*> owned_;  // released at tear-down, last first
  int liveAtStart_ = 0;
};

// A device made at set-up with its target cleared teal and its depth to 1.
class ClearedDeviceTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    MakeDevice();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kTeal, 1.0f, 0);
  }
};

}  // namespace d3d9_test
