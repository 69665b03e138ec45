// The owner of a GL name: it deletes its object when it goes, hands it over when moved, and
// deletes nothing while no context is current (a lost context took its objects with it).
#include "gl/gl_name.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "d3d9_fixture.h"

namespace d3d9_test {
namespace {

using quenvail::d3d9::gl::BufferName;
using quenvail::d3d9::gl::TextureName;

class GLNameTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    MakeDevice();
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);  // current now
  }
};

TEST_F(GLNameTest, TheObjectLivesAsLongAsItsLastOwner) {
  BufferName first = BufferName::Generate();
  const GLuint name = first.get();
  glBindBuffer(GL_ARRAY_BUFFER, name);  // a buffer exists once bound
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  ASSERT_TRUE(glIsBuffer(name));
  {
    BufferName second = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), name);
    first.Reset();  // owns nothing: deletes nothing
    EXPECT_TRUE(glIsBuffer(name));
  }
  EXPECT_FALSE(glIsBuffer(name));
}

TEST_F(GLNameTest, NoCurrentContextDeletesNothing) {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  SDL_GLContext context = SDL_GL_GetCurrentContext();
  ASSERT_NE(context, nullptr);
  TextureName texture = TextureName::Generate();
  const GLuint name = texture.get();
  glBindTexture(GL_TEXTURE_2D, name);
  glBindTexture(GL_TEXTURE_2D, 0);
  ASSERT_EQ(SDL_GL_MakeCurrent(window, nullptr), 0);
  texture.Reset();
  EXPECT_FALSE(texture);
  ASSERT_EQ(SDL_GL_MakeCurrent(window, context), 0);
  EXPECT_TRUE(glIsTexture(name));
  glDeleteTextures(1, &name);
}

}  // namespace
}  // namespace d3d9_test
