// Times the phases of the demo's frames from the calls the frame makes: compiling both shader
// programs (from the first cgCreateProgramFromFile to the declaration check after the second),
// building the vertex stream (BuildVertexStream itself), and drawing and presenting (from the
// end of the compile to the first cgDestroyProgram, less the stream: loading the programs, the
// clear, which first shows the frame before, setting parameters, the buffer, the draw, present
// and the releases).
#pragma once

#include <chrono>
#include <vector>

namespace render_tool {

using Clock = std::chrono::steady_clock;

struct FramePhases {
  double total = 0;  // seconds
  double compile = 0;
  double stream = 0;
  double drawPresent = 0;
};

class FrameTimer {
 public:
  FrameTimer();
  ~FrameTimer();
  void BeginFrame();
  void EndFrame();
  const std::vector<FramePhases>& Frames() const { return frames_; }

  // Marks from the runtime's call trace and the wrapped stream builder.
  void OnRuntimeCall(std::string_view call);
  void OnStreamBegin() { streamBegin_ = Clock::now(); }
  void OnStreamEnd() { streamEnd_ = Clock::now(); }

 private:
  std::vector<FramePhases> frames_;
  Clock::time_point frameBegin_, compileBegin_, compileEnd_, streamBegin_, streamEnd_, drawEnd_;
};

}  // namespace render_tool
