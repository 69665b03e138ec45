// Render and sampler states translated to OpenGL: depth, culling, fill, blending, colour
// mask, stencil, depth bias, point size; filters, mip filter, addressing, border colour.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <tuple>

#include "state.h"

namespace quenvail::d3d9::gl {

struct TargetTraits {
  bool opaque = true;  // X8R8G8B8: alpha is not written and reads as 1
  int depthBits = 16;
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

 private:
  std::tuple<Args...> last_{};
  bool known_ = false;  // nothing is assumed of GL's state until the first call
};

// Every piece of GL state the device's draws and clears set goes through one object, so the
// shadowed values always match GL's.
class PipelineState {
 public:
  PipelineState();
  ~PipelineState();
  PipelineState(const PipelineState&) = delete;
  PipelineState& operator=(const PipelineState&) = delete;

  void ApplyRenderStates(const DeviceState& state, const TargetTraits& target);
  void ApplySamplers(const DeviceState& state);

  // The pieces a clear sets too.
  void ColorMask(bool red, bool green, bool blue, bool alpha);
  void DepthMask(bool on);
  void StencilMask(GLuint mask);
  // The scissor test, on with the box (GL's bottom-up coordinates) or off.
  void Scissor(bool on, GLint x = 0, GLint y = 0, GLsizei width = 0, GLsizei height = 0);
  void ClearValues(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha, GLdouble depth,
                   GLint stencil);

 private:
  void Enable(GLenum capability, bool on);

  // Capabilities by their index in kCapabilities (gl_pipeline_state.cpp).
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
  std::array<GLuint, kSamplerSlotCount> samplers_{};  // by texture unit
  bool anisotropy_ = false;
  bool mirrorOnce_ = false;
};

GLenum CompareFunction(DWORD d3dcmp);

}  // namespace quenvail::d3d9::gl
