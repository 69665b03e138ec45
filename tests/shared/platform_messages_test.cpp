// The platform's one writer of messages: whole lines, a line end added only when missing, the
// printf form, and messages from many threads at once that never interleave.
#include "quenvail/platform_messages.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using quenvail::PrintMessage;
using quenvail::PrintMessageF;

// Standard error sent to a file (appending, as a terminal or a pipe takes writes) while it
// lives; Text() is what reached it.
class StandardErrorFile {
 public:
  StandardErrorFile() {
    char name[] = "/tmp/qv-messages-XXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    close(fd);
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int file = open(name, O_WRONLY | O_APPEND);
    dup2(file, STDERR_FILENO);
    close(file);
  }
  ~StandardErrorFile() {
    Restore();
    std::remove(path_.c_str());
  }
  std::string Text() {
    Restore();
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

TEST(PlatformMessages, EachMessageIsWholeLinesAfterWhatStdioWroteBefore) {
  StandardErrorFile err;
  std::fputs("before ", stderr);
  PrintMessage("one line");
  PrintMessage("two\nlines\n");
  PrintMessage("");
  PrintMessageF("D3DX: cannot load the image '%s': %s", "a.png", "no such file");
  EXPECT_EQ(err.Text(),
            "before one line\ntwo\nlines\n\nD3DX: cannot load the image 'a.png': no such file\n");
}

// Listings of several lines without a line end of their own, from many threads at once: each
// reaches standard error whole, with its line end right after it.
TEST(PlatformMessages, MessagesFromManyThreadsAtOnceNeverInterleave) {
  constexpr int kThreads = 8;
  constexpr int kMessages = 400;
  StandardErrorFile err;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      const std::string line(200, static_cast<char>('a' + t));
      for (int m = 0; m < kMessages; ++m) PrintMessage(line + "\n" + line + "\n" + line);
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::istringstream lines(err.Text());
  std::string first, second, third;
  int messages = 0;
  while (std::getline(lines, first)) {
    ASSERT_TRUE(std::getline(lines, second) && std::getline(lines, third));
    ASSERT_EQ(first.size(), 200u) << "message " << messages;
    EXPECT_EQ(first.find_first_not_of(first[0]), std::string::npos) << "message " << messages;
    ASSERT_EQ(second, first) << "message " << messages;
    ASSERT_EQ(third, first) << "message " << messages;
    ++messages;
  }
  EXPECT_EQ(messages, kThreads * kMessages);
}

}  // namespace
