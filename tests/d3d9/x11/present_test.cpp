// Presented frames on a real X server: a Direct3D 9 device's frame reaches the window's pixels
// once the driver has drawn it, through the message pump alone, or through the device's next
// drawing or its release, and always with the picture it was presented with.
#include <SDL.h>
#include <d3d9.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "quenvail/d3d9_diagnostics.h"
#include "quenvail/win32_sdl.h"
#include "windowing.h"

// Last: Xlib's macros (None, Bool, Status), which SDL_syswm.h brings too, would break the
// headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr D3DCOLOR kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

std::uint64_t FramesShown() { return quenvail::d3d9::Counters().framesShown; }

class X11PresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running()) << "Xvfb did not start";
    ResetWindowing();
    WNDCLASSEXA record = RecordingClass("present_clss");
    ASSERT_NE(RegisterClassExA(&record), 0);
    window_ = CreateWindowExA(0, "present_clss", "present", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                              kHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(QvGetSDLWindow(window_), &info));
    xWindow_ = info.info.x11.window;
    xDisplay_ = XOpenDisplay(server_.display().c_str());
    ASSERT_NE(xDisplay_, nullptr);
    // A read the server refuses (the window not yet mapped) answers 0 instead of ending the test.
    savedHandler_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.Windowed = TRUE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device_),
              D3D_OK);
  }
  void TearDown() override {
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    if (xDisplay_) XCloseDisplay(xDisplay_);
    XSetErrorHandler(savedHandler_);
    ResetWindowing();
    UnregisterClassA("present_clss", GetModuleHandleA(nullptr));
  }

  void Frame(D3DCOLOR colour) {
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }

  // The middle of the window as the X server holds it, 0xRRGGBB; 0 while it cannot be read.
  std::uint32_t WindowPixel() {
    XImage* image =
        XGetImage(xDisplay_, xWindow_, kWidth / 2, kHeight / 2, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }

  XServer server_;
  ScopedEnv display_{"DISPLAY", server_.display()};
  ScopedEnv driver_{"SDL_VIDEODRIVER", "x11"};
  HWND window_ = nullptr;
  Window xWindow_ = 0;
  Display* xDisplay_ = nullptr;
  int (*savedHandler_)(Display*, XErrorEvent*) = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
};

TEST_F(X11PresentTest, AFrameLeftAloneIsShownByTheMessagePump) {
  const std::uint64_t before = FramesShown();
  Frame(kRed);
  EXPECT_TRUE(PumpUntil([&] { return FramesShown() == before + 1; }))
      << "the presented frame was never shown";
  EXPECT_TRUE(PumpUntil([&] { return WindowPixel() == 0xFF0000; }))
      << "the window holds " << std::hex << WindowPixel();
}

TEST_F(X11PresentTest, DrawingAfterAPresentFirstShowsThePresentedPicture) {
  Frame(kRed);
  const std::uint64_t before = FramesShown();
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
  EXPECT_EQ(FramesShown(), before + 1) << "the clear did not show the frame before it";
  EXPECT_TRUE(PumpUntil([&] { return WindowPixel() == 0xFF0000; }))
      << "the window holds " << std::hex << WindowPixel();
}

TEST_F(X11PresentTest, TheLastFrameIsShownWhenTheDeviceGoes) {
  Frame(kBlue);
  const std::uint64_t before = FramesShown();
  device_->Release();
  device_ = nullptr;
  EXPECT_EQ(FramesShown(), before + 1);
  EXPECT_TRUE(PumpUntil([&] { return WindowPixel() == 0x0000FF; }))
      << "the window holds " << std::hex << WindowPixel();
}

// Another X client destroys the window while frames are being presented (a window manager's
// kill): the window goes as DestroyWindow makes it go, and its device is lost for good, says so
// and releases cleanly.
TEST_F(X11PresentTest, AWindowAnotherClientDestroysLeavesALostDeviceThatReleasesCleanly) {
  Frame(kRed);
  XDestroyWindow(xDisplay_, xWindow_);
  XSync(xDisplay_, False);
  EXPECT_TRUE(PumpUntil([&] {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
    device_->Present(nullptr, nullptr, nullptr, nullptr);
    return !IsWindow(window_);
  })) << "the window is still there";
  EXPECT_EQ(TheRecorder().Count(WM_DESTROY), 1u);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Release(), 0u);
  device_ = nullptr;
  EXPECT_EQ(quenvail::d3d9::LiveObjects(quenvail::d3d9::ObjectKind::Device), 0);
}

}  // namespace
