// How names appear in the GLSL. User names keep their spelling unless GLSL or we could mistake
// them: those become "cg_" + the name with each '_' written "0_0" (injective, and never holding
// "__", which GLSL reserves). Every name the generator makes itself starts with "qv_" (macros
// "QV_"), a space no user name reaches as written, since user names starting with "qv_", "QV_",
// "cg_", "gl_" or "GL_" are among those rewritten. Generated names that embed a user name put it
// last, after a fixed tag: "qv_t_S" (struct S), "qv_t2_S" (the second struct S), "qv_f2_g"
// (the second overload of g that GLSL would not tell apart), "qv_p1_s" (sampler leaf 1 of s).
#pragma once

#include <string>
#include <string_view>

namespace quenvail::cgc {

// True when GLSL would reserve or misread `name` as written: a GLSL 3.30 keyword or reserved
// word (or one of a later version that drivers reserve already), a built-in function, a name
// in one of the reserved or generated spaces, or one that starts or ends with '_'.
bool NeedsGlslEscape(std::string_view name);

// Appends the GLSL spelling of a user name.
void AppendGlslName(std::string& out, std::string_view name);
std::string GlslName(std::string_view name);

// A generated name for the user name `name`: "qv_" + tag + number (none when negative) + "_" +
// its GLSL spelling. No fixed generated name has the form "qv_<tag><digits>_". Tags: "t" struct
// types, "f" overloads, "p" sampler leaves, "a" main()'s copy of an entry parameter.
std::string GeneratedName(std::string_view tag, int number, std::string_view name);

}  // namespace quenvail::cgc
