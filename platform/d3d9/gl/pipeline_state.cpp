/*
 * Translates Direct3D 9 render, sampler and viewport state into GL calls and tracks texture,
 * buffer and vertex array bindings. GroupOfRenderState sorts a render state into a group bit, and
 * Apply runs the translations whose bits are set. Apart from the sampler parameters, values go
 * through members that remember the last arguments, so the same GL state must not be changed
 * behind this class's back. The Forget methods clear remembered bindings for names that are no
 * longer valid. A GL context must be current from the constructor on.
 */
#include "gl/pipeline_state.h"

#include <algorithm>
#include <cmath>

#include "gl/context.h"

namespace quenvail::d3d9::gl {
namespace {

// Values without a case, including the BOTH* factors when given as a destination, become GL_ONE.
GLenum BlendFactor(DWORD blend) {
  switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

// The (source, destination) pair; the BOTH* source factors set the destination too.
void BlendPair(DWORD src, DWORD dst, GLenum& glSrc, GLenum& glDst) {
  // The BOTH* factors ignore dst: BOTHSRCALPHA with a destination of ZERO still blends by source
  // alpha and one minus source alpha.
  if (src == D3DBLEND_BOTHSRCALPHA) {
    glSrc = GL_SRC_ALPHA;
    glDst = GL_ONE_MINUS_SRC_ALPHA;
  } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
    glSrc = GL_ONE_MINUS_SRC_ALPHA;
    glDst = GL_SRC_ALPHA;
  } else {
    glSrc = BlendFactor(src);
    glDst = BlendFactor(dst);
  }
}

GLenum BlendEquation(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// The names do not line up: Direct3D's INCR and DECR wrap around, while GL_INCR and GL_DECR clamp.
// INCRSAT therefore maps to GL_INCR, and INCR to GL_INCR_WRAP.
GLenum StencilOp(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// A capability's position here is its index in enabled_, so each capability passed to Enable must
// be listed.
constexpr std::array<GLenum, 8> kCapabilities = {
    GL_DEPTH_TEST,           GL_CULL_FACE,           GL_BLEND,
    GL_STENCIL_TEST,         GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE,
    GL_POLYGON_OFFSET_POINT, GL_SCISSOR_TEST};

GLboolean Bool(bool on) { return on ? GL_TRUE : GL_FALSE; }

}  // namespace

// Serves both the depth and the stencil tests; a value without a case passes always.
GLenum CompareFunction(DWORD d3dcmp) {
  switch (d3dcmp) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// Gives each unit its own sampler object and leaves it bound, so ApplySamplers only has to change
// parameters. A bound sampler object overrides the filtering and wrapping parameters stored in the
// texture itself.
PipelineState::PipelineState() {
  // BindTexture unbinds through a unit's recorded target, so each one needs a valid target before
  // its first bind.
  targets_.fill(GL_TEXTURE_2D);
  for (GLuint unit = 0; unit < samplers_.size(); ++unit) {
    samplers_[unit] = SamplerName::Generate();
    glBindSampler(unit, samplers_[unit].get());
  }
  // Whether the driver has these features is asked once, as ApplySamplers needs the answer for
  // each unit. Setting an anisotropy or wrap mode the driver does not know would raise a GL error.
  anisotropy_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
  mirrorOnce_ =
      epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge");
}

void PipelineState::Enable(GLenum capability, bool on) {
  // Finds the capability's slot by a linear search, which is short as the list has eight entries.
  // GL_BLEND, for example, is slot 2.
  const auto* found = std::find(kCapabilities.begin(), kCapabilities.end(), capability);
  enabled_[static_cast<std::size_t>(found - kCapabilities.begin())](
      [capability](bool enable) { enable ? glEnable(capability) : glDisable(capability); }, on);
}

void PipelineState::ColorMask(bool red, bool green, bool blue, bool alpha) {
  colorMask_(glColorMask, Bool(red), Bool(green), Bool(blue), Bool(alpha));
}

void PipelineState::DepthMask(bool on) { depthMask_(glDepthMask, Bool(on)); }

void PipelineState::StencilMask(GLuint mask) { stencilMask_(glStencilMask, mask); }

void PipelineState::Scissor(bool on, GLint x, GLint y, GLsizei width, GLsizei height) {
  Enable(GL_SCISSOR_TEST, on);
  // The box has no effect while the test is off, so the last one is left in place and the
  // arguments are ignored.
  if (on) scissorBox_(glScissor, x, y, width, height);
}

void PipelineState::ClearValues(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha,
                                GLdouble depth, GLint stencil) {
  clearColor_(glClearColor, red, green, blue, alpha);
  clearDepth_(glClearDepth, depth);
  clearStencil_(glClearStencil, stencil);
}

// Gives the group bit of the translation that reads a render state, or 0 if there is none here.
// When an Apply method starts to read another render state, add that state under the same group.
// Sampler and viewport bits do not come from here, since their values are not render states.
std::uint32_t GroupOfRenderState(D3DRENDERSTATETYPE state) {
  switch (state) {
    case D3DRS_ZENABLE:
    case D3DRS_ZFUNC:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TWOSIDEDSTENCILMODE:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS:
    case D3DRS_CCW_STENCILFUNC: return kDepthStencilGroup;
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_SEPARATEALPHABLENDENABLE:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA:
    case D3DRS_BLENDOPALPHA:
    case D3DRS_BLENDFACTOR:
    case D3DRS_COLORWRITEENABLE: return kBlendGroup;
    case D3DRS_CULLMODE:
    case D3DRS_FILLMODE:
    case D3DRS_DEPTHBIAS:
    case D3DRS_SLOPESCALEDEPTHBIAS:
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSIZE_MAX: return kRasterGroup;
    case D3DRS_LIGHTING: return kLightingGroup;
    default: return 0;
  }
}

// The groups are independent bits and can be combined. kLightingGroup is not acted on here,
// because lighting has no GL state in this class.
void PipelineState::Apply(std::uint32_t groups, const DeviceState& state,
                          const TargetTraits& target) {
  if (groups & kDepthStencilGroup) ApplyDepthStencil(state);
  if (groups & kBlendGroup) ApplyBlend(state);
  if (groups & kRasterGroup) ApplyRaster(state, target);
  if (groups & kSamplerGroup) ApplySamplers(state);
  if (groups & kViewportGroup) ApplyViewport(state, target);
}

void PipelineState::ApplyDepthStencil(const DeviceState& state) {
  const auto& rs = state.render;
  // Any value but D3DZB_FALSE turns the test on, so D3DZB_USEW acts like D3DZB_TRUE.
  Enable(GL_DEPTH_TEST, rs[D3DRS_ZENABLE] != D3DZB_FALSE);
  depthFunc_(glDepthFunc, CompareFunction(rs[D3DRS_ZFUNC]));
  DepthMask(rs[D3DRS_ZENABLE] != D3DZB_FALSE && rs[D3DRS_ZWRITEENABLE]);

  Enable(GL_STENCIL_TEST, rs[D3DRS_STENCILENABLE] != FALSE);
  const GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF]);
  const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != FALSE;
  // The face is captured rather than passed, so the remembered arguments do not include it. That
  // is why front and back each need a member of their own.
  const auto stencilFunc = [](GLenum face) {
    return [face](GLenum func, GLint reference, GLuint readMask) {
      glStencilFuncSeparate(face, func, reference, readMask);
    };
  };
  const auto stencilOp = [](GLenum face) {
    return [face](GLenum fail, GLenum zFail, GLenum pass) {
      glStencilOpSeparate(face, fail, zFail, pass);
    };
  };
  stencilFuncFront_(stencilFunc(GL_FRONT), CompareFunction(rs[D3DRS_STENCILFUNC]), ref,
                    rs[D3DRS_STENCILMASK]);
  stencilOpFront_(stencilOp(GL_FRONT), StencilOp(rs[D3DRS_STENCILFAIL]),
                  StencilOp(rs[D3DRS_STENCILZFAIL]), StencilOp(rs[D3DRS_STENCILPASS]));
  // GL keeps separate stencil state for back faces. With two-sided mode off, the back takes the
  // front's settings, so that both windings behave alike.
  const D3DRENDERSTATETYPE backFunc = twoSided ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC;
  const D3DRENDERSTATETYPE backFail = twoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL;
  const D3DRENDERSTATETYPE backZFail = twoSided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL;
  const D3DRENDERSTATETYPE backPass = twoSided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS;
  // The CCW states cover only the function and operations; reference and masks are shared by both
  // faces.
  stencilFuncBack_(stencilFunc(GL_BACK), CompareFunction(rs[backFunc]), ref, rs[D3DRS_STENCILMASK]);
  stencilOpBack_(stencilOp(GL_BACK), StencilOp(rs[backFail]), StencilOp(rs[backZFail]),
                 StencilOp(rs[backPass]));
  StencilMask(rs[D3DRS_STENCILWRITEMASK]);
}

void PipelineState::ApplyBlend(const DeviceState& state) {
  const auto& rs = state.render;
  Enable(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != FALSE);
  GLenum src, dst, srcAlpha, dstAlpha;
  BlendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], src, dst);
  GLenum equation = BlendEquation(rs[D3DRS_BLENDOP]), equationAlpha = equation;
  // GL's separate calls need an alpha pair in either case, so without separate alpha blending the
  // colour factors and equation are repeated for alpha.
  if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
    BlendPair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], srcAlpha, dstAlpha);
    equationAlpha = BlendEquation(rs[D3DRS_BLENDOPALPHA]);
  } else {
    srcAlpha = src;
    dstAlpha = dst;
  }
  blendFunc_(glBlendFuncSeparate, src, dst, srcAlpha, dstAlpha);
  blendEquation_(glBlendEquationSeparate, equation, equationAlpha);
  // A D3DCOLOR is packed as ARGB from the top byte down, while GL takes red first: 0x80FF0000
  // becomes (1, 0, 0, 0.502).
  const D3DCOLOR factor = rs[D3DRS_BLENDFACTOR];
  blendColor_(glBlendColor, ((factor >> 16) & 0xFF) / 255.0f, ((factor >> 8) & 0xFF) / 255.0f,
              (factor & 0xFF) / 255.0f, (factor >> 24) / 255.0f);

  const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
  // An opaque target stores no alpha (swap_chain.cpp), so its alpha bit changes nothing.
  ColorMask(mask & D3DCOLORWRITEENABLE_RED, mask & D3DCOLORWRITEENABLE_GREEN,
            mask & D3DCOLORWRITEENABLE_BLUE, mask & D3DCOLORWRITEENABLE_ALPHA);
}

void PipelineState::ApplyRaster(const DeviceState& state, const TargetTraits& target) {
  const auto& rs = state.render;
  // Front faces are the clockwise ones (glFrontFace(GL_CW)); D3DCULL_CCW culls the others.
  Enable(GL_CULL_FACE, rs[D3DRS_CULLMODE] != D3DCULL_NONE);
  cullFace_(glCullFace, rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK);

  const DWORD fill = rs[D3DRS_FILLMODE];
  polygonMode_([](GLenum mode) { glPolygonMode(GL_FRONT_AND_BACK, mode); },
               fill == D3DFILL_POINT       ? GL_POINT
               : fill == D3DFILL_WIREFRAME ? GL_LINE
                                           : GL_FILL);

  // Direct3D's bias is in depth-range units; GL's in steps of the depth buffer.
  const float bias = AsFloat(rs[D3DRS_DEPTHBIAS]);
  const float slope = AsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
  const bool offset = bias != 0.0f || slope != 0.0f;
  // GL has one offset switch per polygon mode, so all three are set together and the bias holds
  // whichever fill mode is chosen.
  Enable(GL_POLYGON_OFFSET_FILL, offset);
  Enable(GL_POLYGON_OFFSET_LINE, offset);
  Enable(GL_POLYGON_OFFSET_POINT, offset);
  // Multiplying by 2 to the power of depthBits turns the bias into GL units: 0.001 on a 16-bit
  // buffer gives about 65.5. The slope factor needs no scaling.
  polygonOffset_(glPolygonOffset, slope, bias * std::ldexp(1.0f, target.depthBits));

  // std::clamp needs its lower bound not to exceed its upper one, so the upper is raised to the
  // minimum if need be: a minimum of 4 with a maximum of 1 gives size 4.
  const float size =
      std::clamp(AsFloat(rs[D3DRS_POINTSIZE]), AsFloat(rs[D3DRS_POINTSIZE_MIN]),
                 std::max(AsFloat(rs[D3DRS_POINTSIZE_MIN]), AsFloat(rs[D3DRS_POINTSIZE_MAX])));
  // glPointSize rejects sizes of zero or less.
  pointSize_(glPointSize, std::max(size, 1.0f));
}

// A D3D9 viewport (top-down) as GL's bottom-up one.
void PipelineState::ApplyViewport(const DeviceState& state, const TargetTraits& target) {
  const D3DVIEWPORT9& vp = state.viewport;
  // The lower edge is measured from the bottom of the target: with height 600, a viewport at Y 0
  // and 100 high starts at GL y 500.
  viewport_(glViewport, static_cast<GLint>(vp.X),
            target.height - static_cast<GLint>(vp.Y) - static_cast<GLint>(vp.Height),
            static_cast<GLsizei>(vp.Width), static_cast<GLsizei>(vp.Height));
  depthRange_(glDepthRange, vp.MinZ, vp.MaxZ);
}

void PipelineState::BindTexture(GLuint unit, GLenum target, GLuint texture) {
  if (textures_[unit].Holds(texture)) return;
  // glBindTexture acts on the active unit, so the unit must be selected before either bind below.
  activeTexture_(glActiveTexture, GL_TEXTURE0 + unit);
  // A unit holds one texture at a time, so a sampler of another type than the bound texture's
  // reads none (the name 0 unbinds whatever the unit holds).
  if (texture == 0) target = targets_[unit];
  // GL keeps a binding per target within a unit. If a unit goes from 2D texture 5 to cube texture
  // 7, the 2D target is first set to 0, then 7 is bound to the cube target.
  if (targets_[unit] != target) {
    glBindTexture(targets_[unit], 0);
    targets_[unit] = target;
  }
  textures_[unit]([target](GLuint name) { glBindTexture(target, name); }, texture);
}

// GL may hand out a deleted texture's name again. If the old binding stayed on record, BindTexture
// would take the new texture for the bound one and return early. A texture can sit on several
// units, so all are checked.
void PipelineState::ForgetTexture(GLuint texture) {
  for (GLuint unit = 0; unit < textures_.size(); ++unit) {
    if (textures_[unit].Holds(texture)) textures_[unit] = {};
  }
}

void PipelineState::ForgetBuffer(GLuint buffer) {
  if (arrayBuffer_.Holds(GL_ARRAY_BUFFER, buffer)) arrayBuffer_ = {};
}

// As with textures, a reused name must not match the record of a deleted array.
void PipelineState::ForgetVertexArray(GLuint array) {
  if (vertexArray_.Holds(array)) vertexArray_ = {};
}

// Writes every parameter of every sampler object on each call, with no comparison to earlier
// values, so one changed sampler state costs a full pass over the units.
void PipelineState::ApplySamplers(const DeviceState& state) {
  auto address = [&](DWORD mode) -> GLint {
    switch (mode) {
      case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
      case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
      case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
      // Without the extension, clamping stands in for mirroring once. The two agree for
      // coordinates from 0 to 1, but at -0.25 mirroring reads 0.25 and clamping reads the edge.
      case D3DTADDRESS_MIRRORONCE: return mirrorOnce_ ? GL_MIRROR_CLAMP_TO_EDGE : GL_CLAMP_TO_EDGE;
      default: return GL_REPEAT;
    }
  };
  for (std::size_t unit = 0; unit < samplers_.size(); ++unit) {
    const auto& ss = state.sampler[unit];
    const GLuint s = samplers_[unit].get();
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, address(ss[D3DSAMP_ADDRESSU]));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, address(ss[D3DSAMP_ADDRESSV]));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, address(ss[D3DSAMP_ADDRESSW]));
    // The comparison counts anisotropic, which is numbered above linear, as linear; its degree is
    // set separately below.
    const bool linearMin = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    const bool linearMag = ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
    // GL folds the mip filter into the minification filter. With D3DTEXF_NONE the plain filter
    // stays, and only the base level is sampled.
    GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    if (ss[D3DSAMP_MIPFILTER] == D3DTEXF_POINT) {
      minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else if (ss[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR) {
      minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
    const D3DCOLOR border = ss[D3DSAMP_BORDERCOLOR];
    const GLfloat colour[4] = {((border >> 16) & 0xFF) / 255.0f, ((border >> 8) & 0xFF) / 255.0f,
                               (border & 0xFF) / 255.0f, (border >> 24) / 255.0f};
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, colour);
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, AsFloat(ss[D3DSAMP_MIPMAPLODBIAS]));
    // D3DSAMP_MAXMIPLEVEL is the index of the most detailed level allowed, hence GL's minimum: 2
    // keeps a mipmapped lookup off levels 0 and 1.
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, static_cast<float>(ss[D3DSAMP_MAXMIPLEVEL]));
    if (anisotropy_) {
      const bool anisotropic = ss[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC ||
                               ss[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
      // GL rejects values below 1, so a maximum of 0 is raised to 1. If neither filter is
      // anisotropic, 1 is written to undo an earlier setting.
      glSamplerParameterf(
          s, GL_TEXTURE_MAX_ANISOTROPY_EXT,
          anisotropic ? static_cast<float>(std::max<DWORD>(1, ss[D3DSAMP_MAXANISOTROPY])) : 1.0f);
    }
  }
}

}  // namespace quenvail::d3d9::gl
