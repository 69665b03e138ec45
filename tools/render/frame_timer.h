// Times the phases of the demo's frames from the calls the frame makes: compiling both shader
// programs (from the first cgCreateProgramFromFile to the declaration check after the second),
// building the vertex stream (from the vertex buffer's Lock to its Unlock, which is the stream
// builder's run and the lock's bookkeeping), and drawing and presenting (from the end of the
// compile to the first cgDestroyProgram, less the stream: loading the programs, the clear, which
// first shows the frame before, setting parameters, the buffer, the draw, present and the
// releases). Memory stays the same however many frames are timed.
#pragma once

#include <chrono>

#include "frame_times.h"
#include "quenvail/platform_observer.h"

namespace render_tool {

using Clock = std::chrono::steady_clock;

// Seconds over all timed frames.
struct PhaseSums {
  double compile = 0;
  double stream = 0;
  double drawPresent = 0;
};

class FrameTimer : public quenvail::PlatformObserver {
 public:
  FrameTimer();            // observes the Cg runtime's and the device's calls
  ~FrameTimer() override;  // stops observing
  FrameTimer(const FrameTimer&) = delete;
  FrameTimer& operator=(const FrameTimer&) = delete;

  void BeginFrame();
  void EndFrame();
  const frame_times::FrameTimeHistogram& FrameTimes() const { return frameTimes_; }
  const PhaseSums& Phases() const { return phases_; }

 private:
  void OnCall(const quenvail::CallEvent& event) override;

  frame_times::FrameTimeHistogram frameTimes_;
  PhaseSums phases_;
  Clock::time_point frameBegin_, compileBegin_, compileEnd_, streamBegin_, streamEnd_, drawEnd_;
};

}  // namespace render_tool
