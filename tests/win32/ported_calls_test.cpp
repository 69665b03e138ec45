// What nearly every ported Win32 program calls besides the window services: the generic names
// of a non-Unicode build, GetMessage, AdjustWindowRect, message boxes, the clocks, Sleep and
// ZeroMemory, each against its documented behaviour. The header is spelled as such programs
// spell it.
#include <Windows.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <type_traits>

#include "support.h"

namespace {

class PortedCallsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetWindowing(); }
  void TearDown() override {
    ResetWindowing();
    UnregisterClass("ported_clss", GetModuleHandle(nullptr));
  }
};

LRESULT CALLBACK DefaultProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProc(window, message, wparam, lparam);
}

// A program written with the generic names builds against the A forms and runs: text is plain
// char, and a window made with CreateWindow answers a close through DefWindowProc by going.
TEST_F(PortedCallsTest, GenericNamesAreTheAForms) {
  static_assert(std::is_same_v<TCHAR, char>);
  static_assert(std::is_same_v<decltype(TEXT("x")), const char(&)[2]>);
  static_assert(std::is_same_v<WNDCLASSEX, WNDCLASSEXA>);

  WNDCLASSEX windowClass = {};
  windowClass.cbSize = sizeof(WNDCLASSEX);
  windowClass.lpfnWndProc = DefaultProc;
  windowClass.hInstance = GetModuleHandle(nullptr);
  windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = TEXT("ported_clss");
  ASSERT_NE(RegisterClassEx(&windowClass), 0);
  EXPECT_NE(windowClass.hIcon, nullptr);
  EXPECT_NE(windowClass.hCursor, nullptr);

  HWND window = CreateWindow(TEXT("ported_clss"), TEXT("ported"), WS_OVERLAPPEDWINDOW, 0, 0, 200,
                             100, nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(FindWindow(TEXT("ported_clss"), nullptr), window);
  ASSERT_TRUE(PostMessage(window, WM_CLOSE, 0, 0));
  MSG message = {};
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  DispatchMessage(&message);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(PortedCallsTest, GetMessageTakesPostedMessagesThenReturnsZeroForQuit) {
  ASSERT_TRUE(PostMessage(nullptr, WM_USER + 1, 7, 8));
  PostQuitMessage(3);
  MSG message = {};
  EXPECT_GT(GetMessage(&message, nullptr, 0, 0), 0);
  EXPECT_EQ(message.message, UINT(WM_USER + 1));
  EXPECT_EQ(message.wParam, WPARAM(7));
  EXPECT_EQ(message.lParam, LPARAM(8));
  // The quit is taken whatever range the loop asks for.
  EXPECT_EQ(GetMessage(&message, nullptr, WM_KEYDOWN, WM_KEYUP), 0);
  EXPECT_EQ(message.message, UINT(WM_QUIT));
  EXPECT_EQ(message.wParam, WPARAM(3));
}

TEST_F(PortedCallsTest, GetMessageFailsForAHandleThatNamesNoWindow) {
  WNDCLASSEXA record = RecordingClass("ported_clss");
  ASSERT_NE(RegisterClassExA(&record), 0);
  HWND window = CreateWindowExA(0, "ported_clss", "gone", 0, 0, 0, 64, 64, nullptr, nullptr,
                                GetModuleHandle(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(DestroyWindow(window));
  MSG message = {};
  EXPECT_EQ(GetMessage(&message, window, 0, 0), -1);
  EXPECT_EQ(GetMessage(nullptr, nullptr, 0, 0), -1);
}

// The adjusted rectangle, passed to CreateWindowEx, gives a window with the client area asked
// for (offscreen, where the window system reports no frame).
TEST_F(PortedCallsTest, AdjustedRectangleGivesTheClientAreaAskedFor) {
  WNDCLASSEXA record = RecordingClass("ported_clss");
  ASSERT_NE(RegisterClassExA(&record), 0);
  const DWORD styles[] = {WS_OVERLAPPEDWINDOW, WS_POPUP, WS_CAPTION | WS_SYSMENU};
  for (DWORD style : styles) {
    for (BOOL menu : {FALSE, TRUE}) {
      RECT rect = {0, 0, 320, 200};
      ASSERT_TRUE(AdjustWindowRect(&rect, style, menu));
      HWND window = CreateWindowEx(0, "ported_clss", "adjusted", style, 10, 10,
                                   rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                   GetModuleHandle(nullptr), nullptr);
      ASSERT_NE(window, nullptr);
      ShowWindow(window, SW_SHOW);
      RECT client = {};
      ASSERT_TRUE(GetClientRect(window, &client));
      EXPECT_EQ(client.right - client.left, 320) << "style " << style << " menu " << menu;
      EXPECT_EQ(client.bottom - client.top, 200) << "style " << style << " menu " << menu;
      DestroyWindow(window);
    }
  }
  EXPECT_FALSE(AdjustWindowRect(nullptr, WS_OVERLAPPEDWINDOW, FALSE));
}

struct BoxCase {
  UINT type;
  int answer;  // the default button's id; 0 where the type names no box
};

class MessageBoxTest : public ::testing::TestWithParam<BoxCase> {};

// "Type0x23Answers6": the box's type bits and the answer expected.
std::string BoxName(const BoxCase& c) {
  char name[40];
  std::snprintf(name, sizeof name, "Type0x%XAnswers%d", c.type, c.answer);
  return name;
}

void PrintTo(const BoxCase& c, std::ostream* os) { *os << BoxName(c); }

// No dialog: "caption: text" on standard error, and the default button's answer.
TEST_P(MessageBoxTest, WritesTheMessageAndAnswersWithTheDefaultButton) {
  ::testing::internal::CaptureStderr();
  const int answer = MessageBox(nullptr, "the device was lost", "Quenvail", GetParam().type);
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, GetParam().answer);
  EXPECT_EQ(written, GetParam().answer != 0 ? "Quenvail: the device was lost\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Types, MessageBoxTest,
    ::testing::Values(BoxCase{MB_OK, IDOK}, BoxCase{MB_OK | MB_ICONERROR, IDOK},
                      BoxCase{MB_OKCANCEL, IDOK}, BoxCase{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                      BoxCase{MB_YESNO, IDYES}, BoxCase{MB_YESNO | MB_DEFBUTTON2, IDNO},
                      BoxCase{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                      BoxCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
                      BoxCase{MB_RETRYCANCEL, IDRETRY},
                      BoxCase{MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
                      // A default past the last button falls back to the first.
                      BoxCase{MB_YESNO | MB_DEFBUTTON4, IDYES}, BoxCase{0x0000000F, 0}),
    [](const auto& info) { return BoxName(info.param); });

TEST(MessageBoxCaption, ANullCaptionIsError) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "text", nullptr, MB_OK), IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: text\n");
}

TEST(MessageBoxConstants, HaveTheDocumentedValues) {
  EXPECT_EQ(IDOK, 1);
  EXPECT_EQ(IDCANCEL, 2);
  EXPECT_EQ(IDYES, 6);
  EXPECT_EQ(IDNO, 7);
  EXPECT_EQ(IDCONTINUE, 11);
  EXPECT_EQ(MB_ICONERROR, 0x10);
  EXPECT_EQ(MB_DEFBUTTON2, 0x100);
}

// The tick count is the system's uptime in milliseconds, as /proc/uptime tells it.
TEST(Clocks, TickCountIsTheUptimeInMilliseconds) {
  std::ifstream uptimeFile("/proc/uptime");
  double uptimeSeconds = 0;
  ASSERT_TRUE(uptimeFile >> uptimeSeconds);
  const DWORD ticks = GetTickCount();
  const DWORD expected = DWORD(std::uint64_t(uptimeSeconds * 1000));
  // Unsigned difference, so that the wrap after 49.7 days changes nothing.
  const DWORD apart = ticks - expected < expected - ticks ? ticks - expected : expected - ticks;
  EXPECT_LT(apart, 2000u);
}

TEST(Clocks, CounterRunsAtItsFixedFrequency) {
  LARGE_INTEGER frequency = {}, again = {}, start = {}, end = {};
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  ASSERT_TRUE(QueryPerformanceFrequency(&again));
  EXPECT_GT(frequency.QuadPart, 0);
  EXPECT_EQ(frequency.QuadPart, again.QuadPart);
  ASSERT_TRUE(QueryPerformanceCounter(&start));
  const auto before = std::chrono::steady_clock::now();
  Sleep(30);
  ASSERT_TRUE(QueryPerformanceCounter(&end));
  const double slept =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
  const double counted = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
  // Sleep sleeps at least as long as asked; the counter agrees with the system's clock.
  EXPECT_GE(counted, 0.030);
  EXPECT_NEAR(counted, slept, 0.02);
  EXPECT_EQ(start.QuadPart, LONGLONG(start.u.LowPart) | (LONGLONG(start.u.HighPart) << 32));
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
  EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
}

TEST(ZeroMemoryMacro, ClearsExactlyTheGivenBytes) {
  unsigned char bytes[16];
  std::memset(bytes, 0xAB, sizeof bytes);
  ZeroMemory(bytes + 4, 8);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], i >= 4 && i < 12 ? 0 : 0xAB) << i;
}

}  // namespace
