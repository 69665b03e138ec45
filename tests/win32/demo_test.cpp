// The demo executable as a user starts it: its window under an X server, and no display at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support.h"

namespace {

const std::string kDemo = QV_DEMO;
const std::string kDemoFolder = std::filesystem::path(kDemo).parent_path().string();

// On an X desktop (Xvfb framed by openbox); the close request is what the close button sends.
TEST(Demo, OpensItsWindowOnADesktopAndExitsWithZeroWhenClosed) {
  XServer server;
  ASSERT_TRUE(server.running()) << "Xvfb did not start";
  ASSERT_TRUE(server.StartWindowManager()) << "openbox did not start";
  ChildProcess demo = StartProcess(
      {kDemo}, {{"DISPLAY", server.display()}, {"SDL_VIDEODRIVER", "x11"}}, kDemoFolder);
  ChildProcess closer = StartProcess({QV_X11_CLOSE, "Quenvail CG Demo....", "60000"},
                                     {{"DISPLAY", server.display()}});
  EXPECT_EQ(WaitForExit(closer, std::chrono::seconds(70)), 0) << "the demo's window never appeared";
  EXPECT_EQ(WaitForExit(demo, std::chrono::seconds(60)), 0);
}

// Another client destroys the window (a window manager's kill): the demo ends as on a close,
// with no X error.
TEST(Demo, EndsWithZeroAndNoXErrorWhenAnotherClientDestroysItsWindow) {
  XServer server;
  ASSERT_TRUE(server.running()) << "Xvfb did not start";
  ChildProcess demo = StartProcess(
      {kDemo}, {{"DISPLAY", server.display()}, {"SDL_VIDEODRIVER", "x11"}}, kDemoFolder, true);
  ChildProcess destroyer = StartProcess(
      {QV_X11_CLOSE, "--destroy", "Quenvail CG Demo....", "60000"}, {{"DISPLAY", server.display()}});
  EXPECT_EQ(WaitForExit(destroyer, std::chrono::seconds(70)), 0) << "the demo's window never appeared";
  EXPECT_EQ(WaitForExit(demo, std::chrono::seconds(60)), 0);
  const std::string errors = ReadAll(demo.stderrPipe);
  EXPECT_EQ(errors.find("X Error"), std::string::npos) << errors;
}

TEST(Demo, WithoutADisplayExitsWithTheLowByteOfEFailAndSaysWhy) {
  ChildProcess demo = StartProcess({kDemo},
                                   {{"DISPLAY", std::nullopt},
                                    {"WAYLAND_DISPLAY", std::nullopt},
                                    {"SDL_VIDEODRIVER", std::nullopt}},
                                   kDemoFolder, true);
  const auto status = WaitForExit(demo, std::chrono::seconds(60));
  const std::string errors = ReadAll(demo.stderrPipe);
  EXPECT_EQ(status, 5);
  EXPECT_NE(errors.find("no display"), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

}  // namespace
