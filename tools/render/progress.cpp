#include "progress.h"

#include <unistd.h>

namespace render_tool {

namespace {

// Nothing shows for runs shorter than this; then the line changes at most this often.
constexpr std::chrono::milliseconds kFirstShow{1000};
constexpr std::chrono::milliseconds kBetweenShows{250};

}  // namespace

bool StandardErrorIsATerminal() { return isatty(STDERR_FILENO) == 1; }

ProgressLine::ProgressLine(long totalFrames, bool enabled, std::FILE* stream)
    : total_(totalFrames), enabled_(enabled), stream_(stream), start_(Clock::now()),
      nextShow_(start_ + kFirstShow) {}

void ProgressLine::FrameDone(Clock::time_point now) {
  ++done_;
  if (!enabled_ || now < nextShow_) return;
  nextShow_ = now + kBetweenShows;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // \r and "erase to the end of the line": the line is written over in place.
  std::fprintf(stream_, "\r\033[Kquenvail-render: frame %ld of %ld, %.1f frames per second", done_,
               total_, seconds > 0 ? static_cast<double>(done_) / seconds : 0.0);
  std::fflush(stream_);
  shown_ = true;
}

void ProgressLine::Erase() {
  if (!shown_) return;
  std::fputs("\r\033[K", stream_);
  std::fflush(stream_);
  shown_ = false;
}

}  // namespace render_tool
