// Windows on a real X server: what the window system reports comes back as window messages and
// window geometry.
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>

#include "quenvail/win32_sdl.h"
#include "windowing.h"

namespace {

class X11WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running()) << "Xvfb did not start";
    ResetWindowing();
    WNDCLASSEXA record = RecordingClass("x11_clss");
    ASSERT_NE(RegisterClassExA(&record), 0);
  }
  void TearDown() override {
    ResetWindowing();
    UnregisterClassA("x11_clss", GetModuleHandleA(nullptr));
  }

  HWND Create(int x, int y, int width, int height) {
    return CreateWindowExA(0, "x11_clss", "x11 window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y,
                           width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }

  XServer server_;
  ScopedEnv display_{"DISPLAY", server_.display()};
  ScopedEnv driver_{"SDL_VIDEODRIVER", "x11"};
};

TEST_F(X11WindowTest, AResizeReportedByTheServerArrivesAsWmSizeWithTheClientSize) {
  HWND window = Create(0, 0, 320, 240);
  ASSERT_NE(window, nullptr);
  SDL_SetWindowSize(QvGetSDLWindow(window), 400, 300);
  const bool resized = PumpUntil([&] {
    for (const MSG& m : TheRecorder().received) {
      if (m.message == WM_SIZE && LOWORD(m.lParam) == 400 && HIWORD(m.lParam) == 300) return true;
    }
    return false;
  });
  EXPECT_TRUE(resized) << "no WM_SIZE of 400x300 came";
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
}

// A window manager that frames the window only after it was shown (here: started afterwards)
// still leaves the outer size and place as asked; the client area gives way.
TEST_F(X11WindowTest, AFrameThatArrivesLateKeepsTheOuterSizeAsked) {
  HWND window = Create(0, 0, 640, 480);
  ASSERT_NE(window, nullptr);
  RECT client{};
  GetClientRect(window, &client);
  ASSERT_EQ(client.right, 640) << "a bare server draws no frame";

  ASSERT_TRUE(server_.StartWindowManager()) << "openbox did not start";
  RECT outer{};
  const bool framed = PumpUntil([&] {
    GetClientRect(window, &client);
    return client.right < 640 && client.bottom < 480;
  });
  ASSERT_TRUE(framed) << "the client area never gave way to the frame";
  ASSERT_TRUE(PumpUntil([&] {
    GetWindowRect(window, &outer);
    return outer.right - outer.left == 640 && outer.bottom - outer.top == 480;
  }));
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 0);
  const auto seen = QueryXWindow(server_.display(), "x11 window");
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->x, 0);
  EXPECT_EQ(seen->y, 0);
  EXPECT_EQ(seen->width, 640);
  EXPECT_EQ(seen->height, 480);
}

// Another client destroys the X window (a window manager's kill, `xdotool windowclose`): the
// window goes as DestroyWindow makes it go, WM_DESTROY first, and no X error ends the process.
TEST_F(X11WindowTest, AWindowAnotherClientDestroysIsDestroyedWithWmDestroy) {
  const HWND window = Create(0, 0, 200, 150);
  ASSERT_NE(window, nullptr);
  qvtest::ChildProcess destroyer(QV_X11_CLOSE, {.arguments = {"--destroy", "x11 window", "10000"}});
  ASSERT_EQ(destroyer.Wait(std::chrono::seconds(20)).status, 0);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); })) << "the window is still there";
  EXPECT_EQ(TheRecorder().Count(WM_DESTROY), 1u);
  EXPECT_EQ(TheRecorder().Count(WM_NCDESTROY), 1u);
  // The window system goes on working: another window comes and goes as usual.
  const HWND next = Create(0, 0, 100, 100);
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(DestroyWindow(next));
}

}  // namespace
