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

#include "gl/gl_name.h"
#include "gl/shadowed_call.h"
#include "gl/state_groups.h"
#include "state.h"

namespace quenvail::d3d9::gl {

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
