// The calls InitDevice and one frame make on the Direct3D object, the device, the vertex buffer
// and the Cg runtime, with their arguments as the callee receives them, and the releases made,
// in order: the steps of set-up and of the frame, with the calls the runtime makes on the device
// inside them.
#include <algorithm>

#include "call_recorder.h"
#include "expected_transforms.h"
#include "frame.h"

namespace demo_test {
namespace {

std::vector<std::string> Texts(const std::vector<RecordedCall>& calls) {
  std::vector<std::string> texts;
  for (const RecordedCall& call : calls) texts.push_back(call.text);
  return texts;
}

constexpr const char* kDeclaration =
    "{(0, 0, 2, 0, 0, 0)(0, 12, 2, 0, 3, 0)(0, 24, 4, 0, 10, 0)(255, 0, 17, 0, 0, 0)}";

class TraceTest : public RecordedDemoTest {};

TEST_F(TraceTest, InitDeviceMakesTheDeviceOnTheWindowAndSetsItsStates) {
  ASSERT_NE(recorder_.RealDirect3D(), nullptr);
  D3DDISPLAYMODE mode{};
  ASSERT_GE(recorder_.RealDirect3D()->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), 0);
  ASSERT_NE(mode.Format, D3DFMT_UNKNOWN);
  const std::vector<std::string> expected = {
      "Direct3DCreate9(32)",
      "GetAdapterDisplayMode(0, out)",
      // Zero-filled but for windowed, discard, the display's format, an automatic D16 depth
      // buffer and immediate presentation; software vertex processing on the focus window.
      "CreateDevice(0, 1, my_hWnd, 0x20, {BackBufferWidth 0, BackBufferHeight 0, "
      "BackBufferFormat " +
          std::to_string(mode.Format) +
          ", BackBufferCount 0, "
          "MultiSampleType 0, MultiSampleQuality 0, SwapEffect 1, hDeviceWindow null, Windowed 1, "
          "EnableAutoDepthStencil 1, AutoDepthStencilFormat 80, Flags 0x0, "
          "FullScreen_RefreshRateInHz 0, PresentationInterval 0x80000000}, out)",
      // Lighting off, counter-clockwise culling, alpha from the texture times the diffuse
      // colour, alpha test and source-alpha blending.
      "SetRenderState(137, 0)",
      "SetRenderState(22, 3)",
      "SetTextureStageState(0, 4, 4)",
      "SetTextureStageState(0, 6, 0)",
      "SetRenderState(15, 1)",
      "SetRenderState(27, 1)",
      "SetRenderState(19, 5)",
      "SetRenderState(20, 6)",
  };
  // What loading the texture then does on the device is D3DX's affair, and what the runtime
  // releases inside CreateDevice its own.
  std::vector<std::string> calls = Texts(recorder_.Take());
  std::erase_if(calls, [](const std::string& call) { return call.starts_with("Release "); });
  ASSERT_GE(calls.size(), expected.size());
  calls.resize(expected.size());
  EXPECT_EQ(calls, expected);
}

TEST_F(TraceTest, AFrameMakesItsCallsWithTheirArgumentsInTheOrderOfItsSteps) {
  RenderFrame();  // the steady state: a device already given to the runtime
  recorder_.Take();
  RenderFrame();
  const std::vector<RecordedCall> calls = recorder_.Take();
  const std::vector<std::string> expected = {
      // 1. The shader programs: context, device, profiles, options, programs, the
      // declaration check and the declaration, loading, parameters and their checks.
      "cgCreateContext()",
      "cgD3D9SetDevice(null)",
      "Release Device 2",  // the runtime's hold on the device it was given last frame
      "cgD3D9SetDevice(my_D3Ddevice)",
      "cgD3D9GetLatestVertexProfile()",
      "GetDeviceCaps(out)",
      "cgD3D9GetLatestPixelProfile()",
      "GetDeviceCaps(out)",
      "cgD3D9GetOptimalOptions(vs_3_0)",
      "cgD3D9GetOptimalOptions(ps_3_0)",
      "cgCreateProgramFromFile(my_CGcontext, CG_SOURCE, vertex_shader.cg, vs_3_0, main, {})",
      "cgCreateProgramFromFile(my_CGcontext, CG_SOURCE, pixel_shader.cg, ps_3_0, main, {})",
      std::string("cgD3D9ValidateVertexDeclaration(my_CGprogram_vertex, ") + kDeclaration + ")",
      std::string("CreateVertexDeclaration(") + kDeclaration + ", out)",
      "cgD3D9LoadProgram(my_CGprogram_vertex, CG_TRUE, 0x0)",
      "CreateVertexShader(data, out)",
      "cgD3D9LoadProgram(my_CGprogram_pixel, CG_TRUE, 0x0)",
      "CreatePixelShader(data, out)",
      "cgGetNamedParameter(my_CGprogram_pixel, testTexture)",
      "cgGetNamedParameter(my_CGprogram_vertex, worldViewProj)",
      "cgGetNamedParameter(my_CGprogram_vertex, worldViewInv)",
      "cgGetNamedParameter(my_CGprogram_vertex, eyePosition)",
      "cgGetNamedParameter(my_CGprogram_vertex, lightVector)",
      "cgGetParameterType(my_CGparam_worldViewProj)",
      "cgD3D9TypeToSize(float4x4)",
      "cgGetParameterType(my_CGparam_worldViewInv)",
      "cgD3D9TypeToSize(float4x4)",
      "cgGetParameterType(my_CGparam_eyePosition)",
      "cgD3D9TypeToSize(float4)",
      "cgGetParameterType(my_CGparam_lightVector)",
      "cgD3D9TypeToSize(float4)",
      // 2-4. Clear target and depth to the background, begin the scene, the projection.
      "Clear(0, null, 0x3, 0xff004c4c, 1, 0)",
      "BeginScene()",
      "SetTransform(3, data)",
      // 6. Parameters, then both programs bound with their shadowed values: the vertex
      // program's ten registers, and the texture on the pixel program's sampler stage.
      "cgD3D9SetUniformMatrix(my_CGparam_worldViewProj, data)",
      "cgD3D9SetUniformMatrix(my_CGparam_worldViewInv, data)",
      "cgD3D9SetUniform(my_CGparam_eyePosition, data)",
      "cgD3D9SetUniform(my_CGparam_lightVector, data)",
      "cgD3D9SetTexture(my_CGparam_testTexture, my_texture)",
      "cgD3D9BindProgram(my_CGprogram_vertex)",
      "SetVertexShader(vertex shader)",
      "SetVertexShaderConstantF(0, data, 10)",
      "cgD3D9BindProgram(my_CGprogram_pixel)",
      "SetPixelShader(pixel shader)",
      "SetTexture(0, my_texture)",
      // 7-15. Stream set-up, a write-only XYZ|NORMAL|DIFFUSE buffer of 3072 28-byte vertices
      // in the default pool, locked whole, the draw of 1024 triangles, presenting.
      "SetFVF(0x0)",
      "SetVertexDeclaration(declaration object)",
      "CreateVertexBuffer(86016, 0x8, 0x52, 0, out, null)",
      "Lock(0, 86016, out, 0x0)",
      "Unlock()",
      "SetStreamSource(0, my_vertexBuffer, 0, 28)",
      "DrawPrimitive(4, 0, 1024)",
      "EndScene()",
      "Present(null, null, null, null)",
      // 16-17. The buffer and the declaration (the device still uses them while bound).
      "Release VertexBuffer 0",
      "Release VertexDeclaration 0",
      // 18. The programs, with their device shaders and the texture reference kept for the
      // pixel program, and the context.
      "cgDestroyProgram(my_CGprogram_vertex)",
      "Release VertexShader 0",
      "cgDestroyProgram(my_CGprogram_pixel)",
      "Release PixelShader 0",
      "Release Texture 1",
      "cgDestroyContext(my_CGcontext)",
  };
  EXPECT_EQ(Texts(calls), expected);

  // The projection handed to the device: a 45-degree field of view at 4:3, depth 0.1 to 500.
  auto projection = std::find_if(calls.begin(), calls.end(), [](const RecordedCall& call) {
    return call.text.starts_with("SetTransform(");
  });
  ASSERT_NE(projection, calls.end());
  ASSERT_EQ(projection->values.size(), 16u);
  const Matrix want = ExpectedFrameNumber(2).projection;
  for (int i = 0; i < 16; ++i)
    EXPECT_PRED2(Near, projection->values[i], want[i / 4][i % 4]) << "element " << i;
}

}  // namespace
}  // namespace demo_test
