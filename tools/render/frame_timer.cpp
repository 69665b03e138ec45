#include "frame_timer.h"

#include "quenvail/d3d9_diagnostics.h"

namespace render_tool {
namespace {

double Seconds(Clock::time_point from, Clock::time_point to) {
  return to > from ? std::chrono::duration<double>(to - from).count() : 0.0;
}

}  // namespace

FrameTimer::FrameTimer(quenvail::cg::RuntimeCallSink next) : next_(std::move(next)) {
  quenvail::cg::SetRuntimeCallTrace([this](std::string_view call) { OnRuntimeCall(call); });
  quenvail::d3d9::SetDeviceCallSink([this](std::string_view call) { OnDeviceCall(call); });
}

FrameTimer::~FrameTimer() {
  quenvail::cg::SetRuntimeCallTrace({});
  quenvail::d3d9::SetDeviceCallSink({});
}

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

void FrameTimer::OnRuntimeCall(std::string_view call) {
  if (call == "cgCreateProgramFromFile(vertex_shader.cg)") {
    compileBegin_ = Clock::now();
  } else if (call == "cgD3D9ValidateVertexDeclaration") {
    compileEnd_ = Clock::now();
  } else if (call == "cgDestroyProgram" && drawEnd_ == frameBegin_) {
    drawEnd_ = Clock::now();
  }
  if (next_) next_(call);
}

// The frame locks one vertex buffer, builds the stream into it and unlocks it.
void FrameTimer::OnDeviceCall(std::string_view call) {
  if (call == "Lock" && streamBegin_ == frameBegin_) {
    streamBegin_ = Clock::now();
  } else if (call == "Unlock" && streamEnd_ == frameBegin_) {
    streamEnd_ = Clock::now();
  }
}

}  // namespace render_tool
