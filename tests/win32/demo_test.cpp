// The demo executable as a user starts it: its window under an X server, and no display at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "windowing.h"

namespace {

const std::string kDemo = QV_DEMO;
const std::string kDemoFolder = std::filesystem::path(kDemo).parent_path().string();

// On an X desktop (Xvfb framed by openbox); the close request is what the close button sends.
TEST(Demo, OpensItsWindowOnADesktopAndExitsWithZeroWhenClosed) {
  XServer server;
  ASSERT_TRUE(server.running()) << "Xvfb did not start";
  ASSERT_TRUE(server.StartWindowManager()) << "openbox did not start";
  qvtest::ChildProcess demo(
      kDemo, {.directory = kDemoFolder,
              .environment = {"DISPLAY=" + server.display(), "SDL_VIDEODRIVER=x11"}});
  qvtest::ChildProcess closer(QV_X11_CLOSE, {.arguments = {"Quenvail CG Demo....", "60000"},
                                             .environment = {"DISPLAY=" + server.display()}});
  EXPECT_EQ(closer.Wait(std::chrono::seconds(70)).status, 0) << "the demo's window never appeared";
  EXPECT_EQ(demo.Wait(std::chrono::seconds(60)).status, 0);
}

// Another client destroys the window (a window manager's kill): the demo ends as on a close,
// with no X error.
TEST(Demo, EndsWithZeroAndNoXErrorWhenAnotherClientDestroysItsWindow) {
  XServer server;
  ASSERT_TRUE(server.running()) << "Xvfb did not start";
  qvtest::ChildProcess demo(
      kDemo, {.directory = kDemoFolder,
              .environment = {"DISPLAY=" + server.display(), "SDL_VIDEODRIVER=x11"}});
  qvtest::ChildProcess destroyer(QV_X11_CLOSE,
                                 {.arguments = {"--destroy", "Quenvail CG Demo....", "60000"},
                                  .environment = {"DISPLAY=" + server.display()}});
  EXPECT_EQ(destroyer.Wait(std::chrono::seconds(70)).status, 0)
      << "the demo's window never appeared";
  const qvtest::ProcessRun run = demo.Wait(std::chrono::seconds(60));
  EXPECT_EQ(run.status, 0);
  const std::string& errors = run.err;
  EXPECT_EQ(errors.find("X Error"), std::string::npos) << errors;
}

TEST(Demo, WithoutADisplayExitsWithTheLowByteOfEFailAndSaysWhy) {
  const qvtest::ProcessRun run = qvtest::RunProcess(
      kDemo,
      {.directory = kDemoFolder, .environment = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}},
      std::chrono::seconds(60));
  const std::string& errors = run.err;
  EXPECT_EQ(run.status, 5);
  EXPECT_NE(errors.find("no display"), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

}  // namespace
