#include "stderr_watch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string_view>

#include "quenvail/platform_messages.h"

namespace render_tool {

StderrWatch::StderrWatch(std::string linePrefix) : prefix_(std::move(linePrefix)) {
  int ends[2];
  if (pipe(ends) != 0) return;
  std::fflush(stderr);
  original_ = dup(STDERR_FILENO);
  if (original_ < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
    if (original_ >= 0) close(original_);
    original_ = -1;
    close(ends[0]);
    close(ends[1]);
    return;
  }
  close(ends[1]);  // standard error is now the only write end: restoring it ends the forwarder
  forwarder_ = std::thread(
      [this, readEnd = ends[0], destination = original_] { Forward(readEnd, destination); });
}

StderrWatch::~StderrWatch() { Stop(); }

void StderrWatch::Stop() {
  if (original_ < 0) return;
  std::cerr.flush();
  std::fflush(stderr);
  dup2(original_, STDERR_FILENO);
  forwarder_.join();  // the pipe has no write end left: the forwarder passes the rest and ends
  close(original_);
  original_ = -1;
}

// Copies the pipe to the destination (the original standard error) until every write end is closed,
// looking at the start of each line.
void StderrWatch::Forward(int readEnd, int destination) {
  std::string lineStart;  // the current line's first characters, up to the prefix's length
  bool atLineStart = true;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(readEnd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // Nowhere to pass it on to: dropped, as a closed standard error would.
    quenvail::WriteAll(destination, std::string_view(buffer, static_cast<std::size_t>(got)));
    for (ssize_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c == '\n') {
        atLineStart = true;
        lineStart.clear();
        continue;
      }
      if (!atLineStart) continue;
      lineStart += c;
      if (lineStart.size() == prefix_.size()) {
        if (lineStart == prefix_) sawLine_ = true;
        atLineStart = false;
      }
    }
  }
  close(readEnd);
}

}  // namespace render_tool
