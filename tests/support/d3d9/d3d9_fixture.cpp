#include "d3d9_fixture.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace d3d9_test {
namespace {

std::string VaryingDeclarations(const std::vector<std::string>& varyings, bool pixel) {
  std::string text;
  for (const std::string& v : varyings) {
    if (pixel) {
      text += "#ifdef QV_UNWRITTEN_" + v + "\nconst vec4 qv_v_" + v +
              " = vec4(0.0);\n#else\nin vec4 qv_v_" + v + ";\n#endif\n";
    } else {
      text += "out vec4 qv_v_" + v + ";\n";
    }
  }
  return text;
}

}  // namespace

const D3DVERTEXELEMENT9 kColourDeclaration[3] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    D3DDECL_END(),
};

CompiledShader PassThroughVertexShader(const std::string& extra, std::vector<std::string> varyings,
                                       std::uint32_t registers) {
  CompiledShader s;
  s.stage = quenvail::ShaderStage::Vertex;
  s.inputs = {{D3DDECLUSAGE_POSITION, 0}, {D3DDECLUSAGE_COLOR, 0}};
  s.varyings = std::move(varyings);
  s.constantRegisterCount = registers;
  s.glsl = std::string("#version 330 core\n") + quenvail::kVertexPrelude + "uniform vec4 qv_vc[" +
           std::to_string(std::max<std::uint32_t>(1, registers)) + "];\n" +
           "layout(location = 0) in vec4 position;\nlayout(location = 1) in vec4 colour;\n" +
           VaryingDeclarations(s.varyings, false) +
           "void main() {\n  gl_Position = qv_finishPosition(vec4(position.xyz, 1.0));\n";
  bool writesColour = false;
  for (const std::string& v : s.varyings) writesColour |= v == "COLOR0";
  if (writesColour) s.glsl += "  qv_v_COLOR0 = colour;\n";
  s.glsl += extra + "}\n";
  return s;
}

CompiledShader PixelShader(const std::string& expression, std::vector<std::string> varyings,
                           std::uint32_t registers, int samplers) {
  CompiledShader s;
  s.stage = quenvail::ShaderStage::Pixel;
  s.varyings = std::move(varyings);
  s.constantRegisterCount = registers;
  std::string samplerText;
  for (int i = 0; i < samplers; ++i) {
    s.samplers[i] = quenvail::SamplerKind::Sampler2D;
    samplerText += "uniform sampler2D qv_s" + std::to_string(i) + ";\n";
  }
  s.glsl = std::string("#version 330 core\n") + quenvail::kPixelPrelude + "uniform vec4 qv_pc[" +
           std::to_string(std::max<std::uint32_t>(1, registers)) + "];\n" + samplerText +
           VaryingDeclarations(s.varyings, true) +
           "layout(location = 0) out vec4 qv_oC0;\nvoid main() {\n  vec4 c = " + expression +
           ";\n  qv_applyAlphaTest(c.a);\n  qv_oC0 = c;\n}\n";
  return s;
}

float NdcX(float x, int width) { return x * 2.0f / static_cast<float>(width) - 1.0f; }
float NdcY(float y, int height) { return 1.0f - y * 2.0f / static_cast<float>(height); }

void DeviceTest::SetUp() { liveAtStart_ = quenvail::d3d9::TotalLiveObjects(); }

void DeviceTest::TearDown() {
  for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) (*it)->Release();
  owned_.clear();
  if (device_) {
    EXPECT_EQ(device_->Release(), 0u);
  }
  if (d3d_) {
    EXPECT_EQ(d3d_->Release(), 0u);
  }
  if (window_) DestroyWindow(window_);
  EXPECT_EQ(quenvail::d3d9::TotalLiveObjects(), liveAtStart_);
}

void DeviceTest::MakeDevice(int width, int height, bool depth, UINT backWidth, UINT backHeight,
                            D3DFORMAT depthFormat) {
  qvtest::TestDevice made = qvtest::MakeTestDevice({.windowWidth = width,
                                                    .windowHeight = height,
                                                    .backBufferWidth = backWidth,
                                                    .backBufferHeight = backHeight,
                                                    .depth = depth,
                                                    .depthFormat = depthFormat});
  window_ = made.window;
  d3d_ = made.d3d;
  device_ = made.device;
  ASSERT_NE(window_, nullptr);
  ASSERT_NE(d3d_, nullptr);
  ASSERT_EQ(made.created, D3D_OK);
  width_ = static_cast<int>(made.present.BackBufferWidth);
  height_ = static_cast<int>(made.present.BackBufferHeight);
}

IDirect3DVertexShader9* DeviceTest::MakeVertexShader(const CompiledShader& shader) {
  const std::vector<std::uint32_t> tokens = quenvail::EncodeShader(shader);
  IDirect3DVertexShader9* vs = nullptr;
  EXPECT_EQ(device_->CreateVertexShader(tokens.data(), &vs), D3D_OK)
      << quenvail::d3d9::LastShaderError();
  if (vs) owned_.push_back(vs);
  return vs;
}

IDirect3DPixelShader9* DeviceTest::MakePixelShader(const CompiledShader& shader) {
  const std::vector<std::uint32_t> tokens = quenvail::EncodeShader(shader);
  IDirect3DPixelShader9* ps = nullptr;
  EXPECT_EQ(device_->CreatePixelShader(tokens.data(), &ps), D3D_OK)
      << quenvail::d3d9::LastShaderError();
  if (ps) owned_.push_back(ps);
  return ps;
}

void DeviceTest::UseColourPipeline(const std::string& pixelExpression) {
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(device_->CreateVertexDeclaration(kColourDeclaration, &decl), D3D_OK);
  owned_.push_back(decl);
  device_->SetVertexDeclaration(decl);
  device_->SetVertexShader(MakeVertexShader(PassThroughVertexShader()));
  device_->SetPixelShader(MakePixelShader(PixelShader(pixelExpression)));
}

void DeviceTest::DrawColourTriangles(const std::vector<ColourVertex>& vertices) {
  const UINT size = static_cast<UINT>(vertices.size() * sizeof(ColourVertex));
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vb, nullptr),
            D3D_OK);
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(0, size, &data, 0), D3D_OK);
  std::memcpy(data, vertices.data(), size);
  vb->Unlock();
  device_->SetStreamSource(0, vb, 0, sizeof(ColourVertex));
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(vertices.size() / 3)),
            D3D_OK)
      << quenvail::d3d9::LastShaderError();
  device_->EndScene();
  device_->SetStreamSource(0, nullptr, 0, 0);
  vb->Release();
}

std::vector<ColourVertex> DeviceTest::Quad(float x1, float y1, float x2, float y2, float z,
                                           D3DCOLOR colour) {
  // Clockwise on screen (y up in NDC): top-left, top-right, bottom-right, then bottom-left.
  return {{x1, y2, z, colour}, {x2, y2, z, colour}, {x2, y1, z, colour},
          {x2, y1, z, colour}, {x1, y1, z, colour}, {x1, y2, z, colour}};
}

Image DeviceTest::Read() {
  Image image;
  EXPECT_TRUE(quenvail::d3d9::ReadBackBuffer(device_, image));
  return image;
}

}  // namespace d3d9_test
