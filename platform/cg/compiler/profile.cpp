#include "profile.h"

namespace quenvail::cgc {

namespace {

// Shader model 3 as the Direct3D 9 documentation gives it: the register files are the contract's
// (quenvail/compiled_shader.h); vs_3_0 writes 12 output registers (o0..o11, the position among
// them), ps_3_0 reads 10 input registers (v0..v9; VPOS and VFACE have registers of their own)
// and writes four colour outputs.
constexpr ProfileCapabilities kVertex{
    .name = "vs_3_0",
    .stage = ShaderStage::Vertex,
    .constantRegisters = static_cast<int>(kVertexConstantRegisters),
    .samplerRegisters = static_cast<int>(kVertexSamplerRegisters),
    .varyingRegisters = 12,
    .varyingRegisterFile = "output",
    .inputUsageIndices = 16,
    .colorOutputs = 0,
    .pixelFunctions = false,
    .discard = false,
    .constantArray = kVertexConstantsName,
    .samplerPrefix = kVertexSamplerPrefix,
};

constexpr ProfileCapabilities kPixel{
    .name = "ps_3_0",
    .stage = ShaderStage::Pixel,
    .constantRegisters = static_cast<int>(kPixelConstantRegisters),
    .samplerRegisters = static_cast<int>(kPixelSamplerRegisters),
    .varyingRegisters = 10,
    .varyingRegisterFile = "input",
    .inputUsageIndices = 0,
    .colorOutputs = 4,
    .pixelFunctions = true,
    .discard = true,
    .constantArray = kPixelConstantsName,
    .samplerPrefix = kPixelSamplerPrefix,
};

}  // namespace

const ProfileCapabilities& CapabilitiesOf(Profile profile) {
  return profile == Profile::VS_3_0 ? kVertex : kPixel;
}

}  // namespace quenvail::cgc
