// quenvail-render's phase timer, fed the platform's reports of a frame's calls: each phase is
// timed from the calls that begin and end it.
#include <gtest/gtest.h>

#include "frame_timer.h"

namespace {

using quenvail::Call;
using render_tool::Clock;
using render_tool::FrameTimer;

// Lets the clock move on, so a phase between two reports lasts longer than nothing.
void Tick() {
  const Clock::time_point start = Clock::now();
  while (Clock::now() == start) {
  }
}

void Report(Call call, std::string_view text = {}) {
  quenvail::ReportCall({.call = call, .text = text});
  Tick();
}

// The calls a frame makes, in the order the phases need them.
void ReportFrame() {
  Report(Call::cgCreateContext);
  Report(Call::cgCreateProgramFromFile, "vertex_shader.cg");
  Report(Call::cgCreateProgramFromFile, "pixel_shader.cg");
  Report(Call::cgD3D9ValidateVertexDeclaration);
  Report(Call::Lock);
  Report(Call::Unlock);
  Report(Call::Present);
  Report(Call::cgDestroyProgram);
  Report(Call::cgDestroyProgram);
}

TEST(FrameTimerTest, TimesEachPhaseFromTheCallsThatBoundIt) {
  FrameTimer timer;
  timer.BeginFrame();
  ReportFrame();
  timer.EndFrame();
  const render_tool::PhaseSums& phases = timer.Phases();
  EXPECT_GT(phases.compile, 0);
  EXPECT_GT(phases.stream, 0);
  EXPECT_GT(phases.drawPresent, 0);
  EXPECT_EQ(timer.FrameTimes().Count(), 1u);
}

// Elapsed time alone starts no phase: without the calls that bound them, they stay at nothing.
TEST(FrameTimerTest, AFrameWithoutTheirCallsTimesNoStreamAndNoDrawing) {
  FrameTimer timer;
  timer.BeginFrame();
  Report(Call::Clear);
  Report(Call::Present);
  timer.EndFrame();
  EXPECT_EQ(timer.Phases().stream, 0);
  EXPECT_EQ(timer.Phases().drawPresent, 0);
  EXPECT_EQ(timer.FrameTimes().Count(), 1u);
}

}  // namespace
