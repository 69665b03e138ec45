// The Cg standard library: signatures for overload resolution and the GLSL each function
// becomes, with helper functions where Cg's meaning differs from GLSL's.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "types.h"

namespace quenvail::cgc {

// A resolved call of a library function.
struct BuiltinMatch {
  int id = -1;  // index for BuiltinInfo
  Type result;
  int paramCount = 0;
  std::array<Type, 5> params{};
  std::array<bool, 5> isOut{};  // the argument must be an lvalue of exactly that type
  int cost = 0;                 // sum of the argument conversions' costs
};

enum class BuiltinLookup { NotFound, NoMatch, Match };

// Picks the cheapest overload of the library function `name` for the argument types.
BuiltinLookup ResolveBuiltin(std::string_view name, const Type* args, int argCount,
                             BuiltinMatch& match);

enum class BuiltinSpecial : std::uint8_t {
  None,
  Mul,     // operands swap, since GLSL holds each matrix transposed
  AnyAll,  // a scalar argument is its own answer
};

struct BuiltinInfo {
  std::string_view name;
  // GLSL text with $N for argument N as a full expression, @N for it as an operand and #N for
  // it as the base of a member (a swizzle). Only mul's text is an operator expression (of
  // '*''s precedence); the others are calls.
  std::string_view glsl;
  int helper = -1;  // index for HelperText, or -1
  bool pixelOnly = false;
  BuiltinSpecial special = BuiltinSpecial::None;
  // The argument that is a texel offset, or -1: GLSL takes only a constant expression there.
  int offsetArg = -1;
  bool needsNoNan = false;  // the GLSL calls the kHelperNoNan helper
};

const BuiltinInfo& GetBuiltin(int id);
// How many entries the library has: ids run from 0 to one less.
int BuiltinCount();

// Texel offsets every GL driver takes (the least MIN/MAX_PROGRAM_TEXEL_OFFSET allowed).
constexpr int kMinTexelOffset = -8;
constexpr int kMaxTexelOffset = 7;

// Helper functions the GLSL of some library functions (and of some operators) calls; each is
// emitted once when used, in this order (a helper may call those before it).
enum BuiltinHelper : int {
  kHelperFmod,
  kHelperLit,
  kHelperIsFinite,
  kHelperSinCos,
  kHelperFrexp,
  kHelperClip,
  kHelperAnd,
  kHelperOr,
  kHelperNoNan,
  kHelperTexLod,
  kHelperTexBias,
  kHelperTexProj,
  kHelperTexCubeProj,
  kHelperTexRect,
  kHelperTexFetch,
  kHelperSmoothstep,
  kHelperRound,
  kHelperLog10,
  kHelperLdexp,
  kHelperCount
};
std::string_view HelperText(int helper);

}  // namespace quenvail::cgc
