// Window classes and windows: registration rules, creation, the procedure's messages, destruction.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "quenvail/win32_sdl.h"
#include "windowing.h"

namespace {

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetWindowing(); }
  void TearDown() override {
    ResetWindowing();
    for (const char* name : {"test_clss", "other_clss"}) UnregisterClassA(name, Instance());
  }

  HWND Create(DWORD style = 0, const char* className = "test_clss") {
    return CreateWindowExA(0, className, "test window", style, 10, 20, 320, 240, nullptr, nullptr,
                           Instance(), nullptr);
  }

  HWND RegisterAndCreate(DWORD style = 0) {
    WNDCLASSEXA record = RecordingClass("test_clss");
    EXPECT_NE(RegisterClassExA(&record), 0);
    HWND window = Create(style);
    EXPECT_NE(window, nullptr);
    return window;
  }
};

// The constants the program is written against carry the platform's documented values.
TEST(Win32Constants, HaveTheDocumentedValues) {
  EXPECT_EQ(WM_DESTROY, 0x0002);
  EXPECT_EQ(WM_SIZE, 0x0005);
  EXPECT_EQ(WM_PAINT, 0x000F);
  EXPECT_EQ(WM_CLOSE, 0x0010);
  EXPECT_EQ(WM_QUIT, 0x0012);
  EXPECT_EQ(WM_KEYDOWN, 0x0100);
  EXPECT_EQ(WM_KEYUP, 0x0101);
  EXPECT_EQ((DWORD)(WS_OVERLAPPEDWINDOW | WS_VISIBLE), 0x10CF0000u);
  EXPECT_EQ(CS_HREDRAW | CS_VREDRAW, 3);
  EXPECT_EQ(PM_REMOVE, 1);
  EXPECT_EQ(SW_SHOWDEFAULT, 10);
  EXPECT_EQ(BLACK_BRUSH, 4);
  EXPECT_EQ((UINT_PTR)IDI_APPLICATION, 32512u);
  EXPECT_EQ((UINT_PTR)IDC_ARROW, 32512u);
  EXPECT_EQ((DWORD)E_FAIL, 0x80004005u);
}

// The class record keeps the documented field order, with this platform's pointer size.
TEST(Win32Records, ClassRecordKeepsTheDocumentedOrder) {
  EXPECT_EQ(offsetof(WNDCLASSEXA, cbSize), 0u);
  EXPECT_LT(offsetof(WNDCLASSEXA, style), offsetof(WNDCLASSEXA, lpfnWndProc));
  EXPECT_LT(offsetof(WNDCLASSEXA, cbWndExtra), offsetof(WNDCLASSEXA, hInstance));
  EXPECT_LT(offsetof(WNDCLASSEXA, lpszClassName), offsetof(WNDCLASSEXA, hIconSm));
  EXPECT_EQ(sizeof(WNDCLASSEXA), 4 * sizeof(UINT) + 8 * sizeof(void*));
}

struct BadClass {
  const char* name;
  void (*spoil)(WNDCLASSEXA&);
};

void PrintTo(const BadClass& bad, std::ostream* out) { *out << bad.name; }

class RegisterClassRejectsTest : public WindowTest,
                                 public ::testing::WithParamInterface<BadClass> {};

TEST_P(RegisterClassRejectsTest, ReturnsZeroAndRegistersNothing) {
  WNDCLASSEXA record = RecordingClass("test_clss");
  GetParam().spoil(record);
  EXPECT_EQ(RegisterClassExA(&record), 0);
  EXPECT_EQ(Create(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Records, RegisterClassRejectsTest,
    ::testing::Values(BadClass{"SizeZero", [](WNDCLASSEXA& c) { c.cbSize = 0; }},
                      BadClass{"SizeOf32BitRecord", [](WNDCLASSEXA& c) { c.cbSize = 48; }},
                      BadClass{"SizeOneLess",
                               [](WNDCLASSEXA& c) { c.cbSize = sizeof(WNDCLASSEXA) - 1; }},
                      BadClass{"NullName", [](WNDCLASSEXA& c) { c.lpszClassName = nullptr; }},
                      BadClass{"EmptyName", [](WNDCLASSEXA& c) { c.lpszClassName = ""; }},
                      BadClass{"NoProcedure", [](WNDCLASSEXA& c) { c.lpfnWndProc = nullptr; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, AClassNameIsTakenOnceWhateverItsCaseUntilUnregistered) {
  WNDCLASSEXA record = RecordingClass("test_clss");
  const ATOM atom = RegisterClassExA(&record);
  ASSERT_NE(atom, 0);
  EXPECT_EQ(RegisterClassExA(&record), 0);
  WNDCLASSEXA upper = RecordingClass("TEST_CLSS");
  EXPECT_EQ(RegisterClassExA(&upper), 0);

  EXPECT_FALSE(UnregisterClassA("test_clss", nullptr)) << "another instance's class";
  EXPECT_TRUE(UnregisterClassA("test_clss", Instance()));
  EXPECT_FALSE(UnregisterClassA("test_clss", Instance()));
  EXPECT_EQ(Create(), nullptr) << "the class is gone";
  EXPECT_NE(RegisterClassExA(&record), 0);
}

TEST_F(WindowTest, CreationNeedsARegisteredClassNamedOrByAtom) {
  EXPECT_EQ(Create(0, "no_such_clss"), nullptr);
  WNDCLASSEXA record = RecordingClass("test_clss");
  const ATOM atom = RegisterClassExA(&record);
  HWND byAtom = Create(0, MAKEINTATOM(atom));
  ASSERT_NE(byAtom, nullptr);
  char name[32] = {};
  EXPECT_EQ(GetClassNameA(byAtom, name, sizeof name), 9);
  EXPECT_STREQ(name, "test_clss");
}

TEST_F(WindowTest, CreationSendsNcCreateThenCreateWithTheAttributes) {
  const char* seenClass = nullptr;
  CREATESTRUCTA seen{};
  TheRecorder().answer = [&](HWND, UINT message, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
    if (message == WM_CREATE)
      seen = *reinterpret_cast<CREATESTRUCTA*>(lparam), seenClass = seen.lpszClass;
    return std::nullopt;
  };
  HWND window = RegisterAndCreate();
  ASSERT_GE(TheRecorder().received.size(), 2u);
  EXPECT_EQ(TheRecorder().Messages()[0], (UINT)WM_NCCREATE);
  EXPECT_EQ(TheRecorder().Messages()[1], (UINT)WM_CREATE);
  EXPECT_EQ(TheRecorder().received[1].hwnd, window);
  EXPECT_EQ(seen.x, 10);
  EXPECT_EQ(seen.y, 20);
  EXPECT_EQ(seen.cx, 320);
  EXPECT_EQ(seen.cy, 240);
  EXPECT_EQ(seen.hInstance, Instance());
  EXPECT_STREQ(seen.lpszName, "test window");
  EXPECT_STREQ(seenClass, "test_clss");
}

TEST_F(WindowTest, AProcedureRefusingCreationLeavesNoWindow) {
  for (UINT refused : {WM_NCCREATE, WM_CREATE}) {
    SCOPED_TRACE(refused);
    TheRecorder().answer = [refused](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message == refused) return refused == WM_CREATE ? -1 : FALSE;
      return std::nullopt;
    };
    WNDCLASSEXA record = RecordingClass("test_clss");
    RegisterClassExA(&record);
    EXPECT_EQ(Create(), nullptr);
    EXPECT_EQ(FindWindowA("test_clss", nullptr), nullptr);
  }
}

TEST_F(WindowTest, AWindowIsHiddenUntilShownOrCreatedVisible) {
  HWND hidden = RegisterAndCreate();
  SDL_Window* sdl = QvGetSDLWindow(hidden);
  ASSERT_NE(sdl, nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);
  EXPECT_FALSE(ShowWindow(hidden, SW_SHOWNORMAL)) << "it was not visible before";
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
  EXPECT_TRUE(GetWindowLongA(hidden, GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(ShowWindow(hidden, SW_HIDE));
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN);

  HWND visible = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_NE(visible, nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(QvGetSDLWindow(visible)) & SDL_WINDOW_SHOWN);
}

// Outer size asked for; no frame under the offscreen driver, so the client area is all of it.
TEST_F(WindowTest, ClientAndWindowRectanglesFollowTheSizeAskedFor) {
  HWND window = RegisterAndCreate(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  RECT client{}, outer{};
  ASSERT_TRUE(GetClientRect(window, &client));
  ASSERT_TRUE(GetWindowRect(window, &outer));
  EXPECT_EQ(client.left, 0);
  EXPECT_EQ(client.top, 0);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 240);
  EXPECT_EQ(outer.left, 10);
  EXPECT_EQ(outer.top, 20);
  EXPECT_EQ(outer.right, 330);
  EXPECT_EQ(outer.bottom, 260);
  char title[64] = {};
  EXPECT_EQ(GetWindowTextA(window, title, sizeof title), 11);
  EXPECT_STREQ(title, "test window");
  EXPECT_EQ(GetWindowTextA(window, title, 5), 4) << "truncated to the buffer";
  EXPECT_STREQ(title, "test");
}

TEST_F(WindowTest, UpdateWindowPaintsThroughTheProcedureAndSendMessageRunsAtOnce) {
  HWND window = RegisterAndCreate();
  TheRecorder().received.clear();
  EXPECT_TRUE(UpdateWindow(window));
  EXPECT_EQ(TheRecorder().Messages(), std::vector<UINT>{WM_PAINT});

  TheRecorder().answer = [](HWND, UINT message, WPARAM wparam,
                            LPARAM lparam) -> std::optional<LRESULT> {
    if (message == WM_APP) return (LRESULT)(wparam + (WPARAM)lparam);
    return std::nullopt;
  };
  EXPECT_EQ(SendMessageA(window, WM_APP, 40, 2), 42);
  EXPECT_EQ(TheRecorder().received.back().message, (UINT)WM_APP);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "sent messages are not queued";
}

TEST_F(WindowTest, DestroyWindowSendsDestroyWhileTheWindowStillExistsThenItIsGone) {
  HWND window = RegisterAndCreate(WS_VISIBLE);
  bool aliveDuringDestroy = false;
  TheRecorder().answer = [&](HWND w, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_DESTROY) aliveDuringDestroy = IsWindow(w) && QvGetSDLWindow(w) != nullptr;
    return std::nullopt;
  };
  ASSERT_TRUE(PostMessageA(window, WM_APP, 0, 0));
  TheRecorder().received.clear();

  EXPECT_TRUE(DestroyWindow(window));

  EXPECT_EQ(TheRecorder().Messages(), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
  EXPECT_TRUE(aliveDuringDestroy);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(QvGetSDLWindow(window), nullptr);
  EXPECT_EQ(QvGetSDLWindow(nullptr), nullptr);
  EXPECT_FALSE(DestroyWindow(window));
  EXPECT_EQ(SendMessageA(window, WM_APP, 0, 0), 0);
  EXPECT_FALSE(PostMessageA(window, WM_APP, 0, 0));
  RECT rect{};
  EXPECT_FALSE(GetClientRect(window, &rect));
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "its waiting messages went with it";
}

TEST_F(WindowTest, TheDefaultProcedureDestroysOnCloseAndAnswersZeroOtherwise) {
  HWND window = RegisterAndCreate();
  for (UINT message : {WM_PAINT, WM_SIZE, WM_KEYDOWN, WM_KEYUP, WM_USER, WM_APP}) {
    EXPECT_EQ(DefWindowProcA(window, message, 1, 2), 0) << message;
  }
  EXPECT_TRUE(IsWindow(window));
  TheRecorder().received.clear();
  EXPECT_EQ(DefWindowProcA(window, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(TheRecorder().Count(WM_DESTROY), 1u);
}

TEST_F(WindowTest, AWindowOutlivesItsUnregisteredClass) {
  HWND window = RegisterAndCreate();
  ASSERT_TRUE(UnregisterClassA("test_clss", Instance()));
  TheRecorder().received.clear();
  EXPECT_TRUE(UpdateWindow(window));
  EXPECT_EQ(TheRecorder().Count(WM_PAINT), 1u);
}

TEST_F(WindowTest, FindWindowMatchesClassAndCaption) {
  HWND window = RegisterAndCreate();
  EXPECT_EQ(FindWindowA("test_clss", "test window"), window);
  EXPECT_EQ(FindWindowA(nullptr, "test window"), window);
  EXPECT_EQ(FindWindowA("test_clss", nullptr), window);
  EXPECT_EQ(FindWindowA("other_clss", nullptr), nullptr);
  EXPECT_EQ(FindWindowA(nullptr, "another caption"), nullptr);
}

TEST(Win32Resources, SystemIconsCursorsAndStockBrushesExistAndStay) {
  EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
  EXPECT_EQ(LoadIconA(nullptr, IDI_APPLICATION), LoadIconA(nullptr, IDI_APPLICATION));
  EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), LoadIconA(nullptr, IDI_ERROR));
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), LoadCursorA(nullptr, IDC_WAIT));
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCE(1)), nullptr);
  EXPECT_EQ(LoadIconA(nullptr, "app_icon"), nullptr);
  EXPECT_EQ(LoadCursorA(GetModuleHandleA(nullptr), IDC_ARROW), nullptr)
      << "the executable has no resources";
  EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
  EXPECT_EQ(GetStockObject(BLACK_BRUSH), GetStockObject(BLACK_BRUSH));
  EXPECT_NE(GetStockObject(BLACK_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetStockObject(-1), nullptr);
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}

}  // namespace
