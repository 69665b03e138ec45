// What each profile has, in one table that every stage asks: the checker (its library
// functions and statements), reflection (its register files), the signature (its inputs and
// outputs) and the generator (its stage and GLSL names). A rule of a profile is written here
// once; the stages hold none of their own.
#pragma once

#include <string_view>

#include "quenvail/cgc/compiler.h"
#include "quenvail/compiled_shader.h"

namespace quenvail::cgc {

struct ProfileCapabilities {
  std::string_view name;  // as messages name it: "vs_3_0"
  ShaderStage stage;

  // Register files: one float4 per constant register (c0..), one texture per sampler (s0..).
  int constantRegisters;
  int samplerRegisters;

  // Between the stages: each distinct varying semantic takes one register of this many, which
  // the vertex stage writes (output registers) and the pixel stage reads (input registers).
  int varyingRegisters;
  std::string_view varyingRegisterFile;  // "output" or "input"
  int inputUsageIndices;  // a vertex input's usage index is below this (POSITION0..15 ...)
  int colorOutputs;       // a pixel output COLOR<n> has n below this

  // The library's functions of the pixel stage (derivatives, lookups that take their level of
  // detail from them, clip), and the discard statement.
  bool pixelFunctions;
  bool discard;

  // GLSL names of the register files, as quenvail/compiled_shader.h gives them: the constant
  // array, and the prefix of the sampler names.
  std::string_view constantArray;
  std::string_view samplerPrefix;
};

const ProfileCapabilities& CapabilitiesOf(Profile profile);

}  // namespace quenvail::cgc
