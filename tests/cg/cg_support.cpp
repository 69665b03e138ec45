/*
 * Turns Cg source into GLSL and asks two outside judges whether they accept it: glslangValidator,
 * run as a child process, and the graphics driver behind a small Direct3D 9 device. Compile
 * produces the shader the other functions take; Device wraps it into D3D9 shader objects, draws
 * one triangle with a vertex and pixel pair and reads one pixel back. DriverRefusal strings these
 * steps together with a partner program for the missing stage. Failures travel as text, so an
 * empty string means acceptance, and ok() must be asked before a Device is drawn with.
 */
#include "cg_support.h"

#include <cstring>
#include <filesystem>

#include "child_process.h"
#include "quenvail/d3d9_diagnostics.h"
#include "text_files.h"

namespace cgtest {

namespace fs = std::filesystem;

CompileResult Compile(std::string_view source, Profile profile, std::string_view entry) {
  quenvail::cgc::CompileRequest request;
  request.source = std::string(source);
  request.fileName = "test.cg";
  request.profile = profile;
  request.entry = std::string(entry);
  return quenvail::cgc::Compile(request);
}

std::string GlslangErrors(const quenvail::CompiledShader& shader) {
  const qvtest::TempFolder folder("qv-cg-test");
  const bool vertex = shader.stage == quenvail::ShaderStage::Vertex;
  // glslangValidator takes the stage from the file's extension, so the name has to follow
  // shader.stage.
  const fs::path file = folder / (vertex ? "shader.vert" : "shader.frag");
  qvtest::WriteText(file, shader.glsl);
  const qvtest::ProcessRun run = qvtest::RunProcess("glslangValidator", {{file.string()}});
  if (!run.finished) return "cannot run glslangValidator";
  // The GLSL is appended to the tool's output so the lines its messages name can be looked up in
  // the test log.
  return run.status == 0 ? std::string() : run.out + run.err + shader.glsl;
}

namespace {

struct ScreenVertex {
  float x, y, z;
  float attribute[2];  // fed only with an Attribute
};

}  // namespace

Device::Device()
    : made_(qvtest::MakeTestDevice(
          {.backBufferWidth = kSize, .backBufferHeight = kSize, .depth = false})) {
  // Without a device declaration_ stays null, which the destructor allows for, and ok() reports
  // false.
  if (!made_.device) return;
  const D3DVERTEXELEMENT9 elements[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
      D3DDECL_END(),
  };
  made_.device->CreateVertexDeclaration(elements, &declaration_);
  // With culling, depth and lighting off, neither the triangle's winding nor its depth can drop
  // the pixel that is read back.
  made_.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  made_.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  made_.device->SetRenderState(D3DRS_LIGHTING, FALSE);
}

Device::~Device() {
  if (declaration_) declaration_->Release();
  qvtest::ReleaseTestDevice(made_);
}

bool Device::Create(const quenvail::CompiledShader& shader, IUnknown** created,
                    std::string& error) {
  // The vector must live until the create call below returns, because `function` points into it.
  std::vector<std::uint32_t> tokens = quenvail::EncodeShader(shader);
  const DWORD* function = reinterpret_cast<const DWORD*>(tokens.data());
  HRESULT hr;
  if (shader.stage == quenvail::ShaderStage::Vertex) {
    IDirect3DVertexShader9* vs = nullptr;
    hr = made_.device->CreateVertexShader(function, &vs);
    *created = vs;
  } else {
    IDirect3DPixelShader9* ps = nullptr;
    hr = made_.device->CreatePixelShader(function, &ps);
    *created = ps;
  }
  if (FAILED(hr)) {
    error = quenvail::d3d9::LastShaderError() + "\n" + shader.glsl;
    *created = nullptr;
    return false;
  }
  return true;
}

std::uint32_t Device::DrawPixel(const quenvail::CompiledShader& vertex,
                                const quenvail::CompiledShader& pixel, std::string& error,
                                const Attribute* attribute) {
  IUnknown* vs = nullptr;
  IUnknown* ps = nullptr;
  // A refused vertex shader stops the second Create; a refused pixel shader leaves the vertex
  // shader already made, which is released here.
  if (!Create(vertex, &vs, error) || !Create(pixel, &ps, error)) {
    if (vs) vs->Release();
    return 0;
  }
  IDirect3DVertexDeclaration9* declaration = declaration_;
  // One triangle reaching to 3 on both axes covers the whole -1..1 square, so the centre pixel
  // lies well inside it.
  ScreenVertex triangle[3] = {{-1, -1, 0.5f, {}}, {-1, 3, 0.5f, {}}, {3, -1, 0.5f, {}}};
  if (attribute) {
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, attribute->usage, attribute->usageIndex},
        D3DDECL_END(),
    };
    made_.device->CreateVertexDeclaration(elements, &declaration);
    for (ScreenVertex& v : triangle) std::memcpy(v.attribute, attribute->value, sizeof v.attribute);
  }
  // The opaque blue background tells a pixel the draw left untouched (0xFF0000FF) from the 0 of a
  // failure.
  made_.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  made_.device->BeginScene();
  made_.device->SetVertexDeclaration(declaration);
  made_.device->SetVertexShader(static_cast<IDirect3DVertexShader9*>(vs));
  made_.device->SetPixelShader(static_cast<IDirect3DPixelShader9*>(ps));
  HRESULT drawn =
      made_.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ScreenVertex));
  made_.device->EndScene();
  if (attribute && declaration) declaration->Release();
  made_.device->Present(nullptr, nullptr, nullptr, nullptr);
  made_.device->SetVertexShader(nullptr);
  made_.device->SetPixelShader(nullptr);
  vs->Release();
  ps->Release();
  if (FAILED(drawn)) {
    // The programs are linked at the draw; a link failure keeps the driver's message.
    error = "draw failed: " + quenvail::d3d9::LastShaderError() + "\n" + vertex.glsl + pixel.glsl;
    return 0;
  }
  quenvail::d3d9::Image image;
  if (!quenvail::d3d9::ReadBackBuffer(made_.device, image)) {
    error = "cannot read the back buffer";
    return 0;
  }
  // With kSize 4 this is pixel (2, 2).
  return image.At(kSize / 2, kSize / 2);
}

std::string DriverRefusal(const quenvail::CompiledShader& shader, std::string_view partnerSource) {
  const bool vertex = shader.stage == quenvail::ShaderStage::Vertex;
  CompileResult partner = Compile(partnerSource, vertex ? Profile::PS_3_0 : Profile::VS_3_0);
  if (!partner.ok) return "the partner does not compile: " + partner.listing;
  Device device;
  if (!device.ok()) return "no device";
  std::string error;
  device.DrawPixel(vertex ? shader : partner.shader, vertex ? partner.shader : shader, error);
  return error;
}

IDirect3DTexture9* TexelTexture(Device& device, int width, int height, const D3DCOLOR* texels) {
  IDirect3DTexture9* texture = nullptr;
  if (device.get()->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                  nullptr) != D3D_OK)
    return nullptr;
  D3DLOCKED_RECT locked;
  texture->LockRect(0, &locked, nullptr, 0);
  for (int y = 0; y < height; ++y) {
    // Copied row by row because Pitch may be larger than the 4 * width bytes of a source row.
    std::memcpy(static_cast<char*>(locked.pBits) + y * locked.Pitch, texels + y * width,
                sizeof(D3DCOLOR) * width);
  }
  texture->UnlockRect(0);
  return texture;
}

IDirect3DTexture9* SolidTexture(Device& device, D3DCOLOR colour) {
  return TexelTexture(device, 1, 1, &colour);
}

}  // namespace cgtest
