#include "frame_timer.h"

namespace render_tool {
namespace {

double Seconds(Clock::time_point from, Clock::time_point to) {
  return to > from ? std::chrono::duration<double>(to - from).count() : 0.0;
}

}  // namespace

FrameTimer::FrameTimer() { quenvail::AddObserver(this); }

FrameTimer::~FrameTimer() { quenvail::RemoveObserver(this); }

void FrameTimer::BeginFrame() {
  frameBegin_ = Clock::now();
  compileBegin_ = compileEnd_ = streamBegin_ = streamEnd_ = drawEnd_ = frameBegin_;
}

void FrameTimer::EndFrame() {
  frameTimes_.Add(Seconds(frameBegin_, Clock::now()));
  const double stream = Seconds(streamBegin_, streamEnd_);
  phases_.compile += Seconds(compileBegin_, compileEnd_);
  phases_.stream += stream;
  phases_.drawPresent += Seconds(compileEnd_, drawEnd_) - stream;
}

// The frame creates the vertex program first, then the pixel program, checks the vertex
// declaration, locks one vertex buffer, builds the stream into it and unlocks it.
void FrameTimer::OnCall(const quenvail::CallEvent& event) {
  using quenvail::Call;
  switch (event.call) {
    case Call::cgCreateProgramFromFile:
      if (event.text == "vertex_shader.cg") compileBegin_ = Clock::now();
      break;
    case Call::cgD3D9ValidateVertexDeclaration: compileEnd_ = Clock::now(); break;
    case Call::cgDestroyProgram:
      if (drawEnd_ == frameBegin_) drawEnd_ = Clock::now();
      break;
    case Call::Lock:
      if (streamBegin_ == frameBegin_) streamBegin_ = Clock::now();
      break;
    case Call::Unlock:
      if (streamEnd_ == frameBegin_) streamEnd_ = Clock::now();
      break;
    default: break;
  }
}

}  // namespace render_tool
