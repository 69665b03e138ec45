// Passes everything written to standard error (file descriptor 2) on as it comes, through a
// pipe, and notes whether a line began with a given text: how quenvail-render --strict sees the
// program's assertion reports, which the program only prints.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace render_tool {

class StderrWatch {
 public:
  // Starts watching for lines that begin with the prefix; when the pipe cannot be set up,
  // standard error is left as it was and no line is seen.
  explicit StderrWatch(std::string linePrefix);
  ~StderrWatch();  // Stop()
  StderrWatch(const StderrWatch&) = delete;
  StderrWatch& operator=(const StderrWatch&) = delete;

  // Puts standard error back and waits until everything written so far has passed.
  void Stop();
  bool SawLine() const { return sawLine_; }

 private:
  void Forward(int readEnd, int destination);

  std::string prefix_;
  int original_ = -1;
  std::thread forwarder_;
  std::atomic<bool> sawLine_{false};
};

}  // namespace render_tool
