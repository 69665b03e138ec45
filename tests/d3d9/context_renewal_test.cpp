// The device replaces its GL context after many distinct programs, as the driver keeps memory
// for every program a context has compiled: the back buffer, the depth buffer and every state
// and binding of the device draw on in the new context as before.
#include <cstring>
#include <string>

#include "d3d9_fixture.h"

namespace d3d9_test {
namespace {

// Every pixel of two images, the first that differs named.
void ExpectSameImage(const Image& expected, const Image& actual) {
  ASSERT_EQ(actual.pixels.size(), expected.pixels.size());
  for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
    ASSERT_EQ(actual.pixels[i], expected.pixels[i])
        << "pixel (" << i % expected.width << ", " << i / expected.width << ")";
  }
}

class ContextRenewalTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    MakeDevice();
  }
};

TEST_F(ContextRenewalTest, PictureDepthAndEveryStateSurviveARenewal) {
  // A texture read beyond u = 1, clamped to its right texel (wrapped it would read the left).
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  owned_.push_back(texture);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  const D3DCOLOR texels[2] = {kRed, kGreen};
  std::memcpy(locked.pBits, texels, sizeof texels);
  texture->UnlockRect(0);
  device_->SetTexture(0, texture);
  device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);

  // Half alpha from a constant, blended over the clear colour.
  UseColourPipeline();
  const std::string sampled =
      "vec4(texture(qv_s0, vec2(1.25, 0.5)).rgb * qv_pc[0].rgb, qv_pc[0].a)";
  IDirect3DPixelShader9* shaded =
      MakePixelShader(PixelShader(sampled + " + qv_v_COLOR0 * 0.0", {"COLOR0"}, 1, 1));
  device_->SetPixelShader(shaded);
  const float constant[4] = {1.0f, 1.0f, 1.0f, 0.5f};
  device_->SetPixelShaderConstantF(0, constant, 1);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

  // The left half of the target at depth 0.5, then the whole target behind it at 0.75, then a
  // point-sized triangle: vertices 0-5, 6-11 and 12-14 of one buffer.
  std::vector<ColourVertex> vertices = Quad(-1, -1, 0, 1, 0.5f, kRed);
  const auto behind = Quad(-1, -1, 1, 1, 0.75f, kRed);
  vertices.insert(vertices.end(), behind.begin(), behind.end());
  vertices.insert(vertices.end(), 3, ColourVertex{0.0f, 0.0f, 0.5f, kRed});
  IDirect3DVertexBuffer9* vb = nullptr;
  const UINT size = static_cast<UINT>(vertices.size() * sizeof(ColourVertex));
  ASSERT_EQ(device_->CreateVertexBuffer(size, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  owned_.push_back(vb);
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, vertices.data(), size);
  vb->Unlock();
  device_->SetStreamSource(0, vb, 0, sizeof(ColourVertex));
  auto draw = [&](UINT first, UINT triangles) {
    device_->BeginScene();
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, first, triangles), D3D_OK);
    device_->EndScene();
  };

  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kTeal, 1.0f, 0);
  draw(0, 2);
  draw(6, 2);  // in front only on the right half
  const Image before = Read();
  // The right half's blend of green over teal, at half alpha, once on the left and right.
  EXPECT_NEAR(static_cast<int>((before.At(16, 24) >> 8) & 0xFF), 0x80 + 0x26, 2);
  EXPECT_NEAR(static_cast<int>((before.At(48, 24) >> 8) & 0xFF), 0x80 + 0x26, 2);

  // Distinct programs drawn as a single point-sized triangle, which covers no pixel, until the
  // device renews its context.
  const auto renewals = quenvail::d3d9::Counters().contextRenewals;
  for (int i = 0; i < 4096 && quenvail::d3d9::Counters().contextRenewals == renewals; ++i) {
    const std::vector<std::uint32_t> tokens =
        quenvail::EncodeShader(PixelShader("qv_v_COLOR0 * " + std::to_string(i) + ".0"));
    IDirect3DPixelShader9* ps = nullptr;
    ASSERT_EQ(device_->CreatePixelShader(tokens.data(), &ps), D3D_OK);
    device_->SetPixelShader(ps);
    ps->Release();  // the device holds it while it is set
    draw(12, 1);
  }
  ASSERT_GT(quenvail::d3d9::Counters().contextRenewals, renewals);
  ExpectSameImage(before, Read());

  // The depth buffer kept: the quad behind stays hidden on the left.
  device_->SetPixelShader(shaded);
  draw(6, 2);
  const Image again = Read();
  EXPECT_EQ(again.At(16, 24), before.At(16, 24));
  EXPECT_NE(again.At(48, 24), before.At(48, 24));  // blended a second time on the right

  // The texture, its sampler state, the constant and the blend state drawn with again.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kTeal, 1.0f, 0);
  draw(0, 2);
  draw(6, 2);
  ExpectSameImage(before, Read());
}

}  // namespace
}  // namespace d3d9_test
