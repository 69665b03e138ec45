// The device's state translated to OpenGL in groups, each with its own dirty bit and apply
// function: depth and stencil; blending and colour mask; rasterisation (culling, fill, depth
// bias, point size); samplers (filters, mip filter, addressing, border colour); the viewport.
// Every GL state and every binding the device makes goes through here and is shadowed: the
// draws' and clears', and those of uploads, buffer mappings, vertex array setup and program
// links. The swap chain's framebuffer bindings are its own.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <tuple>

#include "gl/gl_name.h"
#include "state.h"

namespace quenvail::d3d9::gl {

// The groups the device's Set* calls mark dirty and the next draw applies.
enum StateGroup : std::uint32_t {
  kDepthStencilGroup = 1u << 0,
  kBlendGroup = 1u << 1,
  kRasterGroup = 1u << 2,
  kLightingGroup = 1u << 3,  // what the fixed-function vertex stage is made from
  kSamplerGroup = 1u << 4,
  kTextureGroup = 1u << 5,   // which stages have a texture
  kStageGroup = 1u << 6,     // texture stage states
  kViewportGroup = 1u << 7,
  kAllGroups = 0xFFFFFFFFu,
};

// The group a render state belongs to; 0 for states no group applies (the alpha test and the
// texture factor are uniforms, sent with every draw; others have no effect here).
std::uint32_t GroupOfRenderState(D3DRENDERSTATETYPE state);

struct TargetTraits {
  bool opaque = true;  // X8R8G8B8: alpha is not written and reads as 1
  int depthBits = 16;
  int height = 0;      // of the back buffer: GL's viewport counts from the bottom
};

// One GL state call with the arguments it was last made with: a call with the same arguments
// again is skipped, so an unchanged state costs neither the call nor the driver's
// re-validation of the state it belongs to.
template <class... Args>
class ShadowedCall {
 public:
  template <class Call>
  void operator()(Call call, Args... args) {
    const std::tuple<Args...> value{args...};
    if (known_ && value == last_) return;
    last_ = value;
    known_ = true;
    call(args...);
  }

  // Whether the last call was made with these arguments.
  bool Holds(Args... args) const { return known_ && last_ == std::tuple<Args...>{args...}; }

 private:
  std::tuple<Args...> last_{};
  bool known_ = false;  // nothing is assumed of GL's state until the first call
};

// Every piece of GL state and every binding the device's draws and clears set goes through one
// object, so the shadowed values always match GL's.
class PipelineState {
 public:
  PipelineState();
  PipelineState(const PipelineState&) = delete;
  PipelineState& operator=(const PipelineState&) = delete;

  // Applies the groups among `groups` that have GL state.
  void Apply(std::uint32_t groups, const DeviceState& state, const TargetTraits& target);

  void UseProgram(GLuint program) { program_(glUseProgram, program); }
  void BindVertexArray(GLuint array) { vertexArray_(glBindVertexArray, array); }
  // The index buffer of the bound vertex array: part of that array, so not shadowed here.
  void BindIndexBuffer(GLuint buffer) { glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer); }
  void BindArrayBuffer(GLuint buffer) { arrayBuffer_(glBindBuffer, GL_ARRAY_BUFFER, buffer); }
  // texture: a name of the target's kind (gl/gl_texture.h's TargetOf), or 0 for none.
  void BindTexture(GLuint unit, GLenum target, GLuint texture);
  // Deleted objects: GL unbinds them, and their names may come back.
  void ForgetTexture(GLuint texture);
  void ForgetBuffer(GLuint buffer);
  void ForgetVertexArray(GLuint array);

  // The pieces a clear sets too.
  void ColorMask(bool red, bool green, bool blue, bool alpha);
  void DepthMask(bool on);
  void StencilMask(GLuint mask);
  // The scissor test, on with the box (GL's bottom-up coordinates) or off.
  void Scissor(bool on, GLint x = 0, GLint y = 0, GLsizei width = 0, GLsizei height = 0);
  void ClearValues(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha, GLdouble depth,
                   GLint stencil);

 private:
  void ApplyDepthStencil(const DeviceState& state);
  void ApplyBlend(const DeviceState& state);
  void ApplyRaster(const DeviceState& state, const TargetTraits& target);
  void ApplySamplers(const DeviceState& state);
  void ApplyViewport(const DeviceState& state, const TargetTraits& target);
  void Enable(GLenum capability, bool on);

  // Capabilities by their index in kCapabilities (pipeline_state.cpp).
  std::array<ShadowedCall<bool>, 8> enabled_;
  ShadowedCall<GLenum> depthFunc_;
  ShadowedCall<GLboolean> depthMask_;
  ShadowedCall<GLenum> cullFace_;
  ShadowedCall<GLenum> polygonMode_;
  ShadowedCall<GLenum, GLenum, GLenum, GLenum> blendFunc_;
  ShadowedCall<GLenum, GLenum> blendEquation_;
  ShadowedCall<GLfloat, GLfloat, GLfloat, GLfloat> blendColor_;
  ShadowedCall<GLboolean, GLboolean, GLboolean, GLboolean> colorMask_;
  ShadowedCall<GLenum, GLint, GLuint> stencilFuncFront_, stencilFuncBack_;
  ShadowedCall<GLenum, GLenum, GLenum> stencilOpFront_, stencilOpBack_;
  ShadowedCall<GLuint> stencilMask_;
  ShadowedCall<GLfloat, GLfloat> polygonOffset_;
  ShadowedCall<GLfloat> pointSize_;
  ShadowedCall<GLint, GLint, GLsizei, GLsizei> scissorBox_;
  ShadowedCall<GLfloat, GLfloat, GLfloat, GLfloat> clearColor_;
  ShadowedCall<GLdouble> clearDepth_;
  ShadowedCall<GLint> clearStencil_;
  ShadowedCall<GLint, GLint, GLsizei, GLsizei> viewport_;
  ShadowedCall<GLdouble, GLdouble> depthRange_;
  ShadowedCall<GLuint> program_;
  ShadowedCall<GLuint> vertexArray_;
  ShadowedCall<GLenum, GLuint> arrayBuffer_;
  ShadowedCall<GLenum> activeTexture_;
  std::array<ShadowedCall<GLuint>, kSamplerSlotCount> textures_;
  std::array<GLenum, kSamplerSlotCount> targets_;  // each unit's target of textures_
  std::array<SamplerName, kSamplerSlotCount> samplers_;
  bool anisotropy_ = false;
  bool mirrorOnce_ = false;
};

GLenum CompareFunction(DWORD d3dcmp);

}  // namespace quenvail::d3d9::gl
