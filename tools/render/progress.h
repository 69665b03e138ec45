// The progress line quenvail-render keeps on standard error while a long run goes on: frames done
// and frames per second, rewritten in place a few times a second from the first second on, and
// erased at the end. Only on a terminal: a log or a pipe gets none of it.
#pragma once

#include <chrono>
#include <cstdio>

namespace render_tool {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // Shown on `stream` when `enabled` (standard error is a terminal, say).
  ProgressLine(long totalFrames, bool enabled, std::FILE* stream = stderr);
  ~ProgressLine() { Erase(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void FrameDone(Clock::time_point now = Clock::now());
  void Erase();  // the line goes, so what follows starts at the left

 private:
  long total_;
  bool enabled_;
  std::FILE* stream_;
  long done_ = 0;
  Clock::time_point start_;
  Clock::time_point nextShow_;
  bool shown_ = false;
};

// Whether standard error is a terminal.
bool StandardErrorIsATerminal();

}  // namespace render_tool
