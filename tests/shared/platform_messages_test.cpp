// The platform's one writer of messages: whole lines, a line end added only when missing, the
// printf form, and messages from many threads at once that never interleave.
#include "quenvail/platform_messages.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using quenvail::PrintMessage;
using quenvail::PrintMessageF;

TEST(PlatformMessages, EachMessageIsWholeLines) {
  testing::internal::CaptureStderr();
  PrintMessage("one line");
  PrintMessage("two\nlines\n");
  PrintMessage("");
  PrintMessageF("D3DX: cannot load the image '%s': %s", "a.png", "no such file");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "one line\ntwo\nlines\n\nD3DX: cannot load the image 'a.png': no such file\n");
}

// Listings of several lines without a line end of their own, from many threads at once: each
// reaches standard error whole, with its line end right after it.
TEST(PlatformMessages, MessagesFromManyThreadsAtOnceNeverInterleave) {
  constexpr int kThreads = 8;
  constexpr int kMessages = 400;
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      const std::string line(200, static_cast<char>('a' + t));
      for (int m = 0; m < kMessages; ++m) PrintMessage(line + "\n" + line + "\n" + line);
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::istringstream lines(testing::internal::GetCapturedStderr());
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
