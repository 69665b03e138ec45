// Sampler states (addressing, filters, mip levels) and the stencil buffer, read back.
#include <cstring>

#include "d3d9_fixture.h"

namespace d3d9_test {
namespace {

// Draws small quads with known texels or stencil values and compares single pixels, or the whole
// image, with the expected colours. The sampler tests share a fixture whose setup creates the
// device, clears it and selects the vertex format; each test then binds a texture, sets sampler
// states, draws and reads back. Texture must come before Draw, which samples whatever stage 0
// holds. The vertex fields must keep the order the format declares, position then one coordinate
// pair, because the raw array goes to the device.
struct TexturedVertex {
  float x, y, z;
  float u, v;
};

class SamplerTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    MakeDevice();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kTeal, 1.0f, 0);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    // Lighting is on by default and these vertices carry no normals; with it off, the missing
    // diffuse colour counts as white and texels come through unchanged.
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  }
  // A texture whose level i is filled with colours[i] (texel (0, 0) of level 0 may differ).
  IDirect3DTexture9* Texture(UINT width, UINT height, const std::vector<D3DCOLOR>& levels,
                             const std::vector<D3DCOLOR>& level0 = {}) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(width, height, static_cast<UINT>(levels.size()), 0,
                                     D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    for (UINT level = 0; level < levels.size(); ++level) {
      D3DSURFACE_DESC desc{};
      texture->GetLevelDesc(level, &desc);
      D3DLOCKED_RECT locked{};
      texture->LockRect(level, &locked, nullptr, 0);
      for (UINT y = 0; y < desc.Height; ++y) {
        // Pitch is in bytes and may exceed the width times four, so the row offset is added before
        // the cast.
        auto* row =
            reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        for (UINT x = 0; x < desc.Width; ++x) {
          const std::size_t i = std::size_t(y) * desc.Width + x;
          // level0 overrides only as many leading texels as it holds, row by row. With {kA, kB} on
          // a 2x1 texture both texels are replaced and levels[0] never shows.
          row[x] = level == 0 && i < level0.size() ? level0[i] : levels[level];
        }
      }
      texture->UnlockRect(level);
    }
    owned_.push_back(texture);
    device_->SetTexture(0, texture);
    return texture;
  }
  // A quad over the clip rectangle, texture coordinates u1..u2 left to right, v top to bottom.
  void Draw(float x1, float y1, float x2, float y2, float u1, float v1, float u2, float v2) {
    // Clip space y points up, so v1 goes with y2, the top edge. Both triangles run clockwise on
    // screen, which the default cull mode keeps.
    const TexturedVertex q[] = {{x1, y2, 0.5f, u1, v1}, {x2, y2, 0.5f, u2, v1},
                                {x2, y1, 0.5f, u2, v2}, {x2, y1, 0.5f, u2, v2},
                                {x1, y1, 0.5f, u1, v2}, {x1, y2, 0.5f, u1, v1}};
    device_->BeginScene();
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, q, sizeof(TexturedVertex)), D3D_OK);
    device_->EndScene();
  }
};

constexpr D3DCOLOR kA = 0xFFFF0000, kB = 0xFF00FF00, kC = 0xFF0000FF, kD = 0xFFFFFFFF;

struct AddressCase {
  DWORD mode;
  D3DCOLOR left, right;  // at u = 1.25 and u = 1.75 of a 2-texel row (kA, kB)
};

class AddressTest : public SamplerTest, public ::testing::WithParamInterface<AddressCase> {};

const char* AddressName(const AddressCase& c) {
  switch (c.mode) {
    case D3DTADDRESS_WRAP: return "Wrap";
    case D3DTADDRESS_MIRROR: return "Mirror";
    case D3DTADDRESS_CLAMP: return "Clamp";
    case D3DTADDRESS_BORDER: return "Border";
  }
  // The names become test name suffixes, which must be unique, so two cases that both land here
  // would clash.
  return "Other";
}

void PrintTo(const AddressCase& c, std::ostream* os) { *os << AddressName(c); }

TEST_P(AddressTest, CoordinatesBeyondOneFollowTheMode) {
  const AddressCase c = GetParam();
  Texture(2, 1, {0}, {kA, kB});
  device_->SetSamplerState(0, D3DSAMP_ADDRESSU, c.mode);
  device_->SetSamplerState(0, D3DSAMP_BORDERCOLOR, kC);
  // u runs from 1 to 2 over 64 pixels, so pixel 16 gets 1 + 16/64 = 1.25. Wrap turns that into
  // 0.25 (kA), mirror into 0.75 (kB).
  Draw(-1, -1, 1, 1, 1.0f, 0.0f, 2.0f, 1.0f);
  const Image image = Read();
  EXPECT_EQ(image.At(16, 24), c.left);
  EXPECT_EQ(image.At(48, 24), c.right);
}

INSTANTIATE_TEST_SUITE_P(Modes, AddressTest,
                         ::testing::Values(AddressCase{D3DTADDRESS_WRAP, kA, kB},
                                           AddressCase{D3DTADDRESS_MIRROR, kB, kA},
                                           AddressCase{D3DTADDRESS_CLAMP, kB, kB},
                                           AddressCase{D3DTADDRESS_BORDER, kC, kC}),
                         [](const auto& info) { return std::string(AddressName(info.param)); });

TEST_F(SamplerTest, LinearFilteringBlendsNeighbouringTexels) {
  Texture(2, 1, {0}, {0xFF000000, 0xFFFFFFFF});
  device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  // u = 0.5 exactly between the two texel centres, on every pixel.
  Draw(-1, -1, 1, 1, 0.5f, 0.0f, 0.5f, 1.0f);
  const std::uint32_t p = Read().At(32, 24);
  // Each texel weighs one half, giving 127.5 in red; the tolerance allows for rounding and filter
  // precision.
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 128, 2);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  Draw(-1, -1, 1, 1, 0.25f, 0.0f, 0.25f, 1.0f);
  EXPECT_EQ(Read().At(32, 24), 0xFF000000u);
}

TEST_F(SamplerTest, MipFilterChoosesTheLevelForAMinifiedQuad) {
  // 64x64 texture drawn into an 8x8 area: level 3 (8x8) fits.
  Texture(64, 64, {kA, kB, kC, kD, kB, kC, kD});
  // A pixel spans 2/64 of clip space across and 2/48 down, so these edges enclose 8x8 pixels. That
  // is 8 texels per pixel, and log2(8) = 3 picks level 3.
  const float x2 = -1.0f + 16.0f / 64.0f, y1 = 1.0f - 16.0f / 48.0f;
  Draw(-1, y1, x2, 1, 0, 0, 1, 1);
  EXPECT_EQ(Read().At(4, 4), kA);  // MIPFILTER NONE: level 0 only
  device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  Draw(-1, y1, x2, 1, 0, 0, 1, 1);
  EXPECT_EQ(Read().At(4, 4), kD);
  device_->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 1);
  Draw(-1, y1, x2, 1, 0, 0, 1, 1);
  EXPECT_EQ(Read().At(4, 4), kD);  // the most detailed level allowed is 1: level 3 still fits
  // This state is the index of the largest level allowed, so the computed 3 is raised to 5.
  device_->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 5);
  Draw(-1, y1, x2, 1, 0, 0, 1, 1);
  EXPECT_EQ(Read().At(4, 4), kC);  // level 5 at the least
}

// Does not build on SamplerTest, whose setup would already create a device without asking for a
// stencil format.
class StencilTest : public DeviceTest {};

TEST_F(StencilTest, ClearedStencilMasksDraws) {
  MakeDevice(64, 48, true, 0, 0, D3DFMT_D24S8);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kTeal, 1.0f, 0);
  const D3DRECT rect = {8, 8, 24, 16};
  // Only the stencil is cleared here, so colour and depth keep their values. The right and bottom
  // edges are exclusive, marking x 8 to 23 and y 8 to 15.
  ASSERT_EQ(device_->Clear(1, &rect, D3DCLEAR_STENCIL, 0, 1.0f, 1), D3D_OK);
  UseColourPipeline();
  device_->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  device_->SetRenderState(D3DRS_STENCILREF, 1);
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, 0xFFFF0000));
  const Image image = Read();
  for (UINT y = 0; y < image.height; ++y) {
    for (UINT x = 0; x < image.width; ++x) {
      const bool inside = x >= 8 && x < 24 && y >= 8 && y < 16;
      ASSERT_EQ(image.At(x, y), inside ? 0xFFFF0000u : kTeal) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace d3d9_test
