#include "int_division.h"

#include <limits>

namespace quenvail::cgc {

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// The divisor used in place of b: 1 where b would trap, b elsewhere.
std::int32_t SafeDivisor(std::int32_t a, std::int32_t b) {
  return b == 0 || (b == -1 && a == kMin) ? 1 : b;
}

}  // namespace

std::int32_t DivideInt(std::int32_t a, std::int32_t b) {
  return b == 0 ? 0 : a / SafeDivisor(a, b);
}

std::int32_t RemainderInt(std::int32_t a, std::int32_t b) {
  return b == 0 ? a : a % SafeDivisor(a, b);
}

std::string IntDivisionHelpers() {
  // In GLSL without branches: zero and wraps are 1 where b is 0 or where INT_MIN meets -1, and
  // d = b + zero + 2 * wraps is then 1.
  std::string text;
  for (int n = 1; n <= 4; ++n) {
    std::string t = n == 1 ? "int" : "ivec" + std::to_string(n);
    auto is = [&](const std::string& x, const std::string& value) {
      return n == 1 ? "int(" + x + " == " + value + ")"
                    : t + "(equal(" + x + ", " + t + "(" + value + ")))";
    };
    std::string divisor = "  " + t + " zero = " + is("b", "0") + ", d = b + zero + 2 * " +
                          is("b", "-1") + " * " + is("a", "-2147483647 - 1") + ";\n";
    text += t + " qv_idiv(" + t + " a, " + t + " b) {\n" + divisor +
            "  return a / d * (1 - zero);\n}\n";
    text += t + " qv_imod(" + t + " a, " + t + " b) {\n" + divisor +
            "  return a - d * (a / d) + zero * a;\n}\n";
    text += t + " qv_idivAssign(inout " + t + " a, " + t + " b) { a = qv_idiv(a, b); return a; }\n";
    text += t + " qv_imodAssign(inout " + t + " a, " + t + " b) { a = qv_imod(a, b); return a; }\n";
  }
  return text;
}

}  // namespace quenvail::cgc
