// Pixels drawn through the runtime, read back: clears, colour byte order, culling, depth,
// blending, alpha test, write masks, pixel centres, textures, declarations, constants and
// varyings, primitive types.
#include <cstring>

#include "d3d9_fixture.h"

namespace d3d9_test {
namespace {

int Channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

using RenderTest = ClearedDeviceTest;

TEST_F(RenderTest, ClearGivesTheExactColourEverywhere) {
  const Image image = Read();
  ASSERT_EQ(image.width, 64u);
  ASSERT_EQ(image.height, 48u);
  for (std::uint32_t p : image.pixels) ASSERT_EQ(p, kTeal);
}

TEST_F(RenderTest, ClearedDepthDecidesWhatDraws) {
  device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
  UseColourPipeline();
  DrawColourTriangles(Quad(-1, -1, 0, 1, 0.6f, kRed));   // behind the cleared depth
  DrawColourTriangles(Quad(0, -1, 1, 1, 0.4f, kGreen));  // in front of it
  const Image image = Read();
  EXPECT_EQ(image.At(16, 24), kTeal);
  EXPECT_EQ(image.At(48, 24), kGreen);
}

TEST_F(RenderTest, ClearWithRectanglesTouchesOnlyThem) {
  const D3DRECT rects[] = {{2, 3, 6, 5}, {60, 40, 64, 48}};
  device_->Clear(2, rects, D3DCLEAR_TARGET, kRed, 1.0f, 0);
  const Image image = Read();
  for (UINT y = 0; y < image.height; ++y) {
    for (UINT x = 0; x < image.width; ++x) {
      const bool inside = (x >= 2 && x < 6 && y >= 3 && y < 5) || (x >= 60 && y >= 40);
      ASSERT_EQ(image.At(x, y), inside ? kRed : kTeal) << x << "," << y;
    }
  }
}

TEST_F(RenderTest, ColourBytesReadAsBlueGreenRedAlpha) {
  UseColourPipeline();
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, kBlue));
  EXPECT_EQ(Read().At(10, 10), kBlue);
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, 0xFF123456));
  EXPECT_EQ(Read().At(10, 10), 0xFF123456u);
}

struct CullCase {
  DWORD mode;
  bool clockwise;  // as seen on screen
  bool drawn;
};

class CullTest : public RenderTest, public ::testing::WithParamInterface<CullCase> {};

// "CcwOnClockwise": the mode, then the triangle's winding on screen.
std::string CullName(const CullCase& c) {
  const char* mode = c.mode == D3DCULL_CCW ? "Ccw" : c.mode == D3DCULL_CW ? "Cw" : "None";
  return std::string(mode) + (c.clockwise ? "OnClockwise" : "OnCounterClockwise");
}

void PrintTo(const CullCase& c, std::ostream* os) { *os << CullName(c); }

TEST_P(CullTest, CullsByTheWindingSeenOnScreen) {
  const CullCase c = GetParam();
  UseColourPipeline();
  device_->SetRenderState(D3DRS_CULLMODE, c.mode);
  // Bottom-left, top-left, bottom-right runs clockwise on screen.
  std::vector<ColourVertex> triangle = {
      {-1, -1, 0.5f, kRed}, {-1, 1, 0.5f, kRed}, {1, -1, 0.5f, kRed}};
  if (!c.clockwise) std::swap(triangle[1], triangle[2]);
  DrawColourTriangles(triangle);
  EXPECT_EQ(Read().At(8, 40), c.drawn ? kRed : kTeal);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CullTest,
    ::testing::Values(CullCase{D3DCULL_CCW, true, true}, CullCase{D3DCULL_CCW, false, false},
                      CullCase{D3DCULL_CW, true, false}, CullCase{D3DCULL_CW, false, true},
                      CullCase{D3DCULL_NONE, true, true}, CullCase{D3DCULL_NONE, false, true}),
    [](const auto& info) { return CullName(info.param); });

TEST_F(RenderTest, NearerTriangleWinsInEitherDrawOrder) {
  UseColourPipeline();
  DrawColourTriangles(Quad(-1, -1, 0.5f, 1, 0.3f, kRed));
  DrawColourTriangles(Quad(-0.5f, -1, 1, 1, 0.7f, kGreen));
  Image image = Read();
  EXPECT_EQ(image.At(32, 24), kRed);  // the overlap
  EXPECT_EQ(image.At(60, 24), kGreen);

  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kTeal, 1.0f, 0);
  DrawColourTriangles(Quad(-0.5f, -1, 1, 1, 0.7f, kGreen));
  DrawColourTriangles(Quad(-1, -1, 0.5f, 1, 0.3f, kRed));
  image = Read();
  EXPECT_EQ(image.At(32, 24), kRed);
  EXPECT_EQ(image.At(60, 24), kGreen);
}

// Without glClipControl the shaders map depth 0..w to GL's -w..w: the same depths result.
class DepthFixupTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    quenvail::d3d9::SetClipControlAllowed(false);
    MakeDevice();
    quenvail::d3d9::SetClipControlAllowed(true);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kTeal, 1.0f, 0);
  }
};

TEST_F(DepthFixupTest, DepthsCompareAsWithClipControl) {
  EXPECT_FALSE(quenvail::d3d9::UsesClipControl(device_));
  UseColourPipeline();
  DrawColourTriangles(Quad(-1, -1, 0.5f, 1, 0.3f, kRed));
  DrawColourTriangles(Quad(-0.5f, -1, 1, 1, 0.7f, kGreen));
  DrawColourTriangles(Quad(-1, -1, 1, 1, 1.5f, kBlue));   // beyond the far plane: clipped
  DrawColourTriangles(Quad(-1, -1, 1, 1, -0.1f, kBlue));  // before the near plane: clipped
  device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
  DrawColourTriangles(Quad(-1, -1, -0.5f, 1, 0.55f, kBlue));  // behind the cleared 0.5
  const Image image = Read();
  EXPECT_EQ(image.At(32, 24), kRed);
  EXPECT_EQ(image.At(60, 24), kGreen);
  EXPECT_EQ(image.At(4, 24), kRed);
}

TEST_F(RenderTest, DepthTestAndWritesFollowTheirStates) {
  UseColourPipeline();
  device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.3f, kRed));
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.7f, kGreen));  // nothing was written: passes
  EXPECT_EQ(Read().At(32, 24), kGreen);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, kBlue));  // 0.5 is not greater than 1
  EXPECT_EQ(Read().At(32, 24), kGreen);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.9f, kBlue));
  EXPECT_EQ(Read().At(32, 24), kBlue);
}

TEST_F(RenderTest, HalfAlphaBlendsOverTheClearColour) {
  UseColourPipeline();
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, 0x80FF0000));
  const std::uint32_t p = Read().At(32, 24);
  const double a = 128.0 / 255.0;
  EXPECT_NEAR(Channel(p, 16), 255 * a, 1.0);
  EXPECT_NEAR(Channel(p, 8), 0x4C * (1 - a), 1.0);
  EXPECT_NEAR(Channel(p, 0), 0x4C * (1 - a), 1.0);
}

TEST_F(RenderTest, AlphaTestDiscardsByItsFunctionAndReference) {
  UseColourPipeline();
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  device_->SetRenderState(D3DRS_ALPHAREF, 0x80);
  DrawColourTriangles(Quad(-1, -1, 0, 1, 0.5f, 0x40FF0000));
  DrawColourTriangles(Quad(0, -1, 1, 1, 0.5f, 0xC000FF00));
  const Image image = Read();
  EXPECT_EQ(image.At(16, 24), kTeal);
  EXPECT_EQ(image.At(48, 24), kGreen);  // an opaque target keeps alpha at 0xFF
}

TEST_F(RenderTest, ColourWriteMaskKeepsMaskedChannels) {
  UseColourPipeline();
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
  EXPECT_EQ(Read().At(32, 24), 0xFFFF4C4Cu);
}

// A clear writes every channel and the depth whatever the masks; the draws after it still
// honour the masks set before it, and a state of one group changed alone leaves the others set.
TEST_F(RenderTest, WriteMasksSetBeforeAClearStillHoldForTheDrawsAfterIt) {
  UseColourPipeline();
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kTeal, 1.0f, 0), D3D_OK);
  EXPECT_EQ(Read().At(32, 24), kTeal) << "the clear wrote under the colour mask";
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
  EXPECT_EQ(Read().At(32, 24), 0xFFFF4C4Cu) << "the colour mask was lost at the clear";
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);  // another group, changed alone
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.7f, kGreen));  // no depth was written: passes
  EXPECT_EQ(Read().At(32, 24), kGreen) << "the depth write mask was lost at the clear";
}

// Direct3D 9 puts pixel centres at integer coordinates: a strip from x - 0.3 to x + 0.3
// covers the centre of pixel x only (GL's centres, at x + 0.5, are not inside it).
TEST_F(RenderTest, NarrowStripsLandOnThePixelsDirect3DFills) {
  UseColourPipeline();
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  DrawColourTriangles(Quad(NdcX(9.7f, width_), -1, NdcX(10.3f, width_), 1, 0.5f, kRed));
  DrawColourTriangles(Quad(-1, NdcY(7.3f, height_), 1, NdcY(6.7f, height_), 0.5f, kGreen));
  const Image image = Read();
  for (UINT y = 0; y < image.height; ++y) {
    for (UINT x = 0; x < image.width; ++x) {
      const std::uint32_t expected = y == 7 ? kGreen : x == 10 ? kRed : kTeal;
      ASSERT_EQ(image.At(x, y), expected) << x << "," << y;
    }
  }
}

// Edges exactly on pixel centres: the top-left fill rule keeps pixels on the top and left
// edges and drops those on the bottom and right ones.
TEST_F(RenderTest, EdgesOnPixelCentresFollowTheTopLeftRule) {
  UseColourPipeline();
  DrawColourTriangles(
      Quad(NdcX(10, width_), NdcY(7, height_), NdcX(12, width_), NdcY(5, height_), 0.5f, kRed));
  const Image image = Read();
  for (UINT y = 0; y < image.height; ++y) {
    for (UINT x = 0; x < image.width; ++x) {
      const bool inside = x >= 10 && x < 12 && y >= 5 && y < 7;
      ASSERT_EQ(image.At(x, y), inside ? kRed : kTeal) << x << "," << y;
    }
  }
}

TEST_F(RenderTest, PretransformedVerticesUsePixelCoordinates) {
  struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
  };
  const float l = 9.7f, r = 10.3f, t = 4.7f, b = 5.3f;
  const ScreenVertex v[] = {{l, t, 0.5f, 1, kRed}, {r, t, 0.5f, 1, kRed}, {r, b, 0.5f, 1, kRed},
                            {r, b, 0.5f, 1, kRed}, {l, b, 0.5f, 1, kRed}, {l, t, 0.5f, 1, kRed}};
  device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->BeginScene();
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(ScreenVertex)), D3D_OK)
      << quenvail::d3d9::LastShaderError();
  device_->EndScene();
  const Image image = Read();
  int drawn = 0;
  for (std::uint32_t p : image.pixels) drawn += p == kRed;
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(image.At(10, 5), kRed);
}

// A texture whose texel (x, y) is 0xFF000000 | x * 0x40 << 16 | y * 0x40 << 8 | 0x11.
IDirect3DTexture9* MakeGradientTexture(IDirect3DDevice9* device, UINT size) {
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(
      device->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
      D3D_OK);
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (UINT y = 0; y < size; ++y) {
    auto* row =
        reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
    for (UINT x = 0; x < size; ++x) row[x] = 0xFF000011u | (x * 0x40) << 16 | (y * 0x40) << 8;
  }
  texture->UnlockRect(0);
  return texture;
}

struct TexturedVertex {
  float x, y, z;
  float u, v;
};

void DrawTexturedQuad(IDirect3DDevice9* device) {
  // Top-left of the screen takes (u, v) = (0, 0).
  const TexturedVertex v[] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0},   {1, -1, 0.5f, 1, 1},
                              {1, -1, 0.5f, 1, 1}, {-1, -1, 0.5f, 0, 1}, {-1, 1, 0.5f, 0, 0}};
  device->BeginScene();
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(TexturedVertex)), D3D_OK)
      << quenvail::d3d9::LastShaderError();
  device->EndScene();
}

void ExpectGradientBlocks(const Image& image, UINT size) {
  const UINT bw = image.width / size, bh = image.height / size;
  for (UINT ty = 0; ty < size; ++ty) {
    for (UINT tx = 0; tx < size; ++tx) {
      const std::uint32_t texel = 0xFF000011u | (tx * 0x40) << 16 | (ty * 0x40) << 8;
      EXPECT_EQ(image.At(tx * bw + bw / 2, ty * bh + bh / 2), texel) << tx << "," << ty;
    }
  }
}

TEST_F(RenderTest, PointSampledTextureReadsBackExactlyTopRowAtVZero) {
  IDirect3DTexture9* texture = MakeGradientTexture(device_, 4);
  owned_.push_back(texture);
  const D3DVERTEXELEMENT9 decl[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
      {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
      D3DDECL_END(),
  };
  IDirect3DVertexDeclaration9* declaration = nullptr;
  ASSERT_EQ(device_->CreateVertexDeclaration(decl, &declaration), D3D_OK);
  owned_.push_back(declaration);
  device_->SetVertexDeclaration(declaration);
  CompiledShader vs = PassThroughVertexShader("  qv_v_TEXCOORD0 = colour;\n", {"TEXCOORD0"});
  vs.inputs[1] = {D3DDECLUSAGE_TEXCOORD, 0};
  device_->SetVertexShader(MakeVertexShader(vs));
  device_->SetPixelShader(
      MakePixelShader(PixelShader("texture(qv_s0, qv_v_TEXCOORD0.xy)", {"TEXCOORD0"}, 0, 1)));
  device_->SetTexture(0, texture);
  DrawTexturedQuad(device_);
  ExpectGradientBlocks(Read(), 4);
}

TEST_F(RenderTest, FixedFunctionSamplesTheStageTextureTheSameWay) {
  IDirect3DTexture9* texture = MakeGradientTexture(device_, 4);
  owned_.push_back(texture);
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetTexture(0, texture);
  DrawTexturedQuad(device_);
  ExpectGradientBlocks(Read(), 4);
}

// Making a texture and filling one bind them (unit 0); the next draw binds the stage's texture
// again.
TEST_F(RenderTest, TexturesMadeOrFilledBetweenDrawsLeaveTheStageTextureDrawn) {
  IDirect3DTexture9* texture = MakeGradientTexture(device_, 4);
  owned_.push_back(texture);
  IDirect3DTexture9* filled = nullptr;
  ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &filled, nullptr),
            D3D_OK);
  owned_.push_back(filled);
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetTexture(0, texture);
  DrawTexturedQuad(device_);

  IDirect3DTexture9* made = nullptr;
  ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made, nullptr),
            D3D_OK);
  owned_.push_back(made);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kTeal, 1.0f, 0);
  DrawTexturedQuad(device_);
  ExpectGradientBlocks(Read(), 4);

  D3DLOCKED_RECT locked{};
  ASSERT_EQ(filled->LockRect(0, &locked, nullptr, 0), D3D_OK);
  *static_cast<std::uint32_t*>(locked.pBits) = kRed;
  filled->UnlockRect(0);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kTeal, 1.0f, 0);
  DrawTexturedQuad(device_);
  ExpectGradientBlocks(Read(), 4);
}

TEST_F(RenderTest, TextureChainForANonSquareSize) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(5, 3, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  EXPECT_EQ(texture->GetLevelCount(), 3u);
  D3DSURFACE_DESC desc{};
  texture->GetLevelDesc(1, &desc);
  EXPECT_EQ(desc.Width, 2u);
  EXPECT_EQ(desc.Height, 1u);
  texture->GetLevelDesc(2, &desc);
  EXPECT_EQ(desc.Width, 1u);
  EXPECT_EQ(desc.Height, 1u);
  EXPECT_EQ(texture->GetLevelDesc(3, &desc), D3DERR_INVALIDCALL);
  texture->Release();
}

// A padded vertex: the position at 8 and the colour at 20 of a 32-byte stride.
struct PaddedVertex {
  float padding[2];
  float x, y, z;
  D3DCOLOR colour;
  float tail[3];
};
static_assert(sizeof(PaddedVertex) == 36);

TEST_F(RenderTest, DeclarationOffsetsStrideAndStreamOffsetAreHonoured) {
  const D3DVERTEXELEMENT9 decl[] = {
      {0, 8, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
      {0, 20, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
      D3DDECL_END(),
  };
  IDirect3DVertexDeclaration9* declaration = nullptr;
  ASSERT_EQ(device_->CreateVertexDeclaration(decl, &declaration), D3D_OK);
  owned_.push_back(declaration);
  device_->SetVertexDeclaration(declaration);
  device_->SetVertexShader(MakeVertexShader(PassThroughVertexShader()));
  device_->SetPixelShader(MakePixelShader(PixelShader("qv_v_COLOR0")));

  std::vector<PaddedVertex> vertices(1);  // one junk vertex skipped by the stream offset
  vertices[0] = {{9, 9}, 9, 9, 9, kRed, {9, 9, 9}};
  for (const ColourVertex& v : Quad(-1, -1, 1, 1, 0.5f, kGreen)) {
    vertices.push_back({{1e9f, -1e9f}, v.x, v.y, v.z, v.colour, {1e9f, 1e9f, 1e9f}});
  }
  const UINT size = static_cast<UINT>(vertices.size() * sizeof(PaddedVertex));
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(size, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  void* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, vertices.data(), size);
  vb->Unlock();
  device_->SetStreamSource(0, vb, sizeof(PaddedVertex), sizeof(PaddedVertex));
  device_->BeginScene();
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
  device_->EndScene();
  vb->Release();
  const Image image = Read();
  EXPECT_EQ(image.At(1, 1), kGreen);
  EXPECT_EQ(image.At(62, 46), kGreen);
}

TEST_F(RenderTest, DeclarationTypesExpandAsDocumented) {
  // UBYTE4N (1/255 steps), SHORT2 (as written) and UBYTE4 (as written) feed one colour.
  struct Vertex {
    float x, y, z;
    BYTE ubyte4n[4];
    short short2[2];
    BYTE ubyte4[4];
  };
  const D3DVERTEXELEMENT9 decl[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
      {0, 12, D3DDECLTYPE_UBYTE4N, 0, D3DDECLUSAGE_COLOR, 0},
      {0, 16, D3DDECLTYPE_SHORT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
      {0, 20, D3DDECLTYPE_UBYTE4, 0, D3DDECLUSAGE_BLENDINDICES, 0},
      D3DDECL_END(),
  };
  IDirect3DVertexDeclaration9* declaration = nullptr;
  ASSERT_EQ(device_->CreateVertexDeclaration(decl, &declaration), D3D_OK);
  owned_.push_back(declaration);
  device_->SetVertexDeclaration(declaration);
  CompiledShader vs = PassThroughVertexShader(
      "  qv_v_COLOR0 = vec4(colour.x, texcoord.x / 100.0, blend.y / 255.0, texcoord.w);\n");
  vs.inputs.push_back({D3DDECLUSAGE_TEXCOORD, 0});
  vs.inputs.push_back({D3DDECLUSAGE_BLENDINDICES, 0});
  const std::string inputs =
      "layout(location = 2) in vec4 texcoord;\nlayout(location = 3) in vec4 blend;\n";
  vs.glsl.insert(vs.glsl.find("out vec4"), inputs);
  device_->SetVertexShader(MakeVertexShader(vs));
  device_->SetPixelShader(MakePixelShader(PixelShader("qv_v_COLOR0")));
  std::vector<Vertex> vertices;
  for (const ColourVertex& v : Quad(-1, -1, 1, 1, 0.5f, 0)) {
    vertices.push_back({v.x, v.y, v.z, {51, 0, 0, 0}, {60, -7}, {0, 204, 0, 0}});
  }
  device_->BeginScene();
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, vertices.data(), sizeof(Vertex)),
            D3D_OK);
  device_->EndScene();
  // SHORT2 expands to (x, y, 0, 1): w reads 1.
  EXPECT_EQ(Read().At(32, 24), 0xFF3399CCu);
}

TEST_F(RenderTest, ConstantRegistersReachBothStages) {
  UseColourPipeline();
  CompiledShader vs = PassThroughVertexShader("  qv_v_COLOR0 = qv_vc[5];\n", {"COLOR0"}, 6);
  device_->SetVertexShader(MakeVertexShader(vs));
  const float green[4] = {0, 1, 0, 1};
  ASSERT_EQ(device_->SetVertexShaderConstantF(5, green, 1), D3D_OK);
  DrawColourTriangles(Quad(-1, -1, 0, 1, 0.5f, kRed));
  device_->SetPixelShader(
      MakePixelShader(PixelShader("qv_pc[2] + qv_v_COLOR0 * 0.0", {"COLOR0"}, 3)));
  const float blue[8] = {0, 0, 0, 0, 0, 0, 1, 1};
  ASSERT_EQ(device_->SetPixelShaderConstantF(1, blue, 2), D3D_OK);
  DrawColourTriangles(Quad(0, -1, 1, 1, 0.5f, kRed));
  const Image image = Read();
  EXPECT_EQ(image.At(16, 24), kGreen);
  EXPECT_EQ(image.At(48, 24), kBlue);

  float back[8] = {};
  device_->GetPixelShaderConstantF(1, back, 2);
  EXPECT_EQ(std::memcmp(back, blue, sizeof back), 0);
  EXPECT_EQ(device_->SetVertexShaderConstantF(255, green, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetPixelShaderConstantF(223, blue, 2), D3DERR_INVALIDCALL);
  // An empty range at the very end of a bank is valid and touches nothing.
  EXPECT_EQ(device_->SetVertexShaderConstantF(256, green, 0), D3D_OK);
  EXPECT_EQ(device_->GetPixelShaderConstantF(224, back, 0), D3D_OK);
  EXPECT_EQ(device_->SetVertexShaderConstantF(257, green, 0), D3DERR_INVALIDCALL);
}

TEST_F(RenderTest, ShaderInputWithNoElementReadsZeroZeroZeroOne) {
  UseColourPipeline();
  CompiledShader vs = PassThroughVertexShader(
      "  qv_v_COLOR0 = vec4(missing.x + 0.25, missing.y + 0.5, missing.z + missing.w * 0.75, 1.0);\n");
  vs.inputs.push_back({D3DDECLUSAGE_TEXCOORD, 5});
  vs.glsl.insert(vs.glsl.find("out vec4"), "layout(location = 2) in vec4 missing;\n");
  device_->SetVertexShader(MakeVertexShader(vs));
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, kRed));
  const std::uint32_t p = Read().At(32, 24);
  EXPECT_NEAR(Channel(p, 16), 64, 1);
  EXPECT_NEAR(Channel(p, 8), 128, 1);
  EXPECT_NEAR(Channel(p, 0), 191, 1);
}

TEST_F(RenderTest, PixelInputTheVertexShaderDoesNotWriteReadsZero) {
  UseColourPipeline();
  auto* ps = MakePixelShader(
      PixelShader("vec4(qv_v_TEXCOORD3.xyz, 1.0) + qv_v_COLOR0 * 0.0", {"COLOR0", "TEXCOORD3"}));
  device_->SetPixelShader(ps);
  DrawColourTriangles(Quad(-1, -1, 0, 1, 0.5f, kRed));
  device_->SetVertexShader(MakeVertexShader(PassThroughVertexShader(
      "  qv_v_TEXCOORD3 = vec4(0.0, 1.0, 0.0, 1.0);\n", {"COLOR0", "TEXCOORD3"})));
  DrawColourTriangles(Quad(0, -1, 1, 1, 0.5f, kRed));
  const Image image = Read();
  EXPECT_EQ(image.At(16, 24), 0xFF000000u);
  EXPECT_EQ(image.At(48, 24), kGreen);
}

TEST_F(RenderTest, PixelPositionCountsPixelsFromTheTopLeft) {
  UseColourPipeline("vec4(qv_vpos() / 255.0, 0.0, 1.0) + qv_v_COLOR0 * 0.0");
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, kRed));
  const Image image = Read();
  for (UINT y : {0u, 7u, 47u}) {
    for (UINT x : {0u, 13u, 63u}) {
      EXPECT_EQ(image.At(x, y), 0xFF000000u | x << 16 | y << 8) << x << "," << y;
    }
  }
}

TEST_F(RenderTest, FaceSignIsPositiveForClockwiseTriangles) {
  UseColourPipeline("qv_vface() > 0.0 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 1.0, 0.0, 1.0)");
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  std::vector<ColourVertex> clockwise = {{-1, -1, 0.5f, 0}, {-1, 1, 0.5f, 0}, {0, -1, 0.5f, 0}};
  std::vector<ColourVertex> counter = {{0, -1, 0.5f, 0}, {1, -1, 0.5f, 0}, {1, 1, 0.5f, 0}};
  DrawColourTriangles(clockwise);
  DrawColourTriangles(counter);
  const Image image = Read();
  EXPECT_EQ(image.At(4, 40), kRed);
  EXPECT_EQ(image.At(60, 40), kGreen);
}

TEST_F(RenderTest, PrimitiveTypesDrawTheirVertices) {
  UseColourPipeline();
  auto at = [&](float x, float y) {
    return ColourVertex{NdcX(x, width_), NdcY(y, height_), 0.5f, kRed};
  };
  const ColourVertex points[] = {at(3, 4), at(20, 30)};
  const ColourVertex lines[] = {at(0, 10), at(64, 10)};
  const ColourVertex strip[] = {at(40, 0), at(40, 20), at(50, 20)};
  device_->BeginScene();
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_POINTLIST, 2, points, sizeof(ColourVertex)), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_LINELIST, 1, lines, sizeof(ColourVertex)), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_LINESTRIP, 2, strip, sizeof(ColourVertex)), D3D_OK);
  device_->EndScene();
  const Image image = Read();
  EXPECT_EQ(image.At(3, 4), kRed);
  EXPECT_EQ(image.At(20, 30), kRed);
  EXPECT_EQ(image.At(4, 4), kTeal);
  for (UINT x : {1u, 30u, 62u}) EXPECT_EQ(image.At(x, 10), kRed) << x;
  EXPECT_EQ(image.At(40, 15), kRed);
  EXPECT_EQ(image.At(45, 20), kRed);
  EXPECT_EQ(image.At(30, 15), kTeal);
}

TEST_F(RenderTest, TriangleStripDrawsPrimitiveCountPlusTwoVertices) {
  UseColourPipeline();
  const ColourVertex strip[] = {{-1, 1, 0.5f, kGreen},
                                {0, 1, 0.5f, kGreen},
                                {-1, -1, 0.5f, kGreen},
                                {0, -1, 0.5f, kGreen},
                                {1, 1, 0.5f, kGreen}};
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->BeginScene();
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(ColourVertex)), D3D_OK);
  device_->EndScene();
  const Image image = Read();
  EXPECT_EQ(image.At(5, 24), kGreen);
  EXPECT_EQ(image.At(30, 24), kGreen);
  EXPECT_EQ(image.At(60, 40), kTeal);  // the third triangle's area is not drawn
}

TEST_F(RenderTest, DrawingOutsideASceneFails) {
  UseColourPipeline();
  const auto quad = Quad(-1, -1, 1, 1, 0.5f, kRed);
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(ColourVertex)),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->EndScene(), D3D_OK);
  EXPECT_EQ(Read().At(32, 24), kTeal);
}

// Four corners of the left half (red) and four of the right half (green), top-left first.
std::vector<ColourVertex> TwoQuadCorners() {
  return {{-1, 1, 0.5f, kRed},  {0, 1, 0.5f, kRed},   {0, -1, 0.5f, kRed},   {-1, -1, 0.5f, kRed},
          {0, 1, 0.5f, kGreen}, {1, 1, 0.5f, kGreen}, {1, -1, 0.5f, kGreen}, {0, -1, 0.5f, kGreen}};
}

template <class Index>
IDirect3DIndexBuffer9* MakeIndices(IDirect3DDevice9* device, const std::vector<Index>& indices) {
  IDirect3DIndexBuffer9* ib = nullptr;
  const UINT size = static_cast<UINT>(indices.size() * sizeof(Index));
  EXPECT_EQ(device->CreateIndexBuffer(size, D3DUSAGE_WRITEONLY,
                                      sizeof(Index) == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                      D3DPOOL_DEFAULT, &ib, nullptr),
            D3D_OK);
  void* data = nullptr;
  ib->Lock(0, 0, &data, 0);
  std::memcpy(data, indices.data(), size);
  ib->Unlock();
  return ib;
}

TEST_F(RenderTest, IndexedDrawsUseStartIndexAndBaseVertex) {
  UseColourPipeline();
  const auto corners = TwoQuadCorners();
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(static_cast<UINT>(corners.size() * sizeof(ColourVertex)), 0,
                                        0, D3DPOOL_MANAGED, &vb, nullptr),
            D3D_OK);
  void* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, corners.data(), corners.size() * sizeof(ColourVertex));
  vb->Unlock();
  device_->SetStreamSource(0, vb, 0, sizeof(ColourVertex));
  // Three junk indices first; the quad's six follow.
  IDirect3DIndexBuffer9* ib = MakeIndices<WORD>(device_, {7, 7, 7, 0, 1, 2, 2, 3, 0});
  device_->SetIndices(ib);
  ib->Release();  // bound: still drawn from
  device_->BeginScene();
  // The left quad, then the same indices moved by four vertices onto the right one.
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2), D3D_OK);
  device_->EndScene();
  EXPECT_EQ(Read().At(16, 24), kRed);
  EXPECT_EQ(Read().At(48, 24), kTeal);
  device_->BeginScene();
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 3, 2), D3D_OK);
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 5, 0, 4, 3, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 4, 2), D3DERR_INVALIDCALL);
  device_->EndScene();
  EXPECT_EQ(Read().At(48, 24), kGreen);

  IDirect3DIndexBuffer9* wide = MakeIndices<DWORD>(device_, {4, 5, 6, 6, 7, 4});
  device_->SetIndices(wide);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kTeal, 1.0f, 0);
  device_->BeginScene();
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 4, 0, 2), D3D_OK);
  device_->EndScene();
  EXPECT_EQ(Read().At(48, 24), kGreen);
  EXPECT_EQ(Read().At(16, 24), kTeal);
  device_->SetIndices(nullptr);
  device_->SetStreamSource(0, nullptr, 0, 0);
  wide->Release();
  vb->Release();
  EXPECT_EQ(quenvail::d3d9::LiveObjects(quenvail::d3d9::ObjectKind::IndexBuffer), 0);
}

TEST_F(RenderTest, IndexedDrawFromCallerMemoryUnbindsStreamAndIndices) {
  UseColourPipeline();
  const auto corners = TwoQuadCorners();
  const WORD indices[] = {4, 5, 6, 6, 7, 4};
  IDirect3DIndexBuffer9* ib = MakeIndices<WORD>(device_, {0, 1, 2});
  device_->SetIndices(ib);
  device_->BeginScene();
  EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 4, 4, 2, indices, D3DFMT_INDEX16,
                                            corners.data(), sizeof(ColourVertex)),
            D3D_OK);
  device_->EndScene();
  EXPECT_EQ(Read().At(48, 24), kGreen);
  EXPECT_EQ(Read().At(16, 24), kTeal);
  IDirect3DIndexBuffer9* bound = ib;
  device_->GetIndices(&bound);
  EXPECT_EQ(bound, nullptr);
  ib->Release();
}

TEST_F(RenderTest, DrawsReadingPastTheBufferFail) {
  UseColourPipeline();
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(
      device_->CreateVertexBuffer(6 * sizeof(ColourVertex), 0, 0, D3DPOOL_MANAGED, &vb, nullptr),
      D3D_OK);
  const auto quad = Quad(-1, -1, 1, 1, 0.5f, kRed);
  void* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, quad.data(), 6 * sizeof(ColourVertex));
  vb->Unlock();
  device_->SetStreamSource(0, vb, 0, sizeof(ColourVertex));
  device_->BeginScene();
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 3), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0x40000000), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
  device_->EndScene();
  device_->SetStreamSource(0, nullptr, 0, 0);
  vb->Release();
  EXPECT_EQ(Read().At(32, 24), kRed);
}

TEST_F(RenderTest, RenderTargetDataMatchesTheBackBuffer) {
  UseColourPipeline();
  DrawColourTriangles(Quad(-1, 0, 0, 1, 0.5f, kRed));  // the top-left quarter
  IDirect3DSurface9* backBuffer = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  IDirect3DSurface9* copy = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(64, 48, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                 nullptr),
            D3D_OK);
  ASSERT_EQ(device_->GetRenderTargetData(backBuffer, copy), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const Image image = Read();
  for (UINT y = 0; y < 48; ++y) {
    ASSERT_EQ(std::memcmp(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch,
                          &image.pixels[y * 64], 64 * 4),
              0);
  }
  EXPECT_EQ(*static_cast<std::uint32_t*>(locked.pBits), kRed);  // the top row comes first
  copy->UnlockRect();
  copy->Release();
  backBuffer->Release();
}

// The device finds shaders made before by their tokens: tokens of the same length that differ
// in one byte are a shader of their own, and tokens of a vertex shader are no pixel shader.
TEST_F(RenderTest, ShaderTokensDifferingInOneByteMakeTheirOwnShader) {
  UseColourPipeline("vec4(1.0, 0.0, 0.0, 1.0)");
  DrawColourTriangles(Quad(-1, -1, 0, 1, 0.5f, kBlue));
  const auto red = quenvail::EncodeShader(PixelShader("vec4(1.0, 0.0, 0.0, 1.0)"));
  const auto green = quenvail::EncodeShader(PixelShader("vec4(0.0, 1.0, 0.0, 1.0)"));
  ASSERT_EQ(red.size(), green.size());
  device_->SetPixelShader(MakePixelShader(PixelShader("vec4(0.0, 1.0, 0.0, 1.0)")));
  DrawColourTriangles(Quad(0, -1, 1, 1, 0.5f, kBlue));
  const Image image = Read();
  EXPECT_EQ(image.At(16, 24), kRed);
  EXPECT_EQ(image.At(48, 24), kGreen);

  const auto vertex = quenvail::EncodeShader(PassThroughVertexShader());
  IDirect3DPixelShader9* wrong = nullptr;
  EXPECT_EQ(device_->CreatePixelShader(vertex.data(), &wrong), D3DERR_INVALIDCALL);
  EXPECT_EQ(wrong, nullptr);
}

}  // namespace
}  // namespace d3d9_test
