// With checks on (as in every suite), a GL call the driver rejects aborts the process at the
// next check, which names the GL error and where it was found.
#include <epoxy/gl.h>

#include <cstdlib>

#include "d3d9_fixture.h"
#include "gl/context.h"

namespace d3d9_test {
namespace {

// CTest switches the checks on for every test through its environment (tests/CMakeLists.txt);
// the programs a test starts inherit it.
TEST(GLChecksSwitch, EveryTestRunsWithTheChecksSwitchedOnInItsEnvironment) {
  const char* value = std::getenv("QV_GL_CHECKS");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "1");
}

class GLChecksDeathTest : public DeviceTest {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DeviceTest::SetUp();
    MakeDevice();
  }
};

TEST_F(GLChecksDeathTest, ARejectedGLCallAbortsAtTheNextCheckWithTheErrorAndItsSite) {
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);  // current now
  EXPECT_DEATH(
      {
        glEnable(0x1234);  // no such capability
        quenvail::d3d9::gl::CheckErrors();
      },
      "GL_INVALID_ENUM \\(0x0500\\) from the GL calls before .*gl_checks_test\\.cpp:");
  EXPECT_DEATH(
      {
        glBindFramebuffer(GL_FRAMEBUFFER, 0xFFFF);  // no such framebuffer
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
      },
      "GL_INVALID_OPERATION .*renderer\\.cpp:.*Clear");
}

TEST_F(GLChecksDeathTest, CorrectUseLeavesNoErrorToFind) {
  UseColourPipeline();
  DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, 0xFF00FF00));
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace d3d9_test
