// The program's device set-up and release: the presentation parameters, the eight states in
// their order, "image.bmp" from the working directory, and the release order.
#include <unistd.h>

#include <filesystem>

#include "call_log.h"
#include "d3d9_fixture.h"
#include "device.h"
#include "image_files.h"
#include "main.h"
#include "temp_folder.h"

namespace demo_test {
namespace {

using d3d9_test::BmpKind;
using d3d9_test::Bytes;
using d3d9_test::MakeBmp;
using d3d9_test::SixColours;
using d3d9_test::WriteFile;
using quenvail::Call;
using quenvail::d3d9::Image;

// Runs InitDevice and ReleaseDevice on the program's global pointers, in an empty folder of its
// own and with a real window. Every test must call Release before it ends, or the count of live
// objects in TearDown no longer matches the one taken at the start.
class InitDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    liveAtStart_ = quenvail::d3d9::TotalLiveObjects();
    previous_ = std::filesystem::current_path();
    // InitDevice looks for image.bmp in the working directory, so each test decides by the files
    // it writes here what will be found.
    std::filesystem::current_path(folder_);
    my_hWnd = qvtest::MakeTestWindow(640, 480);
    // The pointers are globals shared by all the tests; clearing them keeps one test's leftovers
    // from passing for another's result.
    my_D3D = nullptr;
    my_D3Ddevice = nullptr;
    my_texture = nullptr;
    ASSERT_NE(my_hWnd, nullptr);
  }
  void TearDown() override {
    // Leaves the folder first, because temp_ is destroyed only after TearDown.
    std::filesystem::current_path(previous_);
    DestroyWindow(my_hWnd);
    EXPECT_EQ(quenvail::d3d9::TotalLiveObjects(), liveAtStart_);
  }
  // Releases as the program does, answering the order the three objects went.
  std::vector<std::string> Release() {
    qvtest::CallLog log;
    ReleaseDevice();
    return log.Releases();
  }
  // Clear, scene, the stage-0 texture, a fixed-function quad and Present, as a frame would.
  void DrawFrame(D3DCOLOR c = 0xFF0000FF) {
    // The field order must follow the vertex format given to SetFVF: position, then diffuse
    // colour, then one pair of texture coordinates.
    struct Vertex {
      float x, y, z;
      D3DCOLOR colour;
      float u, v;
    };
    // Two triangles covering the whole target, both clockwise on the screen, because the
    // D3DCULL_CCW state would drop counter-clockwise ones. The depth of 0.5 lies in front of the
    // cleared 1.0.
    const Vertex quad[] = {{-1, 1, 0.5f, c, 0, 0}, {1, 1, 0.5f, c, 1, 0},   {1, -1, 0.5f, c, 1, 1},
                           {1, -1, 0.5f, c, 1, 1}, {-1, -1, 0.5f, c, 0, 1}, {-1, 1, 0.5f, c, 0, 0}};
    ASSERT_EQ(
        my_D3Ddevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF004C4C, 1.0f, 0),
        D3D_OK);
    ASSERT_EQ(my_D3Ddevice->BeginScene(), D3D_OK);
    my_D3Ddevice->SetTexture(0, my_texture);
    my_D3Ddevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    EXPECT_EQ(my_D3Ddevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(Vertex)), D3D_OK);
    my_D3Ddevice->EndScene();
    EXPECT_EQ(my_D3Ddevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // A bound texture is also referenced by the device. Unbinding it makes the program's own
    // reference the last one, so the texture can go before the device.
    my_D3Ddevice->SetTexture(0, nullptr);
  }

  int liveAtStart_ = 0;
  // Must stay declared before folder_, which is initialized from its path.
  qvtest::TempFolder temp_{"qv_d3d9"};
  const std::string folder_ = temp_.path().string();
  std::filesystem::path previous_;
};

TEST_F(InitDeviceTest, SetsTheEightStatesInOrderAndLoadsTheImage) {
  WriteFile("image.bmp", MakeBmp(SixColours(), BmpKind::Rgb24));
  std::vector<Call> trace;
  {
    // The block ends the log before the test's own state queries, and the trace is taken right
    // after InitDevice.
    qvtest::CallLog log;
    InitDevice();
    trace = log.DeviceCalls();
  }
  ASSERT_NE(my_D3Ddevice, nullptr);
  ASSERT_NE(my_texture, nullptr);

  // Ten calls are the eight states and the two of the loader, all of which are indexed below.
  ASSERT_GE(trace.size(), 10u);
  const std::vector<Call> states(trace.begin(), trace.begin() + 8);
  EXPECT_EQ(states, (std::vector<Call>{Call::SetRenderState, Call::SetRenderState,
                                       Call::SetTextureStageState, Call::SetTextureStageState,
                                       Call::SetRenderState, Call::SetRenderState,
                                       Call::SetRenderState, Call::SetRenderState}));
  // The loader's, after the states: it asks the device's largest texture, then makes one.
  EXPECT_EQ(trace[8], Call::GetDeviceCaps);
  EXPECT_EQ(trace[9], Call::CreateTexture);

  auto render = [](D3DRENDERSTATETYPE s) {
    DWORD v = 0;
    my_D3Ddevice->GetRenderState(s, &v);
    return v;
  };
  auto stage = [](D3DTEXTURESTAGESTATETYPE t) {
    DWORD v = 0;
    my_D3Ddevice->GetTextureStageState(0, t, &v);
    return v;
  };
  EXPECT_EQ(render(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
  EXPECT_EQ(render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(stage(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(stage(D3DTSS_ALPHAARG2), static_cast<DWORD>(D3DTA_DIFFUSE));
  EXPECT_EQ(render(D3DRS_ALPHATESTENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(render(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(render(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
  EXPECT_EQ(render(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(render(D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_TRUE));  // automatic depth

  // The back buffer: the client size, in the display's format.
  D3DDISPLAYMODE mode{};
  my_D3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
  IDirect3DSurface9* back = nullptr;
  my_D3Ddevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  // GetBackBuffer hands out a reference; keeping it would upset the release order and the live
  // count checked later.
  back->Release();
  EXPECT_EQ(desc.Width, 640u);
  EXPECT_EQ(desc.Height, 480u);
  EXPECT_EQ(desc.Format, mode.Format);

  // Halving 3x2 and rounding down gives 1x1, where the chain ends.
  EXPECT_EQ(my_texture->GetLevelCount(), 2u);  // 3x2 and 1x1
  DrawFrame(0xFFFFFFFF);  // white, so stage 0's MODULATE shows the texels as they are
  Image image;
  ASSERT_TRUE(quenvail::d3d9::ReadBackBuffer(my_D3Ddevice, image));
  // Stretched over 640x480, each of the 3x2 texels covers about 213x240 pixels, so these two
  // points lie well within opposite corner texels.
  EXPECT_EQ(image.At(10, 10), 0xFFFF0000u);    // the image's top-left texel
  EXPECT_EQ(image.At(630, 470), 0xFF804020u);  // its bottom-right one
  // The texture and the device go before the Direct3D object that the device was created from.
  EXPECT_EQ(Release(), (std::vector<std::string>{"Texture 0", "Device 0", "Direct3D 0"}));
}

TEST_F(InitDeviceTest, MissingImageLeavesTheTextureNullAndFramesStillDraw) {
  InitDevice();
  ASSERT_NE(my_D3Ddevice, nullptr);
  EXPECT_EQ(my_texture, nullptr);
  for (int i = 0; i < 3; ++i) DrawFrame();
  Image image;
  ASSERT_TRUE(quenvail::d3d9::ReadBackBuffer(my_D3Ddevice, image));
  // The default quad colour is blue and the clear colour is not, so blue in the middle proves that
  // the quad was drawn without a texture.
  EXPECT_EQ(image.At(320, 240), 0xFF0000FFu);
  EXPECT_EQ(Release(), (std::vector<std::string>{"Device 0", "Direct3D 0"}));
}

TEST_F(InitDeviceTest, DamagedImageLeavesTheTextureNull) {
  Bytes damaged = MakeBmp(SixColours(), BmpKind::Rgb24);
  // A BMP's file header takes 14 bytes and its usual info header 40, so a cut at 40 ends inside
  // the headers, before any pixel.
  damaged.resize(40);
  WriteFile("image.bmp", damaged);
  InitDevice();
  EXPECT_EQ(my_texture, nullptr);
  DrawFrame();
  EXPECT_EQ(Release(), (std::vector<std::string>{"Device 0", "Direct3D 0"}));
}

TEST_F(InitDeviceTest, NoWindowMeansNoDeviceAndNoCrash) {
  // Kept aside because TearDown destroys the window through my_hWnd.
  const HWND window = my_hWnd;
  my_hWnd = nullptr;
  // With a good image in place, a null texture can only come from the missing device.
  WriteFile("image.bmp", MakeBmp(SixColours(), BmpKind::Rgb24));
  InitDevice();
  my_hWnd = window;
  // The Direct3D object is made even without a window, so it is the one thing left to release.
  ASSERT_NE(my_D3D, nullptr);
  EXPECT_EQ(my_D3Ddevice, nullptr);
  EXPECT_EQ(my_texture, nullptr);
  EXPECT_EQ(Release(), (std::vector<std::string>{"Direct3D 0"}));
}

}  // namespace
}  // namespace demo_test
