// Reference counts and the bindings the device holds; live-object counts over many frames;
// the caches that make re-created shaders, buffers and declarations cost no GL work.
#include <cstring>

#include "d3d9_fixture.h"
#include "quenvail/driver_refusal.h"

namespace d3d9_test {
namespace {

using quenvail::d3d9::Counters;
using quenvail::d3d9::LiveObjects;
using quenvail::d3d9::ObjectKind;

class LifetimeTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    MakeDevice();
  }
  ULONG DeviceReferences() {
    device_->AddRef();
    return device_->Release();
  }

  // One frame as the demo makes it: shaders, declaration and buffer created, used, released.
  void Frame() {
    const auto vsTokens = quenvail::EncodeShader(PassThroughVertexShader("", {"COLOR0"}, 4));
    const auto psTokens = quenvail::EncodeShader(PixelShader("qv_v_COLOR0"));
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    IDirect3DVertexDeclaration9* decl = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device_->CreateVertexShader(vsTokens.data(), &vs), D3D_OK);
    ASSERT_EQ(device_->CreatePixelShader(psTokens.data(), &ps), D3D_OK);
    ASSERT_EQ(device_->CreateVertexDeclaration(kColourDeclaration, &decl), D3D_OK);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF004C4C, 1.0f, 0);
    device_->BeginScene();
    device_->SetVertexShader(vs);
    device_->SetPixelShader(ps);
    device_->SetFVF(0);
    device_->SetVertexDeclaration(decl);
    const auto quad = Quad(-1, -1, 1, 1, 0.5f, 0xFF0000FF);
    const UINT size = 86016;
    ASSERT_EQ(
        device_->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, 0x52, D3DPOOL_DEFAULT, &vb, nullptr),
        D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, size, &data, 0), D3D_OK);
    std::memcpy(data, quad.data(), quad.size() * sizeof(ColourVertex));
    vb->Unlock();
    device_->SetStreamSource(0, vb, 0, sizeof(ColourVertex));
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    device_->EndScene();
    device_->Present(nullptr, nullptr, nullptr, nullptr);
    vb->Release();
    decl->Release();
    vs->Release();
    ps->Release();
  }
};

TEST_F(LifetimeTest, CountsFollowAddRefAndRelease) {
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  EXPECT_EQ(vb->AddRef(), 2u);
  EXPECT_EQ(vb->Release(), 1u);
  EXPECT_EQ(LiveObjects(ObjectKind::VertexBuffer), 1);
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(LiveObjects(ObjectKind::VertexBuffer), 0);
}

TEST_F(LifetimeTest, ObjectsHoldTheirDeviceWhileTheCallerHoldsThem) {
  const ULONG before = DeviceReferences();
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  EXPECT_EQ(DeviceReferences(), before + 1);
  IDirect3DDevice9* owner = nullptr;
  ASSERT_EQ(texture->GetDevice(&owner), D3D_OK);
  EXPECT_EQ(owner, device_);
  EXPECT_EQ(DeviceReferences(), before + 2);
  owner->Release();
  device_->SetTexture(0, texture);
  EXPECT_EQ(texture->Release(), 0u);  // the caller's count; the binding keeps it alive
  EXPECT_EQ(LiveObjects(ObjectKind::Texture), 1);
  EXPECT_EQ(DeviceReferences(), before);
  IDirect3DBaseTexture9* bound = nullptr;
  ASSERT_EQ(device_->GetTexture(0, &bound), D3D_OK);
  EXPECT_EQ(bound, texture);
  EXPECT_EQ(bound->Release(), 0u);
  device_->SetTexture(0, nullptr);
  EXPECT_EQ(LiveObjects(ObjectKind::Texture), 0);
}

TEST_F(LifetimeTest, ReleasedButBoundShadersStillDraw) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF004C4C, 1.0f, 0);
  UseColourPipeline();
  IDirect3DVertexShader9* vs = MakeVertexShader(PassThroughVertexShader());
  IDirect3DPixelShader9* ps = MakePixelShader(PixelShader("vec4(1.0, 1.0, 0.0, 1.0)"));
  owned_.pop_back();
  owned_.pop_back();
  device_->SetVertexShader(vs);
  device_->SetPixelShader(ps);
  EXPECT_EQ(vs->Release(), 0u);
  EXPECT_EQ(ps->Release(), 0u);
  EXPECT_EQ(LiveObjects(ObjectKind::VertexShader), 2);  // the pipeline's one and this one
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, 0xFF0000FF));
  EXPECT_EQ(Read().At(32, 24), 0xFFFFFF00u);
  device_->SetVertexShader(nullptr);
  device_->SetPixelShader(nullptr);
  EXPECT_EQ(LiveObjects(ObjectKind::VertexShader), 1);
  EXPECT_EQ(LiveObjects(ObjectKind::PixelShader), 1);
}

TEST_F(LifetimeTest, ReleasingTheDeviceFreesWhatItStillBinds) {
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  device_->SetStreamSource(0, vb, 0, 16);
  vb->Release();
  EXPECT_EQ(LiveObjects(ObjectKind::VertexBuffer), 1);
  EXPECT_EQ(device_->Release(), 0u);
  device_ = nullptr;
  EXPECT_EQ(LiveObjects(ObjectKind::VertexBuffer), 0);
  EXPECT_EQ(LiveObjects(ObjectKind::Device), 0);
}

TEST_F(LifetimeTest, ManyFramesLeaveNothingBehindAndCostNoNewGLObjects) {
  const int startLive = quenvail::d3d9::TotalLiveObjects();
  Frame();  // the first frame compiles, links and allocates
  // The last frame's shaders, declaration and buffer stay bound until the next replaces them.
  const int steadyLive = quenvail::d3d9::TotalLiveObjects();
  EXPECT_EQ(steadyLive, startLive + 4);
  // The second frame creates its buffer while the first one's is still bound, so two GL
  // buffers (and their vertex arrays) take turns from then on.
  Frame();
  const auto first = Counters();
  for (int i = 0; i < 200; ++i) {
    Frame();
    ASSERT_EQ(quenvail::d3d9::TotalLiveObjects(), steadyLive) << "frame " << i;
  }
  const auto after = Counters();
  EXPECT_EQ(after.shaderCompiles, first.shaderCompiles);
  EXPECT_EQ(after.programLinks, first.programLinks);
  EXPECT_EQ(after.bufferAllocations, first.bufferAllocations);
  EXPECT_EQ(after.vertexArraySetups, first.vertexArraySetups);
  EXPECT_EQ(after.draws, first.draws + 200);
  EXPECT_EQ(Read().At(32, 24), 0xFF0000FFu);
  device_->SetVertexShader(nullptr);
  device_->SetPixelShader(nullptr);
  device_->SetVertexDeclaration(nullptr);
  device_->SetStreamSource(0, nullptr, 0, 0);
  EXPECT_EQ(quenvail::d3d9::TotalLiveObjects(), startLive);
}

// The driver's refusals as the device reports them to the shaders' author (driver_refusal.h).
class RefusalSink {
 public:
  RefusalSink() {
    quenvail::SetDriverRefusalSink([this](const quenvail::DriverRefusal& refusal) {
      refusals.push_back({refusal.vertex ? refusal.vertex->glsl : "",
                          refusal.pixel ? refusal.pixel->glsl : "", refusal.log});
    });
  }
  ~RefusalSink() { quenvail::SetDriverRefusalSink(nullptr); }
  struct Seen {
    std::string vertexGlsl, pixelGlsl, log;
  };
  std::vector<Seen> refusals;
};

TEST_F(LifetimeTest, RejectedShaderFailsWithTheDriversMessage) {
  RefusalSink sink;
  CompiledShader bad = PixelShader("vec4(undeclared_name)");
  const auto tokens = quenvail::EncodeShader(bad);
  IDirect3DPixelShader9* ps = nullptr;
  EXPECT_EQ(device_->CreatePixelShader(tokens.data(), &ps), D3DERR_INVALIDCALL);
  EXPECT_EQ(ps, nullptr);
  EXPECT_NE(quenvail::d3d9::LastShaderError().find("undeclared_name"), std::string::npos)
      << quenvail::d3d9::LastShaderError();
  EXPECT_EQ(LiveObjects(ObjectKind::PixelShader), 0);
  const auto compiles = Counters().shaderCompiles;
  EXPECT_EQ(device_->CreatePixelShader(tokens.data(), &ps), D3DERR_INVALIDCALL);
  EXPECT_EQ(Counters().shaderCompiles, compiles);  // the rejection is remembered
  EXPECT_NE(quenvail::d3d9::LastShaderError().find("undeclared_name"), std::string::npos);
  // Each refused create is reported with the shader and the driver's words.
  ASSERT_EQ(sink.refusals.size(), 2u);
  for (const RefusalSink::Seen& seen : sink.refusals) {
    EXPECT_EQ(seen.vertexGlsl, "");
    EXPECT_EQ(seen.pixelGlsl, bad.glsl);
    EXPECT_NE(seen.log.find("undeclared_name"), std::string::npos) << seen.log;
  }

  const DWORD foreign[] = {0xFFFF0300, 0x0000FFFF};  // a real ps_3_0 header, no payload of ours
  EXPECT_EQ(device_->CreatePixelShader(foreign, &ps), D3DERR_INVALIDCALL);
  const auto vertexTokens = quenvail::EncodeShader(PassThroughVertexShader());
  EXPECT_EQ(device_->CreatePixelShader(vertexTokens.data(), &ps), D3DERR_INVALIDCALL);
  EXPECT_EQ(sink.refusals.size(), 2u) << "tokens refused by the device are not the driver's";
}

TEST_F(LifetimeTest, PairThatDoesNotLinkFailsTheDrawWithTheDriversMessage) {
  RefusalSink sink;
  UseColourPipeline();
  CompiledShader ps = PixelShader("vec4(qv_v_COLOR0, 1.0)");
  // A varying of another type than the vertex shader's: the driver refuses to link.
  const std::string declared = "in vec4 qv_v_COLOR0;";
  ps.glsl.replace(ps.glsl.find(declared), declared.size(), "in vec3 qv_v_COLOR0;");
  device_->SetPixelShader(MakePixelShader(ps));
  const auto quad = Quad(-1, -1, 1, 1, 0.5f, 0xFF0000FF);
  device_->BeginScene();
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(ColourVertex)),
            D3DERR_INVALIDCALL);
  EXPECT_NE(quenvail::d3d9::LastShaderError().find("qv_v_COLOR0"), std::string::npos)
      << quenvail::d3d9::LastShaderError();
  const auto links = Counters().programLinks;
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(ColourVertex)),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(Counters().programLinks, links);  // the failure is remembered, not retried
  device_->EndScene();
  // Each failed draw is reported with both shaders.
  ASSERT_EQ(sink.refusals.size(), 2u);
  for (const RefusalSink::Seen& seen : sink.refusals) {
    EXPECT_NE(seen.vertexGlsl.find("qv_v_COLOR0"), std::string::npos) << seen.vertexGlsl;
    EXPECT_EQ(seen.pixelGlsl, ps.glsl);
    EXPECT_NE(seen.log.find("qv_v_COLOR0"), std::string::npos) << seen.log;
  }
}

TEST_F(LifetimeTest, ShaderFunctionComesBackAsGiven) {
  const auto tokens = quenvail::EncodeShader(PassThroughVertexShader());
  IDirect3DVertexShader9* vs = MakeVertexShader(PassThroughVertexShader());
  UINT size = 0;
  ASSERT_EQ(vs->GetFunction(nullptr, &size), D3D_OK);
  ASSERT_EQ(size, tokens.size() * 4);
  std::vector<std::uint32_t> back(tokens.size());
  ASSERT_EQ(vs->GetFunction(back.data(), &size), D3D_OK);
  EXPECT_EQ(back, tokens);
}

TEST_F(LifetimeTest, VertexBufferLocksAreChecked) {
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(100, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  void* data = nullptr;
  EXPECT_EQ(vb->Lock(90, 20, &data, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
  void* whole = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &whole, 0), D3D_OK);
  ASSERT_EQ(vb->Lock(40, 10, &data, 0), D3D_OK);
  EXPECT_EQ(static_cast<BYTE*>(data) - static_cast<BYTE*>(whole), 40);
  EXPECT_EQ(vb->Unlock(), D3D_OK);
  EXPECT_EQ(vb->Unlock(), D3D_OK);
  D3DVERTEXBUFFER_DESC desc{};
  vb->GetDesc(&desc);
  EXPECT_EQ(desc.Size, 100u);
  EXPECT_EQ(desc.Type, D3DRTYPE_VERTEXBUFFER);
  vb->Release();
  EXPECT_EQ(device_->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &vb, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateVertexBuffer(0xFFFFFFF0u, 0, 0, D3DPOOL_MANAGED, &vb, nullptr),
            D3DERR_OUTOFVIDEOMEMORY);
}

TEST_F(LifetimeTest, FlexibleFormatsBecomeTheirDeclarations) {
  struct Case {
    DWORD fvf;
    std::vector<D3DVERTEXELEMENT9> elements;
  };
  const Case cases[] = {
      {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE,
       {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}}},
      {D3DFVF_XYZRHW | D3DFVF_SPECULAR | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1),
       {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
        {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 1},
        {0, 20, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 28, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TEXCOORD, 1}}},
      {D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_PSIZE,
       {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_BLENDWEIGHT, 0},
        {0, 16, D3DDECLTYPE_UBYTE4, 0, D3DDECLUSAGE_BLENDINDICES, 0},
        {0, 20, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_PSIZE, 0}}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(device_->SetFVF(c.fvf), D3D_OK);
    DWORD fvf = 0;
    device_->GetFVF(&fvf);
    EXPECT_EQ(fvf, c.fvf);
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(device_->GetVertexDeclaration(&decl), D3D_OK);
    ASSERT_NE(decl, nullptr);
    UINT count = 0;
    decl->GetDeclaration(nullptr, &count);
    std::vector<D3DVERTEXELEMENT9> back(count);
    decl->GetDeclaration(back.data(), &count);
    decl->Release();
    ASSERT_EQ(count, c.elements.size() + 1) << std::hex << c.fvf;
    EXPECT_EQ(
        std::memcmp(back.data(), c.elements.data(), c.elements.size() * sizeof(D3DVERTEXELEMENT9)),
        0)
        << std::hex << c.fvf;
  }
  device_->SetVertexDeclaration(nullptr);
}

struct DeclarationCase {
  const char* name;
  std::vector<D3DVERTEXELEMENT9> elements;
  bool valid;
};

class DeclarationTest : public LifetimeTest,
                        public ::testing::WithParamInterface<DeclarationCase> {};

TEST_P(DeclarationTest, ValidatesElements) {
  const DeclarationCase& c = GetParam();
  IDirect3DVertexDeclaration9* decl = nullptr;
  const HRESULT result = device_->CreateVertexDeclaration(c.elements.data(), &decl);
  EXPECT_EQ(result, c.valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (!decl) return;
  UINT count = 0;
  ASSERT_EQ(decl->GetDeclaration(nullptr, &count), D3D_OK);
  EXPECT_EQ(count, c.elements.size());
  std::vector<D3DVERTEXELEMENT9> back(count);
  decl->GetDeclaration(back.data(), &count);
  EXPECT_EQ(std::memcmp(back.data(), c.elements.data(), count * sizeof(D3DVERTEXELEMENT9)), 0);
  decl->Release();
}

constexpr D3DVERTEXELEMENT9 kEnd = D3DDECL_END();
void PrintTo(const DeclarationCase& c, std::ostream* os) { *os << c.name; }

// One case a line, its elements as in a declaration.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, DeclarationTest,
    ::testing::Values(
        DeclarationCase{"model", {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                  {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                  {0, 24, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, kEnd}, true},
        DeclarationCase{"all types", {{0, 0, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_PSIZE, 0},
                                      {0, 4, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 7},
                                      {0, 12, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TANGENT, 0},
                                      {1, 0, D3DDECLTYPE_UBYTE4, 0, D3DDECLUSAGE_BLENDINDICES, 0},
                                      {1, 4, D3DDECLTYPE_UBYTE4N, 0, D3DDECLUSAGE_BLENDWEIGHT, 0},
                                      {1, 8, D3DDECLTYPE_SHORT2, 0, D3DDECLUSAGE_BINORMAL, 0},
                                      {1, 12, D3DDECLTYPE_SHORT4, 0, D3DDECLUSAGE_TEXCOORD, 0}, kEnd}, true},
        DeclarationCase{"empty", {kEnd}, true},
        DeclarationCase{"unaligned offset", {{0, 2, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, kEnd}, false},
        DeclarationCase{"twice the same usage", {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                                 {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, kEnd}, false},
        DeclarationCase{"stream 16", {{16, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, kEnd}, false},
        DeclarationCase{"unknown type", {{0, 0, 40, 0, D3DDECLUSAGE_POSITION, 0}, kEnd}, false}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });
// clang-format on

// The window goes while its device lives (DestroyWindow, or another X client destroying it):
// the device is lost for good. Present and TestCooperativeLevel say so, rendering calls draw
// nothing and succeed as the real runtime's do, and everything still releases cleanly.
TEST_F(LifetimeTest, ADeviceWhoseWindowIsGoneIsLostAndReleasesCleanly) {
  // Objects made before the loss hold GL objects that must go without a context.
  UseColourPipeline();
  IDirect3DTexture9* before = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &before, nullptr),
            D3D_OK);
  owned_.push_back(before);
  ASSERT_EQ(device_->SetTexture(0, before), D3D_OK);
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, 0xFF00FF00));
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  ASSERT_TRUE(DestroyWindow(window_));
  window_ = nullptr;

  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, 0xFF0000FF));
  const std::vector<ColourVertex> triangle = {
      {-1, -1, 0, 0xFFFFFFFF}, {0, 1, 0, 0xFFFFFFFF}, {1, -1, 0, 0xFFFFFFFF}};
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle.data(), sizeof(ColourVertex)),
            D3D_OK);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  Image image;
  EXPECT_FALSE(quenvail::d3d9::ReadBackBuffer(device_, image));

  // Objects made while lost work as far as they can without the driver.
  IDirect3DTexture9* after = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &after, nullptr),
            D3D_OK);
  owned_.push_back(after);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(after->LockRect(0, &locked, nullptr, 0), D3D_OK);
  std::memset(locked.pBits, 0xFF, 16);
  EXPECT_EQ(after->UnlockRect(0), D3D_OK);
  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
  owned_.push_back(buffer);
  void* data = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
  EXPECT_EQ(buffer->Unlock(), D3D_OK);
  EXPECT_NE(MakeVertexShader(PassThroughVertexShader()), nullptr);
  IDirect3DSurface9* target = nullptr;
  IDirect3DSurface9* copy = nullptr;
  ASSERT_EQ(device_->GetRenderTarget(0, &target), D3D_OK);
  owned_.push_back(target);
  ASSERT_EQ(
      device_->CreateOffscreenPlainSurface(static_cast<UINT>(width_), static_cast<UINT>(height_),
                                           D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
      D3D_OK);
  owned_.push_back(copy);
  EXPECT_EQ(device_->GetRenderTargetData(target, copy), D3DERR_DEVICELOST);
  // The tear-down releases everything and checks that nothing is left.
}

}  // namespace
}  // namespace d3d9_test
