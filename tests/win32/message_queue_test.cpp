// The thread's message queue: order of posted messages, input and the quit request; peeking,
// translating and dispatching.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>

#include "quenvail/win32_sdl.h"
#include "windowing.h"

namespace {

class MessageQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowing();
    WNDCLASSEXA record = RecordingClass("queue_clss");
    ASSERT_NE(RegisterClassExA(&record), 0);
    window_ = CreateWindowExA(0, "queue_clss", "queue", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                              100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    Drain();
    TheRecorder().received.clear();
  }
  void TearDown() override {
    ResetWindowing();
    UnregisterClassA("queue_clss", GetModuleHandleA(nullptr));
  }

  // Whatever SDL has gathered so far (window set-up events) is not part of a test.
  void Drain() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  std::vector<MSG> TakeAll() {
    std::vector<MSG> taken;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) taken.push_back(msg);
    return taken;
  }

  void PushWindowEvent(Uint8 kind, int data1 = 0, int data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(QvGetSDLWindow(window_));
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  void PushKey(Uint32 type, SDL_Keycode key) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = SDL_GetWindowID(QvGetSDLWindow(window_));
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  HWND window_ = nullptr;
};

TEST_F(MessageQueueTest, PostedMessagesComeInOrderThenInputThenTheQuitRequest) {
  PostQuitMessage(7);
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  for (WPARAM i = 0; i < 5; ++i) ASSERT_TRUE(PostMessageA(window_, WM_APP, i, (LPARAM)(10 * i)));
  ASSERT_TRUE(PostMessageA(nullptr, WM_USER, 99, 0));

  const std::vector<MSG> taken = TakeAll();

  ASSERT_EQ(taken.size(), 8u);
  for (WPARAM i = 0; i < 5; ++i) {
    EXPECT_EQ(taken[i].hwnd, window_);
    EXPECT_EQ(taken[i].message, (UINT)WM_APP);
    EXPECT_EQ(taken[i].wParam, i);
    EXPECT_EQ(taken[i].lParam, (LPARAM)(10 * i));
  }
  EXPECT_EQ(taken[5].hwnd, nullptr);
  EXPECT_EQ(taken[5].message, (UINT)WM_USER);
  EXPECT_EQ(taken[6].hwnd, window_);
  EXPECT_EQ(taken[6].message, (UINT)WM_CLOSE);
  EXPECT_EQ(taken[7].hwnd, nullptr);
  EXPECT_EQ(taken[7].message, (UINT)WM_QUIT);
  EXPECT_EQ(taken[7].wParam, 7u);
}

TEST_F(MessageQueueTest, InputWaitsWhilePostedMessagesKeepComing) {
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  PostMessageA(window_, WM_APP, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, (UINT)WM_APP);
  PostMessageA(window_, WM_APP, 1, 0);  // posted after the input arrived, still goes first
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, (UINT)WM_APP);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, (UINT)WM_CLOSE);
}

TEST_F(MessageQueueTest, AnEmptyQueueAnswersAtOnce) {
  MSG msg{};
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) ASSERT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  // A blocking peek would wait forever; these are well below any wait a queue would impose.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(MessageQueueTest, TheQuitRequestIsTakenOnceAndKeepsTheLastCode) {
  PostQuitMessage(1);
  PostQuitMessage(3);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, (UINT)WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, PeekWithoutRemovingLeavesTheMessageAndFiltersSelect) {
  PostMessageA(window_, WM_APP, 1, 0);
  PostMessageA(window_, WM_USER, 2, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 1u);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  ASSERT_TRUE(PeekMessageA(&msg, window_, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, DispatchCallsTheWindowsProcedureAndSkipsMessagesWithoutAWindow) {
  TheRecorder().answer = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_APP) return 5;
    return std::nullopt;
  };
  const MSG toWindow{window_, WM_APP, 1, 2, 0, POINT{0, 0}};
  EXPECT_EQ(DispatchMessageA(&toWindow), 5);
  ASSERT_EQ(TheRecorder().received.size(), 1u);
  EXPECT_EQ(TheRecorder().received[0].wParam, 1u);
  EXPECT_EQ(TheRecorder().received[0].lParam, 2);

  const MSG quit{nullptr, WM_QUIT, 0, 0, 0, POINT{0, 0}};
  EXPECT_EQ(DispatchMessageA(&quit), 0);
  EXPECT_EQ(TheRecorder().received.size(), 1u);
}

TEST_F(MessageQueueTest, WindowEventsBecomeCloseAndSizeMessages) {
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 300, 200);
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  const std::vector<MSG> taken = TakeAll();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].hwnd, window_);
  EXPECT_EQ(taken[0].message, (UINT)WM_SIZE);
  EXPECT_EQ(taken[0].wParam, (WPARAM)SIZE_RESTORED);
  EXPECT_EQ(LOWORD(taken[0].lParam), 300);
  EXPECT_EQ(HIWORD(taken[0].lParam), 200);
  EXPECT_EQ(taken[1].message, (UINT)WM_CLOSE);
}

TEST_F(MessageQueueTest, EventsOfADestroyedWindowAreDropped) {
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  ASSERT_TRUE(DestroyWindow(window_));
  EXPECT_TRUE(TakeAll().empty());
}

TEST_F(MessageQueueTest, KeysBecomeKeyMessagesAndTranslateAddsTheCharacter) {
  PushKey(SDL_KEYDOWN, SDLK_a);
  PushKey(SDL_KEYUP, SDLK_a);
  PushKey(SDL_KEYDOWN, SDLK_ESCAPE);
  std::vector<MSG> taken;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    taken.push_back(msg);
  }
  ASSERT_EQ(taken.size(), 5u);
  EXPECT_EQ(taken[0].message, (UINT)WM_KEYDOWN);
  EXPECT_EQ(taken[0].wParam, (WPARAM)'A');
  EXPECT_EQ(taken[0].lParam & 0xFFFF, 1) << "repeat count";
  EXPECT_EQ(taken[1].message, (UINT)WM_CHAR);
  EXPECT_EQ(taken[1].wParam, (WPARAM)'a');
  EXPECT_EQ(taken[2].message, (UINT)WM_KEYUP);
  EXPECT_EQ(taken[2].wParam, (WPARAM)'A');
  EXPECT_NE(taken[2].lParam & (1u << 31), 0) << "transition bit of a release";
  EXPECT_EQ(taken[3].message, (UINT)WM_KEYDOWN);
  EXPECT_EQ(taken[3].wParam, (WPARAM)VK_ESCAPE);
  EXPECT_EQ(taken[4].message, (UINT)WM_CHAR);
  EXPECT_EQ(taken[4].wParam, (WPARAM)0x1B);
  EXPECT_FALSE(TranslateMessage(&taken[2])) << "a release types nothing";
}

TEST_F(MessageQueueTest, ThreadMessagesArePostedWithoutAWindow) {
  EXPECT_TRUE(PostMessageA(nullptr, WM_APP, 4, 0));
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.wParam, 4u);
  EXPECT_EQ(DispatchMessageA(&msg), 0);
  EXPECT_TRUE(TheRecorder().received.empty());
}

// Each peek runs the idle hook, found message or not, until the hook is taken away.
int g_idleCalls = 0;

TEST_F(MessageQueueTest, EveryPeekRunsTheIdleHookUntilItIsCleared) {
  g_idleCalls = 0;
  QvSetIdleHook([] { ++g_idleCalls; });
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PostMessageA(window_, WM_APP, 0, 0));
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(g_idleCalls, 2);

  QvSetIdleHook(nullptr);
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(g_idleCalls, 2);
}

}  // namespace
