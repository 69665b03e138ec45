// Empty cube and volume textures made through D3DX, their arguments adjusted to the device.
#include <d3dx9.h>

#include "d3d9_fixture.h"

namespace d3d9_test {
namespace {

class EmptyTextureTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    MakeDevice();
    // The limits are read from the device, so the volume test can ask for one texel more than it
    // allows.
    device_->GetDeviceCaps(&caps_);
  }
  D3DCAPS9 caps_{};
};

TEST_F(EmptyTextureTest, CubeSizeAndLevelsComeWithinTheDevicesReach) {
  struct Case {
    UINT size, levels, madeSize, madeLevels;
  };
  // A size of 16 has 5 levels (16, 8, 4, 2, 1): default and 0 both ask for them all, and 9 is cut
  // down to 5. Size 6 is kept though it is no power of two, and size 0 is raised to 1.
  const Case cases[] = {
      {16, D3DX_DEFAULT, 16, 5}, {16, 0, 16, 5}, {16, 9, 16, 5}, {6, 2, 6, 2}, {0, 1, 1, 1},
  };
  for (const Case& c : cases) {
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(D3DXCreateCubeTexture(device_, c.size, c.levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    &cube),
              D3D_OK)
        << c.size;
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(cube->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, c.madeSize) << c.size;
    EXPECT_EQ(cube->GetLevelCount(), c.madeLevels) << c.size;
    cube->Release();
  }
}

TEST_F(EmptyTextureTest, VolumeSidesAndLevelsComeWithinTheDevicesReach) {
  IDirect3DVolumeTexture9* volume = nullptr;
  // The width is one past the limit and must come back as the limit, height 4 fits and stays, and
  // depth 0 becomes 1.
  ASSERT_EQ(D3DXCreateVolumeTexture(device_, caps_.MaxVolumeExtent + 1, 4, 0, D3DX_DEFAULT, 0,
                                    D3DFMT_L8, D3DPOOL_SYSTEMMEM, &volume),
            D3D_OK);
  owned_.push_back(volume);
  D3DVOLUME_DESC desc{};
  ASSERT_EQ(volume->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, caps_.MaxVolumeExtent);
  EXPECT_EQ(desc.Height, 4u);
  EXPECT_EQ(desc.Depth, 1u);
  EXPECT_EQ(desc.Format, D3DFMT_L8);
  // The full chain: its last level is the first 1x1x1 one.
  const UINT levels = volume->GetLevelCount();
  ASSERT_GE(levels, 2u);
  ASSERT_EQ(volume->GetLevelDesc(levels - 1, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 1u);
  ASSERT_EQ(volume->GetLevelDesc(levels - 2, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 2u);
}

TEST_F(EmptyTextureTest, RefusalsLeaveNothingMade) {
  IDirect3DCubeTexture9* cube = nullptr;
  IDirect3DVolumeTexture9* volume = nullptr;
  // The three refusals are a null device, a null out pointer and an unknown format.
  EXPECT_EQ(D3DXCreateCubeTexture(nullptr, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateCubeTexture(device_, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(
      D3DXCreateVolumeTexture(device_, 4, 4, 4, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &volume),
      D3DERR_INVALIDCALL);
  // The pointers given to the refused calls still hold their initial null.
  EXPECT_EQ(cube, nullptr);
  EXPECT_EQ(volume, nullptr);
}

}  // namespace
}  // namespace d3d9_test
