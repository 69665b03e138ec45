// The Direct3D object and device creation, presentation, the documented state defaults, and
// the fixed-function path.
#include <SDL.h>

#include <cstring>

#include "d3d9_fixture.h"
#include "quenvail/win32_sdl.h"

namespace d3d9_test {
namespace {

// Drives the Direct3D 9 runtime through its public interfaces and checks return codes, queried
// state and pixels read back from the target. The Direct3DTest cases create the object themselves,
// while the fixture-based ones call MakeDevice before touching device_. FixedFunctionTest adds a
// cleared device with lighting off, so its tests set state, draw a quad and compare Read() with
// the expected colour, kTeal marking pixels no draw reached. StageOpTest runs one such draw for
// each pair of stage 0 operations and uses alpha blending to make the alpha result visible in the
// colour channels.
TEST(Direct3DTest, AcceptsOnlyItsSdkVersion) {
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  EXPECT_EQ(d3d->GetAdapterCount(), 1u);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  EXPECT_GT(mode.Width, 0u);
  EXPECT_GT(mode.Height, 0u);
  // With one adapter reported, ordinal 0 is the only valid one and 1 is the first out of range.
  EXPECT_EQ(d3d->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);
  D3DCAPS9 caps{};
  ASSERT_EQ(d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
  EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
  EXPECT_EQ(caps.MaxVertexShaderConst, 256u);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                   D3DFMT_A8R8G8B8),
            D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                   D3DRTYPE_SURFACE, D3DFMT_D16),
            D3D_OK);
  // Release returns the references left, so 0 shows that none of the queries above kept one on the
  // object.
  EXPECT_EQ(d3d->Release(), 0u);
}

TEST(Direct3DTest, CreateDeviceRefusesAMissingWindow) {
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp = {};
  pp.Windowed = TRUE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  // A non-null marker that is never dereferenced: the null check after the call can pass only if
  // the failing CreateDevice cleared the output pointer.
  IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
  // The focus window is null and so is pp.hDeviceWindow, from the zero initialisation, which
  // leaves the device no window to present to.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                              &device),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device, nullptr);
  d3d->Release();
}

class CreationTest : public DeviceTest {};

TEST_F(CreationTest, ZeroSizedBackBufferTakesTheClientArea) {
  // No back buffer size is passed here, unlike in ExplicitBackBufferSize, so the 80 by 60 checked
  // below has to come from the window.
  MakeDevice(80, 60);
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  // GetBackBuffer hands out a reference that the caller must give back; desc is a copy and stays
  // valid after it.
  back->Release();
  EXPECT_EQ(desc.Width, 80u);
  EXPECT_EQ(desc.Height, 60u);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  D3DVIEWPORT9 vp{};
  device_->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 80u);
  EXPECT_EQ(vp.Height, 60u);
  EXPECT_EQ(vp.MaxZ, 1.0f);
}

TEST_F(CreationTest, ResizingTheWindowKeepsTheBackBuffer) {
  MakeDevice(64, 48);
  // The window changes size behind a live device with no Reset, so Present has to cope with a 200
  // by 100 window and a 64 by 48 back buffer.
  SDL_SetWindowSize(QvGetSDLWindow(window_), 200, 100);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kTeal, 1.0f, 0);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const Image image = Read();
  EXPECT_EQ(image.width, 64u);
  EXPECT_EQ(image.height, 48u);
  // (63, 47) is the last pixel of a 64 by 48 image, so the clear covered the buffer to its far
  // corner.
  EXPECT_EQ(image.At(63, 47), kTeal);
}

TEST_F(CreationTest, ExplicitBackBufferSize) {
  // The window is 64 by 48 and the back buffer 32 by 16; width_ and height_ must follow the back
  // buffer, not the window.
  MakeDevice(64, 48, true, 32, 16);
  EXPECT_EQ(width_, 32);
  EXPECT_EQ(height_, 16);
  EXPECT_EQ(Read().width, 32u);
}

// A render state and the raw DWORD a fresh device must report for it; float states are compared by
// their bit pattern.
struct DefaultCase {
  D3DRENDERSTATETYPE state;
  DWORD value;
};

TEST_F(CreationTest, RenderStatesStartAtTheirDocumentedDefaults) {
  MakeDevice();
  const float one = 1.0f, sixtyFour = 64.0f;
  DWORD oneBits, sixtyFourBits;
  // Render states travel as DWORDs, so the point sizes are the bits of a float: 1.0f is
  // 0x3F800000, not 1. Copying the bytes gets them without an aliasing violation.
  std::memcpy(&oneBits, &one, 4);
  std::memcpy(&sixtyFourBits, &sixtyFour, 4);
  // Two cases a line.
  // clang-format off
  const DefaultCase cases[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE}, {D3DRS_FILLMODE, D3DFILL_SOLID},
      {D3DRS_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRS_ZWRITEENABLE, TRUE},
      {D3DRS_ALPHATESTENABLE, FALSE}, {D3DRS_LASTPIXEL, TRUE},
      {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_ALPHAREF, 0}, {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
      {D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_FOGENABLE, FALSE},
      {D3DRS_STENCILENABLE, FALSE}, {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
      {D3DRS_STENCILMASK, 0xFFFFFFFF}, {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
      {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF}, {D3DRS_CLIPPING, TRUE},
      {D3DRS_LIGHTING, TRUE}, {D3DRS_AMBIENT, 0},
      {D3DRS_COLORVERTEX, TRUE}, {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
      {D3DRS_POINTSIZE, oneBits}, {D3DRS_POINTSIZE_MAX, sixtyFourBits},
      {D3DRS_COLORWRITEENABLE, 0xF}, {D3DRS_BLENDOP, D3DBLENDOP_ADD},
      {D3DRS_SCISSORTESTENABLE, FALSE}, {D3DRS_BLENDFACTOR, 0xFFFFFFFF},
      {D3DRS_SEPARATEALPHABLENDENABLE, FALSE}, {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
      {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO}, {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
  };
  // clang-format on
  for (const DefaultCase& c : cases) {
    // This marker equals no expected value, so a getter that returns D3D_OK without writing its
    // output still fails the comparison.
    DWORD value = 0xDEADBEEF;
    ASSERT_EQ(device_->GetRenderState(c.state, &value), D3D_OK);
    EXPECT_EQ(value, c.value) << "render state " << c.state;
  }
}

TEST_F(CreationTest, DepthIsOffByDefaultWithoutAutomaticDepth) {
  // The third argument turns automatic depth off, which changes the default of D3DRS_ZENABLE from
  // the D3DZB_TRUE in the table above to D3DZB_FALSE.
  MakeDevice(64, 48, false);
  DWORD value = 0;
  device_->GetRenderState(D3DRS_ZENABLE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DZB_FALSE));
  // With no depth surface bound, asking to clear depth is an error rather than a silent no-op.
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

TEST_F(CreationTest, StageSamplerAndTransformDefaults) {
  MakeDevice();
  // The getter's result is not checked here; if it writes nothing, the marker comes back and the
  // comparison fails.
  auto stage = [&](DWORD s, D3DTEXTURESTAGESTATETYPE t) {
    DWORD v = 0xDEADBEEF;
    device_->GetTextureStageState(s, t, &v);
    return v;
  };
  EXPECT_EQ(stage(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(stage(0, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_SELECTARG1));
  EXPECT_EQ(stage(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
  EXPECT_EQ(stage(1, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_DISABLE));
  EXPECT_EQ(stage(0, D3DTSS_COLORARG1), static_cast<DWORD>(D3DTA_TEXTURE));
  EXPECT_EQ(stage(0, D3DTSS_COLORARG2), static_cast<DWORD>(D3DTA_CURRENT));
  // Each stage defaults to the coordinate set of its own number. Stage 3 tells this apart from a
  // plain zero fill, which stage 0 could not.
  EXPECT_EQ(stage(3, D3DTSS_TEXCOORDINDEX), 3u);
  auto sampler = [&](DWORD s, D3DSAMPLERSTATETYPE t) {
    DWORD v = 0xDEADBEEF;
    device_->GetSamplerState(s, t, &v);
    return v;
  };
  // The first and last pixel samplers stand for the range, catching defaults applied to only part
  // of it.
  for (DWORD s : {0u, 15u}) {
    EXPECT_EQ(sampler(s, D3DSAMP_MAGFILTER), static_cast<DWORD>(D3DTEXF_POINT));
    EXPECT_EQ(sampler(s, D3DSAMP_MINFILTER), static_cast<DWORD>(D3DTEXF_POINT));
    EXPECT_EQ(sampler(s, D3DSAMP_MIPFILTER), static_cast<DWORD>(D3DTEXF_NONE));
    EXPECT_EQ(sampler(s, D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(sampler(s, D3DSAMP_ADDRESSV), static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(sampler(s, D3DSAMP_ADDRESSW), static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(sampler(s, D3DSAMP_MAXANISOTROPY), 1u);
  }
  D3DMATRIX m{};
  ASSERT_EQ(device_->GetTransform(D3DTS_PROJECTION, &m), D3D_OK);
  EXPECT_EQ(m._11, 1.0f);
  EXPECT_EQ(m._12, 0.0f);
  EXPECT_EQ(m._44, 1.0f);
  // The entries off the diagonal are asymmetric (5, 6, 7 in the last row), so a matrix stored or
  // returned transposed would differ. The struct is sixteen floats without padding, which makes
  // memcmp valid.
  D3DMATRIX set = {{{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1}}};
  device_->SetTransform(D3DTS_WORLD, &set);
  device_->GetTransform(D3DTS_WORLD, &m);
  EXPECT_EQ(std::memcmp(&m, &set, sizeof m), 0);
}

// The fixed-function path: transforms, vertex colour and stage 0's operations.
class FixedFunctionTest : public DeviceTest {
 protected:
  // The device must exist before the clear and the state change. Lighting starts on and would
  // replace the vertex colour with a computed one, so it is turned off. Depth is cleared to 1.0,
  // which lets quads at z = 0.5 pass the default LESSEQUAL test.
  void SetUp() override {
    DeviceTest::SetUp();
    MakeDevice();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kTeal, 1.0f, 0);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  }
  // A quad of colour `diffuse` with texture coordinates, in model space around the origin.
  void DrawQuad(float x1, float y1, float x2, float y2, D3DCOLOR diffuse) {
    // The member order has to match the FVF set below: position, diffuse, then one coordinate
    // pair. The stride is 12 + 4 + 8 = 24 bytes.
    struct Vertex {
      float x, y, z;
      D3DCOLOR colour;
      float u, v;
    };
    // Both triangles run clockwise on screen when x1 < x2 and y1 < y2, so the default D3DCULL_CCW
    // keeps them; swapping a pair of bounds would cull the quad. Texture v is 0 at the top edge,
    // y2.
    const Vertex v[] = {{x1, y2, 0.5f, diffuse, 0, 0}, {x2, y2, 0.5f, diffuse, 1, 0},
                        {x2, y1, 0.5f, diffuse, 1, 1}, {x2, y1, 0.5f, diffuse, 1, 1},
                        {x1, y1, 0.5f, diffuse, 0, 1}, {x1, y2, 0.5f, diffuse, 0, 0}};
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device_->BeginScene();
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(Vertex)), D3D_OK)
        << quenvail::d3d9::LastShaderError();
    device_->EndScene();
  }
  // Makes a one-texel texture, so the sampled colour does not depend on coordinates or filtering.
  // The only reference goes into owned_; callers must not release the result.
  IDirect3DTexture9* SolidTexture(D3DCOLOR colour) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(
        device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    *static_cast<D3DCOLOR*>(locked.pBits) = colour;
    texture->UnlockRect(0);
    owned_.push_back(texture);
    return texture;
  }
  // The colour pipeline with a vertex shader whose COLOR0 is the texel of vertex sampler
  // register `sampler` at (u, 0.5).
  void UseVertexFetchPipeline(int sampler, float u) {
    const std::string name = "qv_vs" + std::to_string(sampler);
    // textureLod names the level explicitly because a vertex shader has no derivatives to choose
    // one from. std::to_string always prints a decimal point, 0.5 becoming 0.500000, so the text
    // is a valid GLSL float.
    CompiledShader vertex = PassThroughVertexShader(
        "  qv_v_COLOR0 = textureLod(" + name + ", vec2(" + std::to_string(u) + ", 0.5), 0.0);\n");
    // The sampler kind is recorded under the same register number that the uniform's name carries;
    // the two must agree.
    vertex.samplers[sampler] = quenvail::SamplerKind::Sampler2D;
    // The declaration has to precede main(), where it is used. If the source lacked that exact
    // text, find would return npos and insert would throw.
    vertex.glsl.insert(vertex.glsl.find("void main()"), "uniform sampler2D " + name + ";\n");
    // This comes first so that the vertex shader set on the next line is the one left bound.
    UseColourPipeline();
    device_->SetVertexShader(MakeVertexShader(vertex));
  }
};

TEST_F(FixedFunctionTest, WorldViewProjectionPlaceTheGeometry) {
  // The quad covers x in [0, 1] model units; world moves it by -1 and view scales x by 0.5.
  const D3DMATRIX world = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1}}};
  // World applies before view: x becomes (x - 1) * 0.5, so 0..1 maps to -0.5..0, or pixels 16..32
  // of 64. In the opposite order it would land on -1..-0.5, and the teal check at x = 8 would
  // fail.
  const D3DMATRIX view = {{{0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
  device_->SetTransform(D3DTS_WORLD, &world);
  device_->SetTransform(D3DTS_VIEW, &view);
  DrawQuad(0, -1, 1, 1, 0xFFFF0000);  // ends at x in [-0.5, 0] in clip space
  const Image image = Read();
  EXPECT_EQ(image.At(8, 24), kTeal);
  EXPECT_EQ(image.At(24, 24), 0xFFFF0000u);
  EXPECT_EQ(image.At(40, 24), kTeal);
}

TEST_F(FixedFunctionTest, UntexturedVerticesShowTheirColour) {
  DrawQuad(-1, -1, 1, 1, 0xFF0000FF);  // the default MODULATE reads a missing texture as white
  EXPECT_EQ(Read().At(32, 24), 0xFF0000FFu);
}

TEST_F(FixedFunctionTest, StageChangesMadeWhileShadersDrawReachTheFixedPath) {
  device_->SetTexture(0, SolidTexture(0xFFFF0000));
  DrawQuad(-1, -1, 1, 1, 0xFFFFFFFF);  // MODULATE: the red texel
  EXPECT_EQ(Read().At(32, 24), 0xFFFF0000u);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);  // CURRENT: the diffuse
  // The pixel shader now decides the colour, so the draw after it shows green whatever the stage
  // operation is; the change above must stay pending rather than be lost.
  device_->SetPixelShader(MakePixelShader(PixelShader("vec4(0.0, 1.0, 0.0, 1.0)", {})));
  DrawQuad(-1, -1, 1, 1, 0xFFFFFFFF);
  EXPECT_EQ(Read().At(32, 24), 0xFF00FF00u);
  device_->SetPixelShader(nullptr);
  // Blue tells the two operations apart: a stale MODULATE would give red times blue, which is
  // black, while SELECTARG2 passes the blue through.
  DrawQuad(-1, -1, 1, 1, 0xFF0000FF);
  EXPECT_EQ(Read().At(32, 24), 0xFF0000FFu);
}

// The sampler stages are 0..15 and D3DVERTEXTEXTURESAMPLER0..3 (257..260), each with its own
// texture and states; every other stage number is refused.
TEST_F(FixedFunctionTest, SamplerStagesAreSixteenPixelAndFourVertexOnes) {
  IDirect3DTexture9* texture = SolidTexture(0xFF00FF00);
  struct StageCase {
    DWORD stage;
    bool valid;
  };
  // The cases sit on both sides of each boundary: 15 and 16, 256 and 257, 260 and 261. 0xFFFFFFFF
  // also catches a check that treats the stage as signed.
  const StageCase cases[] = {{0, true},    {15, true},   {D3DVERTEXTEXTURESAMPLER0, true},
                             {258, true},  {260, true},  {16, false},
                             {256, false}, {261, false}, {0xFFFFFFFF, false}};
  for (const StageCase& c : cases) {
    const HRESULT expected = c.valid ? D3D_OK : D3DERR_INVALIDCALL;
    EXPECT_EQ(device_->SetTexture(c.stage, texture), expected) << c.stage;
    IDirect3DBaseTexture9* got = nullptr;
    EXPECT_EQ(device_->GetTexture(c.stage, &got), expected) << c.stage;
    EXPECT_EQ(got, c.valid ? texture : nullptr) << c.stage;
    // GetTexture adds a reference for the caller, on valid stages only, since refused ones must
    // leave got null.
    if (got) got->Release();
    EXPECT_EQ(device_->SetSamplerState(c.stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), expected);
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(device_->GetSamplerState(c.stage, D3DSAMP_ADDRESSU, &value), expected);
    // A refused get must also leave the caller's value untouched, so the marker is expected back.
    EXPECT_EQ(value, c.valid ? static_cast<DWORD>(D3DTADDRESS_CLAMP) : 0xDEADBEEF) << c.stage;
    EXPECT_EQ(device_->SetTexture(c.stage, nullptr), expected);
  }
  // A vertex stage holds its own state: it starts at the defaults and leaves stage 1 alone.
  DWORD filter = 0, address = 0;
  device_->GetSamplerState(D3DVERTEXTEXTURESAMPLER3, D3DSAMP_MAGFILTER, &filter);
  EXPECT_EQ(filter, static_cast<DWORD>(D3DTEXF_POINT));
  // The loop set CLAMP on stage 258, the second vertex sampler, but never on stage 1. Reading
  // CLAMP here would mean the two share one slot.
  device_->GetSamplerState(1, D3DSAMP_ADDRESSU, &address);
  EXPECT_EQ(address, static_cast<DWORD>(D3DTADDRESS_WRAP));
  device_->SetTexture(D3DVERTEXTEXTURESAMPLER1, texture);
  IDirect3DBaseTexture9* other = nullptr;
  // Stage 258 cut down to its low byte is 2, so a texture showing up on stage 2 would reveal a
  // truncated stage number.
  device_->GetTexture(2, &other);
  EXPECT_EQ(other, nullptr);
  device_->SetTexture(D3DVERTEXTEXTURESAMPLER1, nullptr);
}

// A vertex shader reads the texture of vertex stage i through qv_vs<i> (unit 16 + i), beside
// a pixel texture on stage 0: the draw shows the vertex texel, then the pixel one.
TEST_F(FixedFunctionTest, VertexShaderReadsTheVertexStageTexture) {
  UseVertexFetchPipeline(2, 0.5f);
  device_->SetTexture(D3DVERTEXTEXTURESAMPLER2, SolidTexture(0xFFFF0000));
  device_->SetTexture(0, SolidTexture(0xFF0000FF));
  // The quad is white, so red can come only from the texel fetched in the vertex shader.
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
  EXPECT_EQ(Read().At(32, 24), 0xFFFF0000u);
  // The vertex texture stays bound while this shader samples stage 0; blue shows that neither
  // binding displaced the other.
  device_->SetPixelShader(MakePixelShader(PixelShader("texture(qv_s0, vec2(0.5))", {}, 0, 1)));
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
  EXPECT_EQ(Read().At(32, 24), 0xFF0000FFu);
  device_->SetTexture(D3DVERTEXTEXTURESAMPLER2, nullptr);
  device_->SetTexture(0, nullptr);
  device_->SetVertexShader(nullptr);
  device_->SetPixelShader(nullptr);
}

// The vertex stage's sampler states apply to its own unit: u = 1.25 wraps to the red texel of
// a red | green texture, and clamps to the green one.
TEST_F(FixedFunctionTest, VertexStageSamplerStatesApplyToItsLookups) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  owned_.push_back(texture);
  D3DLOCKED_RECT locked{};
  texture->LockRect(0, &locked, nullptr, 0);
  // Both texels lie in the single row, so the lock's pitch is not needed: index 0 is the left
  // half, index 1 the right.
  static_cast<D3DCOLOR*>(locked.pBits)[0] = 0xFFFF0000;
  static_cast<D3DCOLOR*>(locked.pBits)[1] = 0xFF00FF00;
  texture->UnlockRect(0);
  // With two texels, a wrapped u of 0.25 gives 0.25 * 2 = 0.5, inside texel 0, while a clamped u
  // of 1 falls on texel 1. The default point filter keeps the colours unmixed.
  UseVertexFetchPipeline(0, 1.25f);
  device_->SetTexture(D3DVERTEXTEXTURESAMPLER0, texture);
  // If the vertex lookup took its states from pixel stage 0, this clamp would turn the first
  // result green.
  device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);  // not the vertex stage
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
  EXPECT_EQ(Read().At(32, 24), 0xFFFF0000u);
  device_->SetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
  EXPECT_EQ(Read().At(32, 24), 0xFF00FF00u);
  device_->SetTexture(D3DVERTEXTEXTURESAMPLER0, nullptr);
  device_->SetTexture(0, nullptr);
  device_->SetVertexShader(nullptr);
  device_->SetPixelShader(nullptr);
}

// Only the red, green and blue of expected are compared; its top byte is ignored.
struct StageCase {
  DWORD colourOp;
  DWORD alphaOp;
  D3DCOLOR expected;
};

// FixedFunctionTest already brings in the gtest base class, so the parameter comes from
// WithParamInterface rather than TestWithParam, which would add a second one.
class StageOpTest : public FixedFunctionTest, public ::testing::WithParamInterface<StageCase> {};

// The names become part of the gtest test names, so they may hold only letters and digits. Two
// cases whose operations both fall to "Other" would collide and need entries here.
const char* StageOpName(DWORD op) {
  switch (op) {
    case D3DTOP_DISABLE: return "Disable";
    case D3DTOP_SELECTARG1: return "SelectArg1";
    case D3DTOP_SELECTARG2: return "SelectArg2";
    case D3DTOP_MODULATE: return "Modulate";
  }
  return "Other";
}

// "ModulateThenSelectArg1": the colour operation, then the alpha one.
std::string StageName(const StageCase& c) {
  return std::string(StageOpName(c.colourOp)) + "Then" + StageOpName(c.alphaOp);
}

// gtest finds this by argument-dependent lookup and prints the case by name instead of as raw
// bytes.
void PrintTo(const StageCase& c, std::ostream* os) { *os << StageName(c); }

TEST_P(StageOpTest, StageZeroCombinesTextureAndDiffuse) {
  const StageCase c = GetParam();
  device_->SetTexture(0, SolidTexture(0xFFFF8040));
  device_->SetTextureStageState(0, D3DTSS_COLOROP, c.colourOp);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
  // The first arguments keep their default, the texture, so SELECTARG1 means texture and
  // SELECTARG2 means diffuse for both colour and alpha.
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  // A zero destination factor drops the teal background, leaving exactly rgb * alpha. For MODULATE
  // on both, red is 255 * 128 / 255 = 128, then scaled by an alpha of 128 / 255 to 64, the 0x40
  // expected.
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);  // alpha scales what is written
  DrawQuad(-1, -1, 1, 1, 0x8080FF80);
  const std::uint32_t p = Read().At(32, 24);
  // The shifts pick red, green and blue in turn. A difference of 1 is allowed because the products
  // are not whole numbers, such as blue's 64 * 128 / 255 = 32.1, and rounding can happen at both
  // the stage and the blend.
  for (int shift : {16, 8, 0}) {
    EXPECT_NEAR(static_cast<int>((p >> shift) & 0xFF),
                static_cast<int>((c.expected >> shift) & 0xFF), 1)
        << std::hex << p << " channel " << shift;
  }
}

// Texture 0xFFFF8040, diffuse 0x8080FF80; the written colour is rgb * alpha.
INSTANTIATE_TEST_SUITE_P(
    Ops, StageOpTest,
    ::testing::Values(
        StageCase{D3DTOP_MODULATE, D3DTOP_MODULATE, 0x00404010},      // (128,128,32) * 0.5
        StageCase{D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, 0x00FF8040},  // texture, alpha 1
        StageCase{D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, 0x00408040},  // diffuse * 0.5
        StageCase{D3DTOP_MODULATE, D3DTOP_SELECTARG1, 0x00808020},    // modulated, alpha 1
        StageCase{D3DTOP_DISABLE, D3DTOP_DISABLE, 0x00408040}),       // diffuse passes
    [](const auto& info) { return StageName(info.param); });

}  // namespace
}  // namespace d3d9_test
