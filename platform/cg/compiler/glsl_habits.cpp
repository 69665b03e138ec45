#include "glsl_habits.h"

namespace quenvail::cgc {

namespace {

bool IsDimension(char c) { return c >= '2' && c <= '4'; }

// vecN, ivecN, bvecN, matN, matCxR (GLSL counts columns first): Cg's spelling, or empty.
std::string CgTypeFor(std::string_view name) {
  for (auto [prefix, base] : {std::pair{"vec", "float"}, {"ivec", "int"}, {"bvec", "bool"}}) {
    std::string_view p(prefix);
    if (name.size() == p.size() + 1 && name.starts_with(p) && IsDimension(name.back()))
      return std::string(base) + name.back();
  }
  if (!name.starts_with("mat")) return {};
  std::string_view size = name.substr(3);
  if (size.size() == 1 && IsDimension(size[0]))
    return std::string("float") + size[0] + 'x' + size[0];
  if (size.size() == 3 && IsDimension(size[0]) && size[1] == 'x' && IsDimension(size[2]))
    return std::string("float") + size[2] + 'x' + size[0];
  return {};
}

}  // namespace

std::string GlslNameHint(std::string_view name) {
  struct Habit {
    std::string_view glsl;
    std::string_view cg;
  };
  static constexpr Habit kFunctions[] = {
      {"mod", "fmod, whose sign follows x"},
      {"fract", "frac"},
      {"mix", "lerp"},
      {"texture1D", "tex1D"},
      {"texture2D", "tex2D"},
      {"texture3D", "tex3D"},
      {"textureCube", "texCUBE"},
      {"inversesqrt", "rsqrt"},
      {"dFdx", "ddx"},
      {"dFdy", "ddy"},
  };
  for (const Habit& h : kFunctions)
    if (h.glsl == name) return " (GLSL's; Cg has " + std::string(h.cg) + ")";
  std::string type = CgTypeFor(name);
  if (!type.empty()) return " (GLSL's; Cg's is " + type + ")";
  return {};
}

bool IsGlslTypeName(std::string_view name) { return !CgTypeFor(name).empty(); }

std::string GlslSwizzleHint(std::string_view swizzle) {
  if (swizzle.empty() || swizzle.find_first_not_of("stpq") != std::string_view::npos) return {};
  return " (GLSL's stpq; Cg's swizzle sets are xyzw and rgba)";
}

}  // namespace quenvail::cgc
