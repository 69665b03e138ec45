#include "state.h"

namespace quenvail::d3d9 {
namespace {

constexpr D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

void SetRenderDefaults(std::array<DWORD, kRenderStateCount>& rs, bool hasDepth) {
  rs.fill(0);
  rs[D3DRS_ZENABLE] = hasDepth ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_ALPHATESTENABLE] = FALSE;
  rs[D3DRS_LASTPIXEL] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAREF] = 0;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_FOGSTART] = AsDword(0.0f);
  rs[D3DRS_FOGEND] = AsDword(1.0f);
  rs[D3DRS_FOGDENSITY] = AsDword(1.0f);
  rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
  rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  rs[D3DRS_CLIPPING] = TRUE;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_COLORVERTEX] = TRUE;
  rs[D3DRS_LOCALVIEWER] = TRUE;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_POINTSIZE] = AsDword(1.0f);
  rs[D3DRS_POINTSIZE_MIN] = AsDword(1.0f);
  rs[D3DRS_POINTSCALE_A] = AsDword(1.0f);
  rs[D3DRS_POINTSCALE_B] = AsDword(0.0f);
  rs[D3DRS_POINTSCALE_C] = AsDword(0.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  rs[D3DRS_POINTSIZE_MAX] = AsDword(64.0f);
  rs[D3DRS_COLORWRITEENABLE] = 0x0000000F;
  rs[D3DRS_TWEENFACTOR] = AsDword(0.0f);
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  rs[D3DRS_POSITIONDEGREE] = 3;  // D3DDEGREE_CUBIC
  rs[D3DRS_NORMALDEGREE] = 1;    // D3DDEGREE_LINEAR
  rs[D3DRS_MINTESSELLATIONLEVEL] = AsDword(1.0f);
  rs[D3DRS_MAXTESSELLATIONLEVEL] = AsDword(1.0f);
  rs[D3DRS_ADAPTIVETESS_Z] = AsDword(1.0f);
  rs[D3DRS_CCW_STENCILFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_CCW_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_COLORWRITEENABLE1] = 0x0000000F;
  rs[D3DRS_COLORWRITEENABLE2] = 0x0000000F;
  rs[D3DRS_COLORWRITEENABLE3] = 0x0000000F;
  rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
  rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
}

void SetStageDefaults(DWORD index, std::array<DWORD, kTextureStageStateCount>& ts) {
  ts.fill(0);
  ts[D3DTSS_COLOROP] = index == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
  ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
  ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
  ts[D3DTSS_ALPHAOP] = index == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
  ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
  ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
  ts[D3DTSS_TEXCOORDINDEX] = index;
  ts[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
  ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
  ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
  ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
}

void SetSamplerDefaults(std::array<DWORD, kSamplerStateCount>& ss) {
  ss.fill(0);
  ss[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
  ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
  ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
  ss[D3DSAMP_BORDERCOLOR] = 0;
  ss[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
  ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
  ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
  ss[D3DSAMP_MIPMAPLODBIAS] = 0;
  ss[D3DSAMP_MAXMIPLEVEL] = 0;
  ss[D3DSAMP_MAXANISOTROPY] = 1;
  ss[D3DSAMP_SRGBTEXTURE] = 0;
}

}  // namespace

void ResetToDefaults(DeviceState& state, UINT width, UINT height, bool hasDepth) {
  SetRenderDefaults(state.render, hasDepth);
  for (DWORD i = 0; i < kTextureStageCount; ++i) SetStageDefaults(i, state.stage[i]);
  for (auto& sampler : state.sampler) SetSamplerDefaults(sampler);
  state.transform.fill(kIdentity);
  state.viewport = {0, 0, width, height, 0.0f, 1.0f};
  state.vertexConstants.fill(0.0f);
  state.pixelConstants.fill(0.0f);
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX out{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      out.m[i][j] = sum;
    }
  }
  return out;
}

int TransformIndex(D3DTRANSFORMSTATETYPE state) {
  const DWORD index = static_cast<DWORD>(state);
  return index < kTransformCount ? static_cast<int>(index) : -1;
}

int SamplerSlot(DWORD stage) {
  if (stage < kPixelSamplerRegisters) return static_cast<int>(stage);
  if (stage >= D3DVERTEXTEXTURESAMPLER0 &&
      stage < D3DVERTEXTEXTURESAMPLER0 + kVertexSamplerRegisters)
    return static_cast<int>(kPixelSamplerRegisters + (stage - D3DVERTEXTEXTURESAMPLER0));
  return -1;
}

}  // namespace quenvail::d3d9
