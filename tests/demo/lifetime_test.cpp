// What frames make and give up: nothing outlives a frame but the device's own state, whatever
// the number of frames.
#include <array>

#include "call_log.h"
#include "demo_support.h"
#include "frame.h"
#include "quenvail/cg_diagnostics.h"
#include "shaders.h"

namespace demo_test {
namespace {

using quenvail::Call;
using quenvail::cg::LiveRuntimeObjects;
using quenvail::cg::RuntimeObjects;
using quenvail::d3d9::LiveObjects;
using quenvail::d3d9::ObjectKind;

using DeviceObjects = std::array<int, static_cast<int>(ObjectKind::Count)>;

DeviceObjects LiveDeviceObjects() {
  DeviceObjects live{};
  for (int kind = 0; kind < static_cast<int>(ObjectKind::Count); ++kind)
    live[kind] = LiveObjects(static_cast<ObjectKind>(kind));
  return live;
}

int Of(const DeviceObjects& live, ObjectKind kind) { return live[static_cast<int>(kind)]; }

class LifetimeTest : public DemoTest {};

TEST_F(LifetimeTest, AThousandFramesLeaveWhatOneFrameLeaves) {
  RenderFrame();
  const DeviceObjects device = LiveDeviceObjects();
  const RuntimeObjects runtime = LiveRuntimeObjects();
  for (int frame = 1; frame < 1000; ++frame) RenderFrame();
  EXPECT_EQ(LiveDeviceObjects(), device);
  EXPECT_EQ(LiveRuntimeObjects(), runtime);
  // Between frames the runtime holds only the device it was given.
  EXPECT_EQ(runtime, (RuntimeObjects{.deviceReferences = 1}));
}

TEST_F(LifetimeTest, AFrameMakesAndGivesUpItsOwnObjects) {
  RenderFrame();
  const DeviceObjects before = LiveDeviceObjects();
  const RuntimeObjects runtimeBefore = LiveRuntimeObjects();

  // Sampled as the vertex program is about to be bound: everything of the frame exists.
  DeviceObjects during{};
  RuntimeObjects runtimeDuring;
  bool sampled = false;
  qvtest::CallLog log;
  log.onCall = [&](const quenvail::CallEvent& event) {
    if (event.call == Call::cgD3D9BindProgram && !sampled) {
      during = LiveDeviceObjects();
      runtimeDuring = LiveRuntimeObjects();
      sampled = true;
    }
  };
  RenderFrame();

  ASSERT_TRUE(sampled);
  EXPECT_EQ(Of(during, ObjectKind::VertexDeclaration),
            Of(before, ObjectKind::VertexDeclaration) + 1);
  EXPECT_EQ(Of(during, ObjectKind::VertexShader), Of(before, ObjectKind::VertexShader) + 1);
  EXPECT_EQ(Of(during, ObjectKind::PixelShader), Of(before, ObjectKind::PixelShader) + 1);
  EXPECT_EQ(runtimeDuring.contexts, 1);
  EXPECT_EQ(runtimeDuring.programs, 2);
  EXPECT_EQ(runtimeDuring.deviceShaders, 2);
  EXPECT_EQ(runtimeDuring.textureReferences, 1);
  for (Call creation : {Call::CreateVertexDeclaration, Call::CreateVertexBuffer,
                        Call::CreateVertexShader, Call::CreatePixelShader})
    EXPECT_EQ(log.Count(creation), 1) << quenvail::CallName(creation);

  EXPECT_EQ(LiveDeviceObjects(), before);
  EXPECT_EQ(LiveRuntimeObjects(), runtimeBefore);
  // No handle of the frame's shader set is left to be taken for a live one.
  const ShaderSet& s = my_shaderSet;
  EXPECT_EQ(s.my_CGcontext, nullptr);
  EXPECT_EQ(s.my_CGprogram_vertex, nullptr);
  EXPECT_EQ(s.my_CGprogram_pixel, nullptr);
  for (CGparameter parameter :
       {s.my_CGparam_testTexture, s.my_CGparam_worldViewProj, s.my_CGparam_worldViewInv,
        s.my_CGparam_eyePosition, s.my_CGparam_lightVector})
    EXPECT_EQ(parameter, nullptr);
  EXPECT_EQ(s.my_CGoptions_vertex, nullptr);
  EXPECT_EQ(s.my_CGoptions_pixel, nullptr);
}

}  // namespace
}  // namespace demo_test
