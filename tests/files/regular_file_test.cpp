// The shared reader: what each kind of path yields, the size limit to the byte, and that
// nothing it is pointed at can make it wait or read without end.
#include "regular_file.h"
#include "temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

namespace {

namespace fs = std::filesystem;
using quenvail::files::FileType;
using quenvail::files::ReadOutcome;
using quenvail::files::ReadRegularFile;
using quenvail::files::RegularFile;

constexpr std::size_t kLimit = 16;

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The read, given two seconds; a reader stuck opening a named pipe is let go by opening its
// other end, so that a fault fails the test instead of hanging it.
RegularFile ReadWithin(const fs::path& path, std::size_t limit) {
  auto read = std::async(std::launch::async, [&] { return ReadRegularFile(path, limit); });
  if (read.wait_for(std::chrono::seconds(2)) == std::future_status::timeout) {
    ADD_FAILURE() << path << " kept the reader waiting";
    const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
  }
  return read.get();
}

struct Case {
  const char* name;
  std::function<void(const fs::path&)> make;  // puts something (or nothing) at the path
  ReadOutcome outcome;
  FileType type = FileType::Regular;  // once opened
  std::string bytes = "";
  std::string problem = "";
  bool needsNonRoot = false;  // root reads a file whatever its permissions
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RegularFileTest : public ::testing::TestWithParam<Case> {
 protected:
  qvtest::TempFolder temp_{"qv-regular-file"};
  const fs::path folder_ = temp_.path();
};

TEST_P(RegularFileTest, ReadsOrSaysWhyNot) {
  const Case& c = GetParam();
  if (c.needsNonRoot && geteuid() == 0) GTEST_SKIP() << "root reads files without permission";
  const fs::path path = folder_ / "file";
  c.make(path);
  const RegularFile file = ReadWithin(path, kLimit);
  EXPECT_EQ(file.outcome, c.outcome);
  EXPECT_EQ(file.bytes, c.bytes);
  EXPECT_EQ(file.problem, c.problem);
  if (c.outcome != ReadOutcome::Unreadable) {
    EXPECT_EQ(file.type, c.type);
    EXPECT_TRUE(file.modified.has_value());
  }
}

void Nothing(const fs::path&) {}

INSTANTIATE_TEST_SUITE_P(
    Paths, RegularFileTest,
    ::testing::Values(
        Case{"missing", Nothing, ReadOutcome::Unreadable, FileType::Other, "",
             "No such file or directory"},
        Case{"directory", [](const fs::path& p) { fs::create_directory(p); },
             ReadOutcome::NotRegular, FileType::Directory},
        Case{"named_pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
             ReadOutcome::NotRegular, FileType::Fifo},
        Case{"link_to_dev_zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
             ReadOutcome::NotRegular, FileType::CharacterDevice},
        Case{"huge_sparse_file",
             [](const fs::path& p) {
               Write(p, "");
               fs::resize_file(p, std::uintmax_t(1) << 40);
             },
             ReadOutcome::TooLarge},
        Case{"limit_exactly", [](const fs::path& p) { Write(p, std::string(kLimit, 'a')); },
             ReadOutcome::Read, FileType::Regular, std::string(kLimit, 'a')},
        Case{"limit_plus_one", [](const fs::path& p) { Write(p, std::string(kLimit + 1, 'a')); },
             ReadOutcome::TooLarge},
        Case{"empty", [](const fs::path& p) { Write(p, ""); }, ReadOutcome::Read},
        Case{"bytes_kept_as_they_are",
             [](const fs::path& p) { Write(p, std::string("a\0b\r\n\xff", 6)); }, ReadOutcome::Read,
             FileType::Regular, std::string("a\0b\r\n\xff", 6)},
        Case{"no_read_permission",
             [](const fs::path& p) {
               Write(p, "secret");
               fs::permissions(p, fs::perms::none);
             },
             ReadOutcome::Unreadable, FileType::Other, "", "Permission denied", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A file whose reported size is stale (here a /proc file, which reports none) is read past that
// size, yet never past the limit.
TEST(RegularFileSizeTest, AStaleReportedSizeIsReadPastButNotPastTheLimit) {
  ASSERT_EQ(fs::file_size("/proc/self/status"), 0u) << "the test wants a file reporting no size";
  const RegularFile whole = ReadRegularFile("/proc/self/status", 1 << 20);
  EXPECT_EQ(whole.outcome, ReadOutcome::Read);
  EXPECT_EQ(whole.bytes.rfind("Name:", 0), 0u) << whole.bytes;
  const RegularFile cut = ReadRegularFile("/proc/self/status", 4);
  EXPECT_EQ(cut.outcome, ReadOutcome::TooLarge);
  EXPECT_EQ(cut.bytes, "");
}

// The modification time is the file's, to the nanosecond, whether it was read or refused.
TEST(RegularFileTimeTest, ModifiedIsTheFilesOwnTime) {
  const qvtest::TempFolder folder("qv-regular-time");
  fs::create_directories(folder / "folder");
  Write(folder / "small", "x");
  Write(folder / "large", std::string(kLimit + 1, 'x'));
  for (const char* name : {"small", "large", "folder"}) {
    const fs::path path = folder / name;
    const timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << name;
    const RegularFile file = ReadRegularFile(path, kLimit);
    ASSERT_TRUE(file.modified.has_value()) << name;
    EXPECT_EQ(file.modified->time_since_epoch(),
              std::chrono::seconds(1234567890) + std::chrono::nanoseconds(123456789))
        << name;
  }
}

// What the read makes of a file whose size at open and at the end of the read differ: it was
// written meanwhile. A pipe stands in for the file, with the size the caller saw at open.
struct SizeCase {
  const char* name;
  std::size_t sizeAtOpen;
  bool changed;
};

class ReadOpenFileTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ReadOpenFileTest, SaysWhetherTheSizeChangedWhileRead) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  ASSERT_EQ(write(ends[1], "abcd", 4), 4);
  close(ends[1]);
  const RegularFile file = quenvail::files::ReadOpenFile(ends[0], GetParam().sizeAtOpen, kLimit);
  close(ends[0]);
  EXPECT_EQ(file.outcome, ReadOutcome::Read);
  EXPECT_EQ(file.bytes, "abcd");
  EXPECT_EQ(file.changedWhileRead, GetParam().changed);
  EXPECT_EQ(file.hash, quenvail::files::ContentHash("abcd"));
}

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Sizes, ReadOpenFileTest,
                         ::testing::Values(SizeCase{"as_at_open", 4, false},
                                           SizeCase{"shorter_than_at_open", 6, true},
                                           SizeCase{"longer_than_at_open", 2, true},
                                           SizeCase{"empty_at_open", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file of the size it had at open takes one read: a second one, here on a pipe whose writer
// is still open, would find nothing yet and fail.
TEST(ReadOpenFileTest, AFileOfItsSizeAtOpenTakesOneRead) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  ASSERT_EQ(write(ends[1], "abcd", 4), 4);
  const RegularFile file = quenvail::files::ReadOpenFile(ends[0], 4, kLimit);
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(file.outcome, ReadOutcome::Read) << file.problem;
  EXPECT_EQ(file.bytes, "abcd");
  EXPECT_FALSE(file.changedWhileRead);
}

}  // namespace
