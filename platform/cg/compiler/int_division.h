// Integer division and remainder with a result for every pair of operands. C (and a driver's
// constant folder, which runs on the CPU) traps on x / 0 and INT_MIN / -1; the vs_3_0 / ps_3_0
// targets define neither, so we do, keeping a == (a / b) * b + a % b:
//   a / 0 = 0, a % 0 = a;
//   INT_MIN / -1 = INT_MIN (wrapping, as 32-bit negation does), INT_MIN % -1 = 0.
// Otherwise the quotient is truncated toward zero and the remainder has the sign of a, as in C.
#pragma once

#include <cstdint>
#include <string>

namespace quenvail::cgc {

std::int32_t DivideInt(std::int32_t a, std::int32_t b);
std::int32_t RemainderInt(std::int32_t a, std::int32_t b);

// GLSL functions computing the same for int and ivec2..4 operands of one type: qv_idiv(a, b),
// qv_imod(a, b), and for compound assignments qv_idivAssign(a, b), qv_imodAssign(a, b), which
// store into `a` and return it. The operator itself only ever sees a divisor that cannot trap,
// so no constant the driver folds, however it propagates the operands, can trap either.
std::string IntDivisionHelpers();

}  // namespace quenvail::cgc
