// Words a programmer coming from GLSL writes where Cg has others. They stay errors (they are
// not Cg); the message gets a hint naming Cg's word.
#pragma once

#include <string>
#include <string_view>

namespace quenvail::cgc {

// " (GLSL's; Cg has fmod, whose sign follows x)" for a GLSL function or type name that Cg
// lacks, to follow "undefined function 'mod'" or "unknown type 'vec3'"; empty for other names.
std::string GlslNameHint(std::string_view name);

// vec3, ivec2, mat4, mat2x3 ...: a GLSL type Cg spells otherwise.
bool IsGlslTypeName(std::string_view name);

// " (GLSL's stpq; Cg's swizzle sets are xyzw and rgba)" for a swizzle of GLSL's texture
// coordinate letters, to follow "invalid swizzle"; empty otherwise.
std::string GlslSwizzleHint(std::string_view swizzle);

}  // namespace quenvail::cgc
