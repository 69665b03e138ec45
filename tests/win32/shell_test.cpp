// The application shell (WinMain, WndProc) on real windows, with counting rendering doubles.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "main.h"
#include "quenvail/win32_sdl.h"
#include "rendering_doubles.h"
#include "windowing.h"

namespace {

constexpr const char* kCaption = "Quenvail CG Demo....";
constexpr const char* kClass = "windows_clss";
constexpr int kFailed = (int)0x80004005;

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

int RunWinMain() { return WinMain(Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWDEFAULT); }

bool ShellClassRegistered() {
  WNDCLASSEXA record{};
  record.cbSize = sizeof record;
  return GetClassInfoExA(Instance(), kClass, &record) != FALSE;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowing();
    ResetRendering();
    my_hWnd = nullptr;
  }
  void TearDown() override {
    ResetWindowing();
    UnregisterClassA(kClass, Instance());
    UnregisterClassA("helper_clss", Instance());
  }

  // The X cases run the window layer on a private Xvfb server, framed by a window manager when
  // asked, as on a desktop.
  void UseXServer(bool withWindowManager = false) {
    server_.emplace();
    ASSERT_TRUE(server_->running()) << "Xvfb did not start";
    if (withWindowManager) {
      ASSERT_TRUE(server_->StartWindowManager()) << "openbox did not start";
    }
    display_.emplace("DISPLAY", server_->display());
    driver_.emplace("SDL_VIDEODRIVER", "x11");
  }

  const std::string& Display() const { return server_->display(); }

  std::optional<XServer> server_;
  std::optional<ScopedEnv> display_, driver_;
};

// A close request from a separate X client (the window manager's close button does the same)
// ends the loop: the device is released, the class unregistered and the exit code is 0.
TEST_F(ShellTest, CloseRequestFromAnotherXClientEndsTheProgram) {
  UseXServer();
  qvtest::ChildProcess closer;
  Rendering().onInit = [&] {
    closer = qvtest::ChildProcess(
        QV_X11_CLOSE, {.arguments = {kCaption, "10000"}, .environment = {"DISPLAY=" + Display()}});
  };
  bool classRegisteredAtRelease = false;
  Rendering().onRelease = [&] { classRegisteredAtRelease = ShellClassRegistered(); };

  EXPECT_EQ(RunWinMain(), 0);

  EXPECT_EQ(closer.Wait(std::chrono::seconds(10)).status, 0) << "the close request was not sent";
  EXPECT_EQ(Rendering().init, 1);
  EXPECT_GT(Rendering().frames, 0);
  EXPECT_EQ(Rendering().release, 1);
  EXPECT_TRUE(classRegisteredAtRelease) << "the class went before the device was released";
  EXPECT_FALSE(ShellClassRegistered());
  // The close request itself does not destroy the window; it goes with the process.
  EXPECT_TRUE(IsWindow(my_hWnd));
}

// A window procedure's message handler that destroys the shell's window.
LRESULT CALLBACK DestroyShellWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_APP) {
    DestroyWindow(my_hWnd);
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

enum class DestroyFrom { FrameHook, MessageHandler };

const char* NameOf(DestroyFrom from) {
  return from == DestroyFrom::FrameHook ? "FrameHook" : "MessageHandler";
}
void PrintTo(DestroyFrom from, std::ostream* out) { *out << NameOf(from); }

class ShellDestroyTest : public ShellTest, public ::testing::WithParamInterface<DestroyFrom> {};

// The window destroyed from outside (it receives WM_DESTROY) ends the program the same way.
TEST_P(ShellDestroyTest, DestroyingTheWindowFromOutsideEndsTheProgram) {
  if (GetParam() == DestroyFrom::FrameHook) {
    Rendering().onFrame = [] {
      if (Rendering().frames == 3) DestroyWindow(my_hWnd);
    };
  } else {
    WNDCLASSEXA helperClass = RecordingClass("helper_clss");
    helperClass.lpfnWndProc = DestroyShellWindowProc;
    ASSERT_NE(RegisterClassExA(&helperClass), 0);
    HWND helper = CreateWindowExA(0, "helper_clss", "helper", 0, 0, 0, 64, 64, nullptr, nullptr,
                                  Instance(), nullptr);
    ASSERT_NE(helper, nullptr);
    Rendering().onInit = [helper] { PostMessageA(helper, WM_APP, 0, 0); };
  }
  SDL_Window* sdlWindow = nullptr;
  Rendering().onRelease = [&] { sdlWindow = QvGetSDLWindow(my_hWnd); };

  EXPECT_EQ(RunWinMain(), 0);

  EXPECT_EQ(Rendering().init, 1);
  EXPECT_EQ(Rendering().release, 1);
  EXPECT_FALSE(IsWindow(my_hWnd));
  EXPECT_EQ(sdlWindow, nullptr) << "the window outlived its destruction";
  EXPECT_FALSE(ShellClassRegistered());
}

INSTANTIATE_TEST_SUITE_P(Hooks, ShellDestroyTest,
                         ::testing::Values(DestroyFrom::FrameHook, DestroyFrom::MessageHandler),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST_F(ShellTest, FailedClassRegistrationMakesNoWindowAndTouchesNoDevice) {
  WNDCLASSEXA taken = RecordingClass(kClass);
  ASSERT_NE(RegisterClassExA(&taken), 0);

  EXPECT_EQ(RunWinMain(), kFailed);

  EXPECT_EQ(my_hWnd, nullptr);
  EXPECT_EQ(FindWindowA(nullptr, kCaption), nullptr);
  EXPECT_EQ(Rendering().init, 0);
  EXPECT_EQ(Rendering().frames, 0);
  EXPECT_EQ(Rendering().release, 0);
}

struct CreationFailure {
  const char* name;
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;  // none: removed
  const char* stderrText;  // what standard error must say, or null when it is not examined
};

void PrintTo(const CreationFailure& failure, std::ostream* out) { *out << failure.name; }

class ShellCreationFailureTest : public ShellTest,
                                 public ::testing::WithParamInterface<CreationFailure> {};

TEST_P(ShellCreationFailureTest, FailedWindowCreationSkipsTheDevice) {
  std::vector<std::unique_ptr<ScopedEnv>> environment;
  for (auto& [name, value] : GetParam().environment) {
    environment.push_back(std::make_unique<ScopedEnv>(name, value));
  }
  testing::internal::CaptureStderr();
  const int result = RunWinMain();
  const std::string errors = testing::internal::GetCapturedStderr();

  EXPECT_EQ(result, kFailed);
  EXPECT_EQ(my_hWnd, nullptr);
  EXPECT_EQ(Rendering().init, 0);
  EXPECT_EQ(Rendering().frames, 0);
  EXPECT_EQ(Rendering().release, 0);
  // The class stays registered on this early return.
  EXPECT_TRUE(ShellClassRegistered());
  if (GetParam().stderrText != nullptr) {
    EXPECT_NE(errors.find(GetParam().stderrText), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, ShellCreationFailureTest,
    ::testing::Values(
        CreationFailure{"DriverWithoutOpenGL", {{"SDL_VIDEODRIVER", "dummy"}}, nullptr},
        CreationFailure{"NoDisplay",
                        {{"SDL_VIDEODRIVER", std::nullopt},
                         {"DISPLAY", std::nullopt},
                         {"WAYLAND_DISPLAY", std::nullopt}},
                        "no display"},
        CreationFailure{
            "X11WithoutServer", {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", ":none"}}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Messages waiting before the loop, and messages that keep arriving, all go before any frame.
TEST_F(ShellTest, WaitingMessagesAreAllDispatchedBeforeTheFirstFrame) {
  constexpr WPARAM kBeforeWinMain = 300, kFromInit = 300, kChain = 500;
  WNDCLASSEXA helperClass = RecordingClass("helper_clss");
  ASSERT_NE(RegisterClassExA(&helperClass), 0);
  HWND helper = CreateWindowExA(0, "helper_clss", "helper", 0, 0, 0, 64, 64, nullptr, nullptr,
                                Instance(), nullptr);
  ASSERT_NE(helper, nullptr);
  TheRecorder().received.clear();
  // Each WM_APP + 1 posts the next, so the queue keeps filling while the loop runs.
  TheRecorder().answer = [&](HWND window, UINT message, WPARAM wparam,
                             LPARAM) -> std::optional<LRESULT> {
    if (message != WM_APP + 1) return std::nullopt;
    EXPECT_EQ(Rendering().frames, 0) << "a frame came while messages waited";
    if (wparam + 1 < kChain) PostMessageA(window, WM_APP + 1, wparam + 1, 0);
    return 0;
  };
  for (WPARAM i = 0; i < kBeforeWinMain; ++i) ASSERT_TRUE(PostMessageA(helper, WM_APP, i, 0));
  Rendering().onInit = [&] {
    for (WPARAM i = kBeforeWinMain; i < kBeforeWinMain + kFromInit; ++i)
      PostMessageA(helper, WM_APP, i, 0);
    PostMessageA(my_hWnd, WM_USER, 0, 0);
    PostMessageA(nullptr, WM_USER, 0, 0);
    PostMessageA(helper, WM_APP + 1, 0, 0);
  };
  std::vector<WPARAM> seenAtFirstFrame;
  size_t chainAtFirstFrame = 0;
  Rendering().onFrame = [&] {
    if (Rendering().frames != 1) return;
    for (const MSG& m : TheRecorder().received) {
      if (m.message == WM_APP) seenAtFirstFrame.push_back(m.wParam);
    }
    chainAtFirstFrame = TheRecorder().Count(WM_APP + 1);
    DestroyWindow(my_hWnd);
  };

  EXPECT_EQ(RunWinMain(), 0);

  ASSERT_EQ(seenAtFirstFrame.size(), kBeforeWinMain + kFromInit);
  for (WPARAM i = 0; i < seenAtFirstFrame.size(); ++i)
    ASSERT_EQ(seenAtFirstFrame[i], i) << "out of order";
  EXPECT_EQ(chainAtFirstFrame, kChain);
}

enum class Desktop { Offscreen, BareXServer, WindowManager };

const char* NameOf(Desktop desktop) {
  switch (desktop) {
    case Desktop::Offscreen: return "Offscreen";
    case Desktop::BareXServer: return "BareXServer";
    default: return "WindowManager";
  }
}
void PrintTo(Desktop desktop, std::ostream* out) { *out << NameOf(desktop); }

// The window a user sees, read back from the SDL window and (under X) from the X server: the
// outer frame is 640x480 at the top-left corner, the client area what the frame leaves.
class ShellWindowTest : public ShellTest, public ::testing::WithParamInterface<Desktop> {};

TEST_P(ShellWindowTest, TheWindowHasTheShellsCaptionClassPlaceAndSize) {
  const bool underX = GetParam() != Desktop::Offscreen;
  if (underX) UseXServer(GetParam() == Desktop::WindowManager);
  struct Seen {
    std::string title, className;
    int x = -1, y = -1, width = -1, height = -1;
    int top = 0, left = 0, bottom = 0, right = 0;
    Uint32 flags = 0;
    LONG style = 0;
    RECT client{};
    WNDCLASSEXA record{};
    std::optional<XWindowGeometry> x11;
  } seen;
  Rendering().onInit = [&] {
    SDL_Window* window = QvGetSDLWindow(my_hWnd);
    ASSERT_NE(window, nullptr);
    seen.title = SDL_GetWindowTitle(window);
    char name[64] = {};
    GetClassNameA(my_hWnd, name, sizeof name);
    seen.className = name;
    SDL_GetWindowPosition(window, &seen.x, &seen.y);
    SDL_GetWindowSize(window, &seen.width, &seen.height);
    SDL_GetWindowBordersSize(window, &seen.top, &seen.left, &seen.bottom, &seen.right);
    seen.flags = SDL_GetWindowFlags(window);
    seen.style = GetWindowLongA(my_hWnd, GWL_STYLE);
    GetClientRect(my_hWnd, &seen.client);
    seen.record.cbSize = sizeof seen.record;
    GetClassInfoExA(Instance(), kClass, &seen.record);
    if (underX) seen.x11 = QueryXWindow(Display(), kCaption);
  };
  Rendering().onFrame = [] { DestroyWindow(my_hWnd); };

  EXPECT_EQ(RunWinMain(), 0);

  EXPECT_EQ(seen.title, kCaption);
  EXPECT_EQ(seen.className, kClass);
  const bool framed = seen.top != 0 || seen.left != 0 || seen.bottom != 0 || seen.right != 0;
  EXPECT_EQ(framed, GetParam() == Desktop::WindowManager) << "only a window manager draws a frame";
  EXPECT_EQ(seen.x - seen.left, 0);
  EXPECT_EQ(seen.y - seen.top, 0);
  EXPECT_EQ(seen.width + seen.left + seen.right, 640);
  EXPECT_EQ(seen.height + seen.top + seen.bottom, 480);
  EXPECT_EQ(seen.client.right, seen.width);
  EXPECT_EQ(seen.client.bottom, seen.height);
  EXPECT_TRUE(seen.flags & SDL_WINDOW_SHOWN);
  EXPECT_TRUE(seen.flags & SDL_WINDOW_OPENGL);
  EXPECT_TRUE(seen.flags & SDL_WINDOW_RESIZABLE);
  EXPECT_EQ((DWORD)seen.style, 0x10CF0000u);

  EXPECT_EQ(seen.record.style, 3u);
  EXPECT_EQ(seen.record.lpfnWndProc, &WndProc);
  EXPECT_EQ(seen.record.cbClsExtra, 0);
  EXPECT_EQ(seen.record.cbWndExtra, 0);
  EXPECT_EQ(seen.record.hInstance, Instance());
  EXPECT_EQ(seen.record.hIcon, LoadIconA(nullptr, IDI_APPLICATION));
  EXPECT_EQ(seen.record.hIconSm, LoadIconA(nullptr, IDI_APPLICATION));
  EXPECT_EQ(seen.record.hCursor, LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(seen.record.hbrBackground, (HBRUSH)GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(seen.record.lpszMenuName, nullptr);
  EXPECT_STREQ(seen.record.lpszClassName, kClass);

  if (underX) {
    ASSERT_TRUE(seen.x11.has_value()) << "xwininfo found no window titled " << kCaption;
    EXPECT_EQ(seen.x11->x, 0);
    EXPECT_EQ(seen.x11->y, 0);
    EXPECT_EQ(seen.x11->width, 640);
    EXPECT_EQ(seen.x11->height, 480);
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, ShellWindowTest,
                         ::testing::Values(Desktop::Offscreen, Desktop::BareXServer,
                                           Desktop::WindowManager),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

// WndProc's table: close and destroy ask for the quit, everything else goes to the default.
TEST_F(ShellTest, WndProcAnswersCloseAndDestroyWithTheQuitRequest) {
  WNDCLASSEXA helperClass = RecordingClass("helper_clss");
  ASSERT_NE(RegisterClassExA(&helperClass), 0);
  HWND window = CreateWindowExA(0, "helper_clss", "helper", 0, 0, 0, 64, 64, nullptr, nullptr,
                                Instance(), nullptr);
  ASSERT_NE(window, nullptr);
  for (UINT message : {WM_CLOSE, WM_DESTROY}) {
    SCOPED_TRACE(message);
    EXPECT_EQ(WndProc(window, message, 0, 0), 0);
    EXPECT_TRUE(IsWindow(window)) << "WndProc must not run the default close";
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  }
  // Other messages reach the default procedure, which closes a window on WM_CLOSE only.
  EXPECT_EQ(WndProc(window, WM_PAINT, 0, 0), 0);
  EXPECT_EQ(WndProc(window, WM_NCCREATE, 0, 0), TRUE);
  EXPECT_TRUE(IsWindow(window));
}

}  // namespace
