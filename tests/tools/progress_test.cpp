// quenvail-render's progress line, on a clock the test moves: nothing in the first second, then
// at most four changes a second, each written over the last, and nothing left at the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "progress.h"

namespace {

using render_tool::ProgressLine;
using namespace std::chrono_literals;

std::string Written(std::FILE* stream) {
  std::fflush(stream);
  std::string text(static_cast<std::size_t>(std::ftell(stream)), '\0');
  std::rewind(stream);
  text.resize(std::fread(text.data(), 1, text.size(), stream));
  return text;
}

TEST(ProgressLine, ShowsAfterASecondAtMostFourTimesASecondAndErasesItself) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  {
    ProgressLine progress(100, true, stream);
    const auto start = ProgressLine::Clock::now();
    for (int frame = 1; frame <= 10; ++frame) progress.FrameDone(start + frame * 90ms);  // to 0.9 s
    EXPECT_EQ(Written(stream), "");
    progress.FrameDone(start + 2000ms);  // frame 11, two seconds in
    progress.FrameDone(start + 2100ms);  // too soon after: not shown
    progress.FrameDone(start + 2300ms);  // frame 13
    const std::string shown = Written(stream);
    EXPECT_NE(shown.find("\r\033[Kquenvail-render: frame 11 of 100, "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("frame 12 of"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\033[Kquenvail-render: frame 13 of 100, "), std::string::npos) << shown;
    std::fseek(stream, 0, SEEK_END);
  }
  const std::string all = Written(stream);
  EXPECT_EQ(all.substr(all.size() - 4), "\r\033[K") << "the line is erased at the end";
  std::fclose(stream);
}

TEST(ProgressLine, OffWritesNothing) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  {
    ProgressLine progress(10, false, stream);
    progress.FrameDone(ProgressLine::Clock::now() + 5s);
  }
  EXPECT_EQ(Written(stream), "");
  std::fclose(stream);
}

}  // namespace
