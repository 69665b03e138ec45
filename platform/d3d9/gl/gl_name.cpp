/*
 * Makes and deletes GL objects for the Name template and checks that the GL-free type aliases
 * match the real GL types. The template bodies live here, so other code can link only against the
 * kinds instantiated at the end. Each kind picks its GL call at compile time, and deletion depends
 * on a context being current.
 */
#include "gl/gl_name.h"

#include <epoxy/gl.h>

#include <type_traits>

#include "gl/context.h"

namespace quenvail::d3d9::gl {

static_assert(std::is_same_v<ObjectName, GLuint>);
static_assert(std::is_same_v<Enum, GLenum>);
static_assert(std::is_same_v<Location, GLint>);
static_assert(std::is_same_v<Fence, GLsync>);
// The headers pass GLfloat and GLsizei values as float and int.
static_assert(std::is_same_v<GLfloat, float> && std::is_same_v<GLsizei, int>);

template <NameKind Kind>
Name<Kind> Name<Kind>::Generate() {
  GLuint name = 0;
  if constexpr (Kind == NameKind::Buffer) glGenBuffers(1, &name);
  if constexpr (Kind == NameKind::Texture) glGenTextures(1, &name);
  if constexpr (Kind == NameKind::VertexArray) glGenVertexArrays(1, &name);
  if constexpr (Kind == NameKind::Sampler) glGenSamplers(1, &name);
  if constexpr (Kind == NameKind::Framebuffer) glGenFramebuffers(1, &name);
  if constexpr (Kind == NameKind::Renderbuffer) glGenRenderbuffers(1, &name);
  // Fails the build if Generate is instantiated for a shader or program, which would otherwise
  // give a Name holding 0.
  static_assert(Kind != NameKind::Shader && Kind != NameKind::Program,
                "shaders and programs are made by glCreateShader and glCreateProgram");
  return Name(name);
}

template <NameKind Kind>
void Name<Kind>::Reset() {
  // Empties the name before the context check, so a second Reset does nothing and a name from a
  // lost context is never deleted in a later one.
  const GLuint name = std::exchange(name_, 0);
  if (name == 0 || !HasCurrentContext()) return;
  if constexpr (Kind == NameKind::Buffer) glDeleteBuffers(1, &name);
  if constexpr (Kind == NameKind::Texture) glDeleteTextures(1, &name);
  if constexpr (Kind == NameKind::VertexArray) glDeleteVertexArrays(1, &name);
  if constexpr (Kind == NameKind::Sampler) glDeleteSamplers(1, &name);
  if constexpr (Kind == NameKind::Framebuffer) glDeleteFramebuffers(1, &name);
  if constexpr (Kind == NameKind::Renderbuffer) glDeleteRenderbuffers(1, &name);
  if constexpr (Kind == NameKind::Shader) glDeleteShader(name);
  if constexpr (Kind == NameKind::Program) glDeleteProgram(name);
}

template class Name<NameKind::Buffer>;
template class Name<NameKind::Texture>;
template class Name<NameKind::VertexArray>;
template class Name<NameKind::Sampler>;
template class Name<NameKind::Framebuffer>;
template class Name<NameKind::Renderbuffer>;
// Only Reset is instantiated for these two, as instantiating the whole class would trip the
// assertion in Generate.
template void Name<NameKind::Shader>::Reset();
template void Name<NameKind::Program>::Reset();

}  // namespace quenvail::d3d9::gl
