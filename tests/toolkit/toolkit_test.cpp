// The toolkit the suites share: a child process gets exactly the call's arguments, input,
// folder and environment and is never waited on forever; scratch folders are private and go
// away; the PNG reader gives a file's pixels.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "child_process.h"
#include "png_file.h"
#include "source_dir.h"
#include "temp_folder.h"
#include "text_files.h"

namespace qvtest {
namespace {

namespace fs = std::filesystem;

TEST(ChildProcessTest, GetsTheCallsArgumentsInputFolderAndEnvironment) {
  const TempFolder folder("qv-toolkit");
  setenv("QV_TOOLKIT_REMOVED", "present", 1);
  setenv("QV_TOOLKIT_REPLACED", "old", 1);
  const ProcessRun run = RunProcess(
      "sh",
      {.arguments =
           {"-c",
            "cat; echo \"$0|$QV_TOOLKIT_REPLACED|${QV_TOOLKIT_REMOVED-unset}\"; pwd >&2; exit 3",
            "first argument"},
       .input = "from standard input\n",
       .directory = folder.path(),
       .environment = {"QV_TOOLKIT_REPLACED=new", "QV_TOOLKIT_REMOVED"}});
  unsetenv("QV_TOOLKIT_REMOVED");
  unsetenv("QV_TOOLKIT_REPLACED");
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "from standard input\nfirst argument|new|unset\n");
  EXPECT_EQ(run.err, fs::canonical(folder.path()).string() + "\n");
}

TEST(ChildProcessTest, OnePastItsTimeLimitIsKilledAndNotFinished) {
  const auto start = std::chrono::steady_clock::now();
  const ProcessRun run =
      RunProcess("sh", {{"-c", "echo started; exec sleep 60"}}, std::chrono::milliseconds(300));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(run.finished);
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(run.out, "started\n");
}

TEST(ChildProcessTest, OneEndedByASignalHas128PlusTheSignal) {
  const ProcessRun run = RunProcess("sh", {{"-c", "kill -TERM $$"}});
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(run.status, 128 + 15);
}

TEST(ChildProcessTest, AProgramThatCannotStartNeverFinishes) {
  const ProcessRun run = RunProcess("/no/such/program", {});
  EXPECT_FALSE(run.finished);
  EXPECT_EQ(run.status, -1);
}

TEST(ChildProcessTest, OneStillRunningIsEndedWithItsObject) {
  const TempFolder folder("qv-toolkit");
  {
    // Writes its mark on SIGTERM, which only a still running process can do.
    ChildProcess child("sh", {{"-c",
                               "trap 'echo ended > mark; exit 0' TERM; echo > ready; "
                               "while :; do sleep 0.05; done"},
                              "",
                              folder.path()});
    ASSERT_TRUE(child.started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(folder / "ready") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(ReadText(folder / "mark"), "ended\n");
}

TEST(TempFolderTest, IsFreshEmptyAndPrivateAndGoesWithEverythingInIt) {
  fs::path kept;
  {
    const TempFolder one("qv-toolkit"), other("qv-toolkit");
    kept = one.path();
    EXPECT_NE(one.path(), other.path());
    ASSERT_TRUE(fs::is_directory(kept));
    EXPECT_TRUE(fs::is_empty(kept));
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_all);
    fs::create_directories(one / "a" / "b");
    WriteText(one / "a" / "b" / "file", "text");
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(TempFolderTest, AMovedFolderStaysUntilItsNewOwnerGoes) {
  TempFolder moved("qv-toolkit");
  const fs::path path = moved.path();
  {
    const TempFolder owner(std::move(moved));
    EXPECT_EQ(owner.path(), path);
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(ReadPngTest, GivesThePixelsAsAarrggbbTopRowFirst) {
  const TempFolder folder("qv-toolkit");
  const fs::path file = folder / "pixels.png";
  // RGBA bytes: red, green over blue, half-transparent white.
  const unsigned char rgba[] = {0xFF, 0, 0,    0xFF, 0,    0xFF, 0,    0xFF,
                                0,    0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80};
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 2;
  image.format = PNG_FORMAT_RGBA;
  ASSERT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, rgba, 0, nullptr));

  const PngPixels read = ReadPng(file);
  ASSERT_EQ(read.width, 2);
  ASSERT_EQ(read.height, 2);
  EXPECT_EQ(read.pixels,
            (std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF}));
  EXPECT_EQ(read.At(1, 0), 0xFF00FF00u);
}

TEST(ReadPngTest, AFileThatIsNoPngGivesNoPixels) {
  const TempFolder folder("qv-toolkit");
  WriteText(folder / "text.png", "not a PNG");
  EXPECT_TRUE(ReadPng(folder / "text.png").pixels.empty());
  EXPECT_TRUE(ReadPng(folder / "absent.png").pixels.empty());
}

TEST(SourceDirTest, IsTheTreeThisBuildWasConfiguredFrom) {
  EXPECT_TRUE(fs::is_regular_file(SourceDir() / "tests" / "toolkit" / "toolkit_test.cpp"));
}

}  // namespace
}  // namespace qvtest
