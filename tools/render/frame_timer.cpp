#include "frame_timer.h"

#include "quenvail/cg_diagnostics.h"

namespace render_tool {
namespace {

FrameTimer* g_timer = nullptr;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return to > from ? std::chrono::duration<double>(to - from).count() : 0.0;
}

}  // namespace

FrameTimer::FrameTimer() {
  g_timer = this;
  quenvail::cg::SetRuntimeCallTrace([this](std::string_view call) { OnRuntimeCall(call); });
}

FrameTimer::~FrameTimer() {
  quenvail::cg::SetRuntimeCallTrace({});
  g_timer = nullptr;
}

void FrameTimer::BeginFrame() {
  frameBegin_ = Clock::now();
  compileBegin_ = compileEnd_ = streamBegin_ = streamEnd_ = drawEnd_ = frameBegin_;
}

void FrameTimer::EndFrame() {
  const Clock::time_point end = Clock::now();
  FramePhases phases;
  phases.total = Seconds(frameBegin_, end);
  phases.compile = Seconds(compileBegin_, compileEnd_);
  phases.stream = Seconds(streamBegin_, streamEnd_);
  phases.drawPresent = Seconds(compileEnd_, drawEnd_) - phases.stream;
  frames_.push_back(phases);
}

void FrameTimer::OnRuntimeCall(std::string_view call) {
  if (call == "cgCreateProgramFromFile(vertex_shader.cg)") {
    compileBegin_ = Clock::now();
  } else if (call == "cgD3D9ValidateVertexDeclaration") {
    compileEnd_ = Clock::now();
  } else if (call == "cgDestroyProgram" && drawEnd_ == frameBegin_) {
    drawEnd_ = Clock::now();
  }
}

}  // namespace render_tool

// The frame's call of BuildVertexStream lands here (the linker's --wrap), so it can be timed.
extern "C" void __real__Z17BuildVertexStreamPv(void* destination);
extern "C" void __wrap__Z17BuildVertexStreamPv(void* destination) {
  if (render_tool::g_timer) render_tool::g_timer->OnStreamBegin();
  __real__Z17BuildVertexStreamPv(destination);
  if (render_tool::g_timer) render_tool::g_timer->OnStreamEnd();
}
