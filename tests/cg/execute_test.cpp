// Pixel programs run through the real driver: each compares values against their expected
// results inside the shader and paints the target green when all hold, red otherwise.
#include <gtest/gtest.h>

#include <string>

#include "cg_support.h"

namespace {

using cgtest::Profile;

// Colours here are 0xRRGGBB without alpha. The values read back from the target are masked with
// 0xFFFFFF before they are compared with these, so the top byte of the read value never affects a
// verdict.
constexpr std::uint32_t kGreen = 0x00FF00;
// The colour of a check that came out false. It differs from the clear colour, so a failing case
// shows whether the shader ran and disagreed (red) or the pixel was never written (blue).
constexpr std::uint32_t kRed = 0xFF0000;
// What the target holds where no pixel was written. Tests that expect nothing to be drawn, such as
// a clipped pixel or a vertex program without POSITION, compare against it. It must stay different
// from both verdict colours, otherwise an undrawn pixel could pass for a drawn one.
constexpr std::uint32_t kClearColor = 0x0000FF;

// The matrix 1..16 row by row, for registers c0..c3.
constexpr float kCountingMatrix[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Passes the position through untouched, so the vertices that DrawPixel supplies must already be
// in clip space. It is paired with pixel programs that do all their checking themselves and take
// nothing from the vertex stage but the position.
constexpr const char* kScreenVertexProgram =
    "float4 main(float4 p : POSITION) : POSITION { return p; }";

// Helpers every case may use, then the case's `bool test(float2 vpos)`.
constexpr const char* kCheckHelpers = R"(
bool near(float a, float b) { return abs(a - b) < 0.001; }
bool near(float2 a, float2 b) { return all(abs(a - b) < 0.001); }
bool near(float3 a, float3 b) { return all(abs(a - b) < 0.001); }
bool near(float4 a, float4 b) { return all(abs(a - b) < 0.001); }
)";

// Goes last when a program is put together, because it calls `test`, which has to be declared by
// then. It folds the whole verdict into one colour, so a case that fails does not tell which of
// its conditions was false; the generated GLSL printed with the failure is the starting point for
// finding out.
constexpr const char* kMain = R"(
float4 main(float2 vpos : VPOS) : COLOR {
  return test(vpos) ? float4(0, 1, 0, 1) : float4(1, 0, 0, 1);
}
)";

// Integer / and % where C traps (INT_MIN / -1, a zero divisor) have the results int_division.h
// defines, in every form that reaches the driver as a constant (a driver that folds them the
// C way dies of SIGFPE) and computed at run time; `vpos` is never beyond 1e6.
constexpr const char* kIntegerDivision = R"(
const int kMin = -2147483647 - 1;
static const int kZero = 0;
bool test(float2 vpos) {
  int zero = vpos.x > 1e6 ? 1 : 0;
  int compound = kMin, byZero = 9;
  compound /= -1;
  bool ok = compound == kMin;
  compound %= -1;
  byZero /= kZero;
  int3 v = int3(kMin, 9, -7);
  v %= int3(-1, 0, 2);
  int2 w = int2(kMin, 9);
  w /= int2(-1, 0);
  return ok && compound == 0 && byZero == 0 && all(v == int3(0, 9, -1)) && all(w == int2(kMin, 0)) &&
         -2147483648 / -1 == kMin && -2147483648 % -1 == 0 && 7 / 0 == 0 && 7 % 0 == 7 &&
         -7 / 2 == -3 && -7 % 2 == -1 && kMin / -1 == kMin && kMin % -1 == 0 &&
         5 / kZero == 0 && 5 % kZero == 5 && -kMin / -1 == kMin && -(kMin) % -(1) == 0 &&
         (-2147483647 - 1) / -1 == kMin && - -2147483648 / - 1 == kMin &&
         all(int2(kMin, 9) / int2(-1, 0) == int2(kMin, 0)) &&
         all(int2(kMin, 9) % int2(-1, 0) == int2(0, 9)) &&
         (kMin + zero) / (zero - 1) == kMin && (kMin + zero) % (zero - 1) == 0 &&
         (9 + zero) / zero == 0 && (9 + zero) % zero == 9 && (-7 + zero) / (2 + zero) == -3;
})";

// One row of the table below and one generated test. The members are plain pointers to string
// literals, so a Case is cheap to copy and owns nothing. A row is written in the order name,
// source, expected colour.
struct Case {
  // Becomes the last part of the googletest name, so it has to be unique in the table and made of
  // letters, digits and underscores. A space, a dash or a duplicate makes googletest reject the
  // suite when it registers the tests.
  const char* name;
  // Must not define `main` or repeat the `near` overloads, since the test puts kCheckHelpers
  // before it and kMain after it. It may declare uniforms, structs, statics and further functions
  // of its own; uniforms without a register land in c0 and up, where the counting matrix is.
  const char* source;      // defines bool test(float2 vpos)
  // Green for nearly all cases. FailingCheckPaintsRed expects kRed and so proves that a false
  // check really reaches the target; without it, a setup that painted green whatever the shader
  // said would pass the whole table. ClipDiscardsThePixel expects kClearColor although its `test`
  // returns true, because clip(-1) drops the pixel before the colour counts.
  std::uint32_t expected;  // 0xRRGGBB of the centre pixel
};

// Each source keeps its expected colour on its closing line.
// clang-format off
const Case kCases[] = {
    // A row times a column is a 1x1 matrix, which a scalar takes as it is (the Bicubic filters).
    {"OneByOneMatrixIsAScalar", R"(
bool test(float2 vpos) {
  float1x4 row = float1x4(1, 2, 3, 4);
  float4x1 column = float4x1(5, 6, 7, 8);
  float dotted = mul(row, column);
  float1x1 m = 2;
  float1 v = m;
  return near(dotted, 70) && near(v + m, 4);
})", 0x00FF00},
    {"MatrixLayoutRowsInRegisters", R"(
uniform float4x4 m;  // c0..c3 hold the rows 1..4, 5..8, 9..12, 13..16
bool test(float2 vpos) {
  return near(m[1], float4(5, 6, 7, 8)) && near(m._m12, 7) && near(m._24, 8) &&
         near(m._m30_m03, float2(13, 4)) && near(m[3][0], 13);
})", kGreen},
    {"MulMatrixVectorBothOrders", R"(
uniform float4x4 m;
bool test(float2 vpos) {
  float4 v = float4(1, 0, 0, 0);
  return near(mul(m, v), float4(1, 5, 9, 13)) && near(mul(v, m), float4(1, 2, 3, 4)) &&
         near(mul(m, float4(1, 1, 1, 1)), float4(10, 26, 42, 58)) &&
         near(mul(m, v) * 2 - mul(v, m), float4(1, 8, 15, 22)) &&
         near(-mul(v, m).yx, float2(-2, -1)) && near(mul(m, mul(m, v)).x, 90) &&
         near(2 / mul(v, m).y, 1);
})", kGreen},
    {"IntegerDivisionHasAResultForEveryOperand", kIntegerDivision, kGreen},
    {"MulMatrixMatrix", R"(
bool test(float2 vpos) {
  float2x2 a = { 1, 2, 3, 4 };
  float2x2 b = float2x2(5, 6, 7, 8);
  float2x2 p = mul(a, b);
  float2x2 q = mul(b, a);
  return near(p[0], float2(19, 22)) && near(p[1], float2(43, 50)) && near(q[0], float2(23, 34));
})", kGreen},
    {"NonSquareMatrices", R"(
bool test(float2 vpos) {
  float2x3 a = float2x3(1, 2, 3, 4, 5, 6);
  float3x2 t = transpose(a);
  float2x2 aat = mul(a, t);
  return near(mul(a, float3(1, 1, 1)), float2(6, 15)) &&
         near(mul(float2(1, 1), a), float3(5, 7, 9)) && near(t[2], float2(3, 6)) &&
         near(aat[0], float2(14, 32)) && near(determinant(aat), 54);
})", kGreen},
    {"MatricesOfOneRowOrColumn", R"(
uniform float4x1 column;  // c0..c3: 1, 5, 9, 13 in x
bool test(float2 vpos) {
  float1x4 row = float1x4(1, 2, 3, 4);
  float4x4 m = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
  float4x4 outer = mul(column, row);
  return near(row[0], float4(1, 2, 3, 4)) && near(column[2], 9) && near(row._m02, 3) &&
         near(column._41, 13) && near((float)mul(row, column), 90) &&
         near(outer[2], float4(9, 18, 27, 36)) && near(mul(row, float4(1, 1, 1, 1)), 10) &&
         near(mul(float4(1, 0, 0, 0), column), 1) && near((float4)(float1x4)m, float4(1, 2, 3, 4)) &&
         near((float4)(float4x1)m, float4(1, 5, 9, 13)) && near(((float4)mul(m, column)).x, 90) &&
         near((float4)transpose(row), float4(1, 2, 3, 4)) && near((float4)(row * 2), float4(2, 4, 6, 8));
})", kGreen},
    {"ComponentWiseMatrixProduct", R"(
bool test(float2 vpos) {
  float2x2 a = { 1, 2, 3, 4 };
  float2x2 b = { 5, 6, 7, 8 };
  float2x2 c = a * b;
  a *= 2;
  return near(c[0], float2(5, 12)) && near(c[1], float2(21, 32)) && near(a[1], float2(6, 8));
})", kGreen},
    {"SwizzlesAndWriteMasks", R"(
bool test(float2 vpos) {
  float4 v = float4(1, 2, 3, 4);
  float4 w = v;
  w.wx = v.xy;
  float4 r = v.rrgg;
  float3 s = 5.0.xxx;
  v.yz = v.zy;
  v.a = 9;
  return near(w, float4(2, 2, 3, 1)) && near(r, float4(1, 1, 2, 2)) && near(s, float3(5, 5, 5)) &&
         near(v, float4(1, 3, 2, 9)) && near(v.wzyx.yx, float2(2, 9));
})", kGreen},
    {"ConversionsAndTruncation", R"(
bool test(float2 vpos) {
  float3 t = float4(1, 2, 3, 4);
  int i = 2.7;
  int j = (int)-2.7;
  bool b = 0.5;
  float f = true;
  float4 splat = 3;
  half h = 0.25;
  return near(t, float3(1, 2, 3)) && i == 2 && j == -2 && b && near(f, 1) &&
         near(splat, float4(3, 3, 3, 3)) && near(h + i, 2.25) && near((float2)float3(7, 8, 9), float2(7, 8));
})", kGreen},
    {"CompoundAssignmentsComputeInTheWiderType", R"(
bool test(float2 vpos) {
  int i = 4;
  i *= 0.5;
  int j = -1;
  j += 0.5;
  int k = 7;
  k %= 2.5;
  float f = 1;
  f += float2(2, 3);
  float3 v = 1;
  v *= 2;
  return i == 2 && j == 0 && k == 2 && near(f, 3) && near(v, float3(2, 2, 2));
})", kGreen},
    {"VectorComparisonsAndTernary", R"(
bool test(float2 vpos) {
  float4 v = float4(1, 2, 3, 4);
  bool4 gt = v > 2.5;
  float4 pick = gt ? v : -v;
  bool4 both = gt && (v < 3.5);
  return near(pick, float4(-1, -2, 3, 4)) && any(gt) && !all(gt) && both.z && !both.w &&
         all(v == v) && !any(v != v) && near((v >= 2) ? 1 : 0, float4(0, 1, 1, 1));
})", kGreen},
    {"Loops", R"(
bool test(float2 vpos) {
  int sum = 0;
  for (int i = 0; i < 10; i++) {
    if (i == 3) continue;
    if (i == 8) break;
    sum += i;
  }
  int k = 0;
  while (k < 5) k += 2;
  int d = 10;
  do { d -= 3; } while (d > 0);
  return sum == 25 && k == 6 && d == -2;
})", kGreen},
    {"UserFunctionsOutParametersStructReturns", R"(
struct Pair { float2 a; float b; };
Pair make(float x) { Pair p; p.a = float2(x, -x); p.b = x * 2; return p; }
void split(float4 v, out float2 lo, out float2 hi) { lo = v.xy; hi = v.zw; }
void twice(inout float3 v) { v *= 2; }
float scaled(float x, float by = 3) { return x * by; }
bool test(float2 vpos) {
  float2 lo, hi;
  split(float4(1, 2, 3, 4), lo, hi);
  float3 v = float3(1, 2, 3);
  twice(v);
  Pair p = make(5);
  return near(lo, float2(1, 2)) && near(hi, float2(3, 4)) && near(v, float3(2, 4, 6)) &&
         near(p.a, float2(5, -5)) && near(p.b, 10) && near(scaled(2), 6) && near(scaled(2, 4), 8);
})", kGreen},
    {"FmodKeepsTheSignOfX", R"(
bool test(float2 vpos) {
  return near(fmod(-3.5, 2), -1.5) && near(fmod(3.5, -2), 1.5) && near(fmod(5.5, 2), 1.5) &&
         near(fmod(float2(-7, 7), float2(3, 3)), float2(-1, 1)) && near(-3.5 % 2, -1.5);
})", kGreen},
    {"Lit", R"(
bool test(float2 vpos) {
  return near(lit(0.5, 0.5, 2), float4(1, 0.5, 0.25, 1)) &&
         near(lit(-0.5, 0.5, 2), float4(1, 0, 0, 1)) &&
         near(lit(0.5, -0.5, 2), float4(1, 0.5, 0, 1));
})", kGreen},
    {"RoundHalvesUp", R"(
bool test(float2 vpos) {
  return near(round(2.5), 3) && near(round(-2.5), -2) && near(round(1.4), 1) &&
         near(round(float2(0.5, -0.6)), float2(1, -1));
})", kGreen},
    {"FracSaturateSign", R"(
bool test(float2 vpos) {
  return near(frac(-0.25), 0.75) && near(frac(1.75), 0.75) && near(saturate(-1), 0) &&
         near(saturate(float2(2, 0.5)), float2(1, 0.5)) && near(sign(-3), -1) && sign(0) == 0;
})", kGreen},
    {"SincosFrexpLdexpModf", R"(
bool test(float2 vpos) {
  float s, c;
  sincos(0.5, s, c);
  float e, e2;
  float m = frexp(8, e);
  float m2 = frexp(-3, e2);
  float ip, ip2;
  float f = modf(2.75, ip);
  float f2 = modf(-2.75, ip2);
  return near(s, sin(0.5)) && near(c, cos(0.5)) && near(m, 0.5) && near(e, 4) &&
         near(m2, -0.75) && near(e2, 2) && near(ldexp(0.75, 2), 3) && near(f, 0.75) &&
         near(ip, 2) && near(f2, -0.75) && near(ip2, -2);
})", kGreen},
    {"LogsSmoothstepAndFriends", R"(
bool test(float2 vpos) {
  return near(log10(1000), 3) && near(smoothstep(1, 0, 0.25), 0.84375) &&
         near(smoothstep(0, 2, 1), 0.5) && isfinite(1.0) && near(atan2(1, -1), 2.35619) &&
         near(lerp(2, 4, 0.25), 2.5) && near(step(0.5, 0.5), 1) && near(rsqrt(4), 0.5) &&
         near(length(float3(2, 3, 6)), 7) && near(cross(float3(1, 0, 0), float3(0, 1, 0)), float3(0, 0, 1));
})", kGreen},
    {"VposIsTopDownPixelCorner", R"(
bool test(float2 vpos) {
  return near(vpos, float2(2, 2));
})", kGreen},
    {"DdxDdyFollowTheTopDownScreen", R"(
bool test(float2 vpos) {
  return near(ddx(vpos.x), 1) && near(ddy(vpos.y), 1) && near(ddy(vpos.x), 0);
})", kGreen},
    {"IntegerArithmetic", R"(
bool test(float2 vpos) {
  int a = 7, b = 2;
  return a / b == 3 && a % b == 1 && -a / b == -3 && (a & 3) == 3 && (a | 8) == 15 && (a << 1) == 14;
})", kGreen},
    {"StaticsAndArrays", R"(
static const float weights[3] = { 0.25, 0.5, 0.25 };
static float3 base = float3(1, 2, 3) * 2;
uniform float4 rows[4];  // c0..c3, the same values as the matrix cases
bool test(float2 vpos) {
  float sum = 0;
  for (int i = 0; i < 3; i++) sum += weights[i] * rows[i].x;
  return near(sum, 5) && near(base, float3(2, 4, 6)) && near(rows[3], float4(13, 14, 15, 16));
})", kGreen},
    {"OverloadsSplatScalarsRatherThanTruncate", R"(
bool test(float2 vpos) {
  half3 h = half3(0.25, 3, 0.75);
  return near(clamp(h, 0.5, 1), float3(0.5, 1, 0.75)) && near(lerp(h, 1, 0.5).y, 2) &&
         near((float2(float2(1, 2) + float2(3, 4))).yx, float2(6, 4)) &&
         near(-(float2(1, 2) - 3).x, 2);
})", kGreen},
    // The profiles' pow is |x|^y, also for a negative base.
    {"PowOfANegativeBaseIsThatOfItsMagnitude", R"(
uniform float4 m;  // c0: 1, 2, 3, 4
bool test(float2 vpos) {
  return near(pow(-2, 3), 8) && near(pow(-4, 0.5), 2) && near(pow(-m.y, m.z), 8) &&
         near(pow(float2(-3, 2), float2(2, -1)), float2(9, 0.5)) && near(pow(2, 3), 8);
})", kGreen},
    {"ClipDiscardsThePixel", R"(
bool test(float2 vpos) {
  clip(-1);
  return true;
})", kClearColor},
    {"FunctionsNamedLikeTextureTypes", R"(
float4 texture(float4 x) { return x * 2; }
float texture2D(float x, float y) { return x - y; }
bool test(float2 vpos) {
  return near(texture(float4(1, 2, 3, 4)), float4(2, 4, 6, 8)) && near(texture2D(5, 3), 2);
})", kGreen},
    {"FailingCheckPaintsRed", R"(
bool test(float2 vpos) { return near(1, 2); })", kRed},
    {"FlatInitialisersOfVectorAndMatrixArrays", R"(
static const float2 offsets[3] = { 0, 1, 2, 3, 4, 5 };
bool test(float2 vpos) {
  float2x2 m[2] = { 1, 2, 3, 4, float2(5, 6), 7, 8 };
  float3 mixed[2] = { float2(1, 2), 3, 4, float2(5, 6) };
  float2 unsized[] = { 0, 1, 2, 3 };
  float3 unsizedMixed[] = { float2(1, 2), 3, 4, 5, 6 };
  float2 whole[] = { float2(7, 8), float2(9, 10), float4(11, 12, 13, 14).xy };
  return near(unsized[1], float2(2, 3)) && near(unsizedMixed[1], float3(4, 5, 6)) &&
         near(whole[2], float2(11, 12)) &&
         near(offsets[0], float2(0, 1)) && near(offsets[2], float2(4, 5)) &&
         near(m[0][1], float2(3, 4)) && near(m[1]._m10_m11, float2(7, 8)) &&
         near(mixed[0], float3(1, 2, 3)) && near(mixed[1], float3(4, 5, 6));
})", kGreen},
    {"StructsFromAScalarAndMemberWise", R"(
struct Inner { float4 a; float b; float2 c[2]; };
struct Outer { Inner inner; int n; };
bool test(float2 vpos) {
  Inner zero = (Inner)0;
  Outer half = (Outer)0.5;
  Inner built = Inner(float4(1, 2, 3, 4), 5, zero.c);
  float k = -2;
  Inner fromName = (Inner)k;
  return near(zero.a, float4(0, 0, 0, 0)) && near(zero.c[1], float2(0, 0)) &&
         near(half.inner.b, 0.5) && half.n == 0 && near(built.a.w, 4) && near(built.b, 5) &&
         near(fromName.c[0], float2(-2, -2));
})", kGreen},
    {"MatricesInConstructorsAndOneRowMatricesAsVectors", R"(
bool test(float2 vpos) {
  float2x2 q = float2x2(1, 2, 3, 4);
  float4 flat = float4(q);
  float4x4 blocks = float4x4(q, q, float2x2(5, 6, 7, 8), q);
  float3x3 grown = float3x3(q, 9, 8, 7, 6, 5);
  float1x3 row = float1x3(1, 2, 3);
  float3 v = row;
  float1x3 back = v * 2;
  return near(flat, float4(1, 2, 3, 4)) && near(blocks[0], float4(1, 2, 3, 4)) &&
         near(blocks[2], float4(5, 6, 7, 8)) && near(blocks[3], float4(1, 2, 3, 4)) &&
         near(grown[1], float3(4, 9, 8)) && near(grown[2], float3(7, 6, 5)) &&
         near(v, float3(1, 2, 3)) && near(back._m02, 6);
})", kGreen},
    {"IntAndBoolMatrices", R"(
uniform int2x2 counting;  // c0 and c1: rows 1, 2 and 5, 6
bool test(float2 vpos) {
  bool2x2 b = bool2x2(true, false, false, true);
  int3x3 m = 2;
  int2x2 n = { 1, 2, int2(3, 4) };
  n[1][0] = 7;
  n._m01 = 5;
  float2x2 f = n;
  int2x2 back = (int2x2)float2x2(1.5, 2.5, -3.5, 4.5);
  return near(mul(n, float2(1, 1)), float2(6, 11)) && m[2][1] == 2 && b[1][1] && !b[0][1] &&
         near(f[1], float2(7, 4)) && back[1][0] == -3 && counting[1][1] == 6 &&
         counting._m01 == 2;
})", kGreen},
    {"TwoDimensionalArrays", R"(
uniform float2 c[2][2];  // c0..c3, row after row: (1, 2) (5, 6) / (9, 10) (13, 14)
static const float k[2][3] = { { 1, 2, 3 }, { 4, 5, 6 } };
typedef float row3[3];
float rowSum(float2 m[2][2], int i) { return m[i][0].x + m[i][1].y; }
bool test(float2 vpos) {
  float2 l[2][2] = { 1, 2, 3, 4, 5, 6, 7, 8 };
  float f[2][3] = { { 1, 2, 3 }, { 4, 5, 6 } };
  row3 g[2] = { { 7, 8, 9 }, { k[0][0], k[0][1], k[0][2] } };
  int i = (int)vpos.x - 1;  // 1
  l[i][0] = c[1][1];
  f[1][i] += 10;
  return near(c[0][1], float2(5, 6)) && near(c[i][0], float2(9, 10)) &&
         near(l[1][0], float2(13, 14)) && near(l[0][1], float2(3, 4)) && near(l[1][1], float2(7, 8)) &&
         near(k[1][2], 6) && near(k[i][0], 4) && near(f[1][1], 15) && near(f[0][2], 3) &&
         near(g[0][2], 9) && near(g[i][1], 2) && near(rowSum(c, 1), 23) && near(rowSum(l, 0), 5);
})", kGreen},
    {"RowsOfOneRowAndOneColumnMatricesInArrays", R"(
uniform float1x2 u[2][2];  // c0..c3, one register each: (1, 2) (5, 6) / (9, 10) (13, 14)
struct S { float4 v[2][2]; float1x2 q[2]; float2x1 p[2][2]; };
void put(out float2 o, float2 v) { o = v; }
void acc(inout float1 o, float v) { o += v; }
bool test(float2 vpos) {
  int i = (int)vpos.x - 1;  // 1
  S s = (S)0;
  s.v[1][i] = u[1][0][0].xyxy;
  s.q[i][0] = u[0][i][0].yx;
  s.q[0][0].y = u[i][i][0].x;
  s.q[0][0].x += u[0][0][0].y;
  s.p[1][i][1] = 3;
  s.p[i][1][0].x += 2;
  float1x2 l[2][3] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
  l[1][2][0] = float2(1, 2);
  l[i][2][0].yx += float2(10, 20);
  put(l[0][i][0], u[1][1][0]);
  float2x1 n[2] = { 0, 0, 0, 0 };
  n[i][0] = 4;
  n[i][1].x = 7;
  acc(n[0][1], 6);
  float1x1 o[2] = { 0, 0 };
  o[i][0] = 8;
  return near(s.v[1][1], float4(9, 10, 9, 10)) && near(s.v[0][1], 0) &&
         near(s.q[1][0], float2(6, 5)) && near(s.q[0][0], float2(2, 13)) &&
         near(s.p[1][1][0], 2) && near(s.p[1][1][1], 3) && near(s.p[0][1][1], 0) &&
         near(l[1][2][0], float2(21, 12)) && near(l[0][1][0], float2(13, 14)) &&
         near(l[1][1][0], 0) && near(n[1][1].xxxx, 7) && near(n[1][0], 4) && near(n[0][1], 6) &&
         near(n[0][0], 0) && near(o[1][0][0].xxx, 8) && near(o[0], 0) && near(u[i][0][0].y, 10);
})", kGreen},
    {"MixedShapesInLibraryCalls", R"(
bool test(float2 vpos) {
  float4 c = float4(0, 2, 4, 8);
  float3 a = lerp(0.5, c.xyz, c);  // the float3 form; the float4 is truncated
  return near(a, float3(0.5, 3.5, 14.5));
})", kGreen},
};
// clang-format on

class Execution : public ::testing::TestWithParam<Case> {};

// Runs once per row of kCases. The steps depend on one another: both programs must compile before
// a device is made, the constants must be set before the draw, and the draw must report no error
// before its colour means anything. The ASSERT lines leave the test at the first step that fails,
// so later lines can rely on the earlier ones.
TEST_P(Execution, PixelProgramComputesTheExpectedValues) {
  const Case& c = GetParam();
  // The order matters, as the language wants names declared before use: the `near` overloads
  // first, then the case that calls them, then the entry point that calls `test`. The std::string
  // around the first part is needed because two C string pointers cannot be added.
  std::string source = std::string(kCheckHelpers) + c.source + kMain;
  cgtest::CompileResult vertex = cgtest::Compile(kScreenVertexProgram, Profile::VS_3_0);
  cgtest::CompileResult pixel = cgtest::Compile(source, Profile::PS_3_0);
  // The listing holds the compiler's messages, so a case that does not compile shows its
  // diagnostics in the test output rather than just a false flag.
  ASSERT_TRUE(vertex.ok) << vertex.listing;
  ASSERT_TRUE(pixel.ok) << pixel.listing;

  cgtest::Device device;
  ASSERT_TRUE(device.ok());
  // Four registers of four floats, set for every case whether it declares uniforms or not. A
  // float4x4 `m` sees the rows, so m[1] is (5, 6, 7, 8) and mul(m, float4(1, 0, 0, 0)) is (1, 5,
  // 9, 13). A float4x1 sees the x of each register: 1, 5, 9, 13. In StaticsAndArrays the weighted
  // sum is 0.25 * 1 + 0.5 * 5 + 0.25 * 9 = 5. Changing these numbers breaks all the cases that
  // read uniforms.
  device.get()->SetPixelShaderConstantF(0, kCountingMatrix, 4);
  std::string error;
  // The pixel read back is the one whose VPOS is (2, 2), as VposIsTopDownPixelCorner checks. Other
  // cases lean on that number too: TwoDimensionalArrays computes (int)vpos.x - 1 to get the index
  // 1 at run time, where the compiler cannot fold it. A different target size or sample position
  // would change those indices.
  std::uint32_t pixelValue = device.DrawPixel(vertex.shader, pixel.shader, error);
  // Checked ahead of the colour, so that a draw that went wrong is reported by its own message and
  // not as a puzzling colour mismatch.
  ASSERT_EQ(error, "");
  // The mask removes the top byte. On a mismatch the whole value is printed in hex, so ff0000 in
  // the low digits means a check was false and 0000ff means nothing was written, followed by the
  // GLSL that produced it.
  EXPECT_EQ(pixelValue & 0xFFFFFF, c.expected) << std::hex << pixelValue << "\n"
                                               << pixel.shader.glsl;
}

// googletest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Case. Without it, a failing test would describe its parameter as a dump of the raw bytes of the
// struct, which are mostly pointer values.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Adding a row to kCases is enough to get a new test. The lambda names it after the row instead of
// its index, for example Cg/Execution.PixelProgramComputesTheExpectedValues/Loops, so one case can
// be picked with a filter and keeps its name when rows are moved.
INSTANTIATE_TEST_SUITE_P(Cg, Execution, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A 2x2 texture, rows top-down: red, green / blue, white.
IDirect3DTexture9* FourTexelTexture(cgtest::Device& device) {
  // D3DCOLOR is 0xAARRGGBB, so all four texels are opaque and sample with an alpha of 1. Index 1
  // is the right texel of the top row: float2(0.75, 0.25) finds green, and float2(0.25, 0.75)
  // finds blue at index 2. A flip in either direction therefore returns a different colour.
  const D3DCOLOR texels[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  // The caller gets a reference that it has to Release itself, after it has unbound the texture
  // from the device. The result can be null, which the callers assert against before they bind it.
  return cgtest::TexelTexture(device, 2, 2, texels);
}

// Every lookup form must find the texel the Direct3D coordinates name.
TEST(CgExecution, TextureLookupFormsFindTheirTexels) {
  // The coordinates 0.25 and 0.75 are texel centres of a 2x2 texture, so a lookup returns one pure
  // texel even with linear filtering. The projective forms divide by their last component: (1.5,
  // 0.5, 2) becomes (0.75, 0.25), green, and (0.5, 1.5, 0, 2) becomes (0.25, 0.75), blue. The
  // level, bias and gradients are all zero, so these forms must agree with plain tex2D.
  std::string source = std::string(kCheckHelpers) + R"(
sampler2D image;
bool test(float2 vpos) {
  float4 red = float4(1, 0, 0, 1), green = float4(0, 1, 0, 1);
  float4 blue = float4(0, 0, 1, 1), white = float4(1, 1, 1, 1);
  return near(tex2D(image, float2(0.25, 0.25)), red) &&
         near(tex2D(image, float2(0.75, 0.25)), green) &&
         near(tex2D(image, float2(0.25, 0.75)), blue) &&
         near(tex2Dproj(image, float3(1.5, 0.5, 2)), green) &&
         near(tex2Dproj(image, float4(0.5, 1.5, 0, 2)), blue) &&
         near(tex2Dlod(image, float4(0.75, 0.75, 0, 0)), white) &&
         near(tex2Dbias(image, float4(0.25, 0.25, 0, 0)), red) &&
         near(tex2Dgrad(image, float2(0.75, 0.25), float2(0, 0), float2(0, 0)), green) &&
         near(tex2D(image, float2(0.25, 0.75), float2(0, 0), float2(0, 0)), blue);
})" + kMain;
  cgtest::CompileResult vertex = cgtest::Compile(kScreenVertexProgram, Profile::VS_3_0);
  cgtest::CompileResult pixel = cgtest::Compile(source, Profile::PS_3_0);
  ASSERT_TRUE(vertex.ok) << vertex.listing;
  ASSERT_TRUE(pixel.ok) << pixel.listing;
  // The program has one uniform, `image`, and one entry input, `vpos`. This is an ASSERT and not
  // an EXPECT because the next line indexes the vector.
  ASSERT_EQ(pixel.parameters.size(), 2u);
  EXPECT_EQ(pixel.parameters[0].registerIndex, 0);  // image in s0

  cgtest::Device device;
  ASSERT_TRUE(device.ok());
  IDirect3DTexture9* texture = FourTexelTexture(device);
  ASSERT_NE(texture, nullptr);
  // Stage 0 has to match the register that was just checked, since the shader samples whatever is
  // bound to s0.
  device.get()->SetTexture(0, texture);
  std::string error;
  std::uint32_t value = device.DrawPixel(vertex.shader, pixel.shader, error);
  // Unbinding comes first because a bound texture is also referenced by the device; after it, the
  // Release below gives back the last reference. Both stand before the ASSERT on the error, as
  // that one returns from the test on failure and would skip the clean-up.
  device.get()->SetTexture(0, nullptr);
  texture->Release();
  ASSERT_EQ(error, "");
  EXPECT_EQ(value & 0xFFFFFF, kGreen) << std::hex << value << "\n" << pixel.shader.glsl;
}

}  // namespace

namespace {

// Draws the pair (the vertex program's c0..c3 holding `vertexConstants`, if given) and expects
// the pixel program's green.
void ExpectPairPaintsGreen(const cgtest::CompileResult& vertex, const cgtest::CompileResult& pixel,
                           const float* vertexConstants = nullptr) {
  // A failing ASSERT in a helper returns from the helper and not from the test that called it. The
  // tests here call it as their last statement, so nothing runs on after a failure; a test that
  // wants to go on afterwards would have to check for a fatal failure itself.
  ASSERT_TRUE(vertex.ok) << vertex.listing;
  ASSERT_TRUE(pixel.ok) << pixel.listing;
  cgtest::Device device;
  ASSERT_TRUE(device.ok());
  // A non-null pointer must point to at least 16 floats, as four whole registers are read from it.
  // With null the vertex constants are left alone, which suits programs that declare no uniforms.
  if (vertexConstants) device.get()->SetVertexShaderConstantF(0, vertexConstants, 4);
  std::string error;
  std::uint32_t value = device.DrawPixel(vertex.shader, pixel.shader, error);
  ASSERT_EQ(error, "");
  // The GLSL of both stages is printed, because a wrong colour may come from a value the vertex
  // program wrote wrongly or from one the pixel program read from the wrong place.
  EXPECT_EQ(value & 0xFFFFFF, kGreen) << std::hex << value << "\n"
                                      << vertex.shader.glsl << pixel.shader.glsl;
}

// The same integer divisions in a vertex program, whose verdict reaches the pixel as a colour.
TEST(CgExecution, IntegerDivisionHasAResultForEveryOperandInAVertexProgram) {
  // The shared source defines `test` itself and does not use `near`, so no helpers are put in
  // front. The clip-space p.xy stands in for `vpos` and is far below 1e6, so `zero` is 0 at run
  // time without being a constant. Then (kMin + zero) / (zero - 1) is -2147483648 / -1 and has to
  // give kMin, while (9 + zero) / zero gives 0 and (9 + zero) % zero gives 9.
  cgtest::CompileResult vertex = cgtest::Compile(std::string(kIntegerDivision) + R"(
void main(float4 p : POSITION, out float4 o : POSITION, out float4 c : COLOR0) {
  o = p;
  c = test(p.xy) ? float4(0, 1, 0, 1) : float4(1, 0, 0, 1);
})",
                                                 Profile::VS_3_0);
  // Returns the interpolated colour as it is. When all vertices say green, interpolation gives
  // exactly green; if one of them says red, some red can mix in, and the exact comparison with
  // kGreen fails.
  cgtest::CompileResult pixel =
      cgtest::Compile("float4 main(float4 c : COLOR0) : COLOR { return c; }", Profile::PS_3_0);
  ExpectPairPaintsGreen(vertex, pixel);
}

// The vertex stage: its constant registers, matrix layout and varyings reach the pixel stage;
// an input the vertex program does not write reads zero.
TEST(CgExecution, VertexOutputsReachThePixelProgram) {
  // Outputs leave in two ways, through the returned struct and through an `out` parameter, and
  // both must arrive. With the counting matrix, mul(m, float4(1, 0, 0, 0)) is column 0, (1, 5, 9,
  // 13), and mul(float4(0, 1, 0, 0), m) is row 1, whose yz is (6, 7). A transposed matrix would
  // give (1, 2, 3, 4) and (6, 10) instead. Dividing by 16 keeps the values between 0 and 1.
  cgtest::CompileResult vertex = cgtest::Compile(R"(
uniform float4x4 m;
struct VOut { float4 pos : POSITION; float4 t : TEXCOORD0; float4 color : COLOR0; };
VOut main(float3 p : POSITION, out float2 u : TEXCOORD1) {
  VOut o;
  o.pos = float4(p, 1);
  o.t = mul(m, float4(1, 0, 0, 0)) / 16;
  o.color = float4(0.5, 0.25, 0, 1);
  u = mul(float4(0, 1, 0, 0), m).yz / 16;
  return o;
})",
                                                 Profile::VS_3_0);
  // Expects the same quotients, so the matrix layout in the vertex registers and the varying slots
  // are checked together. TEXCOORD5 has no writer in the vertex program, which is the case the
  // zero check is for.
  cgtest::CompileResult pixel = cgtest::Compile(std::string(kCheckHelpers) + R"(
float4 main(float4 t : TEXCOORD0, float2 u : TEXCOORD1, float4 color : COLOR0,
            float4 unwritten : TEXCOORD5) : COLOR {
  bool ok = near(t, float4(1, 5, 9, 13) / 16) && near(u, float2(6, 7) / 16) &&
            near(color, float4(0.5, 0.25, 0, 1)) && near(unwritten, float4(0, 0, 0, 0));
  return ok ? float4(0, 1, 0, 1) : float4(1, 0, 0, 1);
})",
                                                Profile::PS_3_0);
  // Here the matrix goes to the vertex program's registers; the pixel program declares no uniforms
  // and gets none.
  ExpectPairPaintsGreen(vertex, pixel, kCountingMatrix);
}

}  // namespace

namespace {

// One file with both entries: a struct whose members carry no semantic goes from the vertex
// program to the pixel program, which reads some of its members and not others.
constexpr const char* kSemanticlessPair = R"(
struct v2f {
  float4 pos : POSITION;
  float4 t1;
  float2 uv : TEXCOORD1;
  float4 t2;
  bool dummy;
  float4 color : COLOR0;
};
float4 shifted(float4 v) { return v + 0.125; }               // vertex helper
bool near(float4 a, float4 b) { return all(abs(a - b) < 0.001); }
v2f main_vertex(float3 p : POSITION) {
  v2f o;
  o.pos = float4(p, 1);
  o.t1 = float4(0.25, 0.5, 0.75, 1);
  o.uv = float2(0.5, 0.25);
  o.t2 = shifted(float4(0, 0.25, 0.5, 0.625));
  o.dummy = true;
  o.color = float4(1, 0, 1, 1);
  return o;
}
float4 main_fragment(v2f IN) : COLOR {
  // t1 is not read here, yet keeps its slot, so that t2 finds its own.
  bool ok = near(IN.t2, float4(0.125, 0.375, 0.625, 0.75)) &&
            near(IN.uv.xyxy, float4(0.5, 0.25, 0.5, 0.25)) && near(IN.color, float4(1, 0, 1, 1));
  return ok ? float4(0, 1, 0, 1) : float4(1, 0, 0, 1);
}
)";

// The same text is compiled twice with a different entry name, so both stages must assign slots to
// the unmarked members of v2f in the same way, though neither compilation sees the other. t2 is
// expected as (0, 0.25, 0.5, 0.625) + 0.125 = (0.125, 0.375, 0.625, 0.75). That differs from t1's
// (0.25, 0.5, 0.75, 1), so reading t1's slot by mistake turns the pixel red.
TEST(CgExecution, SemanticlessVaryingsReachThePixelProgram) {
  cgtest::CompileResult vertex = cgtest::Compile(kSemanticlessPair, Profile::VS_3_0, "main_vertex");
  cgtest::CompileResult pixel =
      cgtest::Compile(kSemanticlessPair, Profile::PS_3_0, "main_fragment");
  ExpectPairPaintsGreen(vertex, pixel);
}

// Plain entry parameters without a semantic on both sides: each takes the next free TEXCOORD
// in parameter order, after the one `named` names, so the pixel program reads what the vertex
// program wrote although the two lists are in different orders around `named`.
constexpr const char* kSemanticlessParameterPair = R"(
bool near(float3 a, float3 b) { return all(abs(a - b) < 0.001); }
void main_vertex(float3 p : POSITION, uniform float4x4 m, out float4 op : POSITION,
                 out float phase, out float2 named : TEXCOORD0, out float3 column) {
  op = float4(p, 1);
  phase = 0.25;
  named = float2(0.5, 0.75);
  column = mul(m, float4(0, 1, 0, 0)).xyz / 16;  // column 1 of the counting matrix
}
float4 main_fragment(in float phase, float2 named : TEXCOORD0, float3 column) : COLOR {
  bool ok = abs(phase - 0.25) < 0.001 && near(float3(named, 0), float3(0.5, 0.75, 0)) &&
            near(column, float3(2, 6, 10) / 16);
  return ok ? float4(0, 1, 0, 1) : float4(1, 0, 0, 1);
}
)";

// The vertex entry also has a uniform without a semantic. It is no varying: it takes c0..c3 and
// must not use up a TEXCOORD, or `column` would be looked for in the wrong slot. The expected
// column is (2, 6, 10) / 16, so its x is 0.125 while `phase` is 0.25, and a swap of the two slots
// shows.
TEST(CgExecution, SemanticlessParametersReachThePixelProgram) {
  cgtest::CompileResult vertex =
      cgtest::Compile(kSemanticlessParameterPair, Profile::VS_3_0, "main_vertex");
  cgtest::CompileResult pixel =
      cgtest::Compile(kSemanticlessParameterPair, Profile::PS_3_0, "main_fragment");
  // The vertex program needs the counting matrix for `column`; the pixel program works from its
  // varyings alone.
  ExpectPairPaintsGreen(vertex, pixel, kCountingMatrix);
}

// A vertex input without a semantic that is read is fed from the TEXCOORD usage that the
// parameter table reports for it, as a runner binding attributes by name does.
TEST(CgExecution, SemanticlessVertexInputIsFedByItsReportedUsage) {
  // TEXCOORD0 is taken by `tex`, so the unmarked PREV.tex_coord has to get the next one,
  // TEXCOORD1. The struct also holds a uniform sampler that is never read; it sits beside a vertex
  // input in the same parameter and must not disturb the numbering.
  cgtest::CompileResult vertex = cgtest::Compile(R"(
struct prev { uniform sampler2D texture; float2 tex_coord; };
void main(float3 p : POSITION, float2 tex : TEXCOORD0, prev PREV, out float4 op : POSITION,
          out float2 uv : TEXCOORD0) {
  op = float4(p, 1);
  uv = PREV.tex_coord * 2 + tex;
})",
                                                 Profile::VS_3_0);
  // Expects twice the attribute that is fed below: (0.25, 0.125) * 2 = (0.5, 0.25). If the
  // attribute arrived at `tex` instead, the sum would be (0.25, 0.125) and the pixel red.
  cgtest::CompileResult pixel = cgtest::Compile(std::string(kCheckHelpers) + R"(
float4 main(float2 uv : TEXCOORD0) : COLOR {
  return near(uv, float2(0.5, 0.25)) ? float4(0, 1, 0, 1) : float4(1, 0, 0, 1);
})",
                                                Profile::PS_3_0);
  ASSERT_TRUE(vertex.ok) << vertex.listing;
  ASSERT_TRUE(pixel.ok) << pixel.listing;
  std::string semantic;
  // Struct members are listed under their dotted path, parameter name first. If no entry has that
  // name, `semantic` stays empty and the ASSERT below reports it.
  for (const quenvail::cgc::Parameter& p : vertex.parameters)
    if (p.name == "PREV.tex_coord") semantic = p.semantic;
  // This stops the test if the table reports another usage, because the attribute below is built
  // with the fixed usage index 1 and would then feed the wrong input.
  ASSERT_EQ(semantic, "TEXCOORD1");
  cgtest::Device device;
  ASSERT_TRUE(device.ok());
  // TEXCOORD0 is not fed and reads (0, 0): uv is PREV.tex_coord * 2.
  const cgtest::Device::Attribute texCoord1{D3DDECLUSAGE_TEXCOORD, 1, {0.25f, 0.125f}};
  std::string error;
  // The last argument adds one vertex attribute to those DrawPixel normally supplies. It is passed
  // by address, so the attribute has to live until the call returns.
  std::uint32_t value = device.DrawPixel(vertex.shader, pixel.shader, error, &texCoord1);
  ASSERT_EQ(error, "");
  EXPECT_EQ(value & 0xFFFFFF, kGreen) << std::hex << value << "\n" << vertex.shader.glsl;
}

// Matrices between the stages, one register per row: a float3x3 from the semantic it names and
// a non-square float4x2 in the free TEXCOORDs after it; every element keeps its own place.
constexpr const char* kMatrixPair = R"(
struct v2f {
  float4 pos : POSITION;
  float3x3 tbn : TEXCOORD1;
  float2 uv : TEXCOORD0;
  float4x2 k;
};
bool near(float3 a, float3 b) { return all(abs(a - b) < 0.001); }
bool near(float2 a, float2 b) { return all(abs(a - b) < 0.001); }
v2f main_vertex(float3 p : POSITION, uniform float4x4 m) {
  v2f o;
  o.pos = float4(p, 1);
  o.tbn = float3x3(m[0].xyz, m[1].xyz, m[2].yzw);
  o.uv = float2(0.5, 0.25);
  o.k = float4x2(m[0].xw, m[1].yz, m[2].zx, m[3].wy);
  return o;
}
float4 main_fragment(v2f IN) : COLOR {
  bool ok = near(IN.tbn[0], float3(1, 2, 3)) && near(IN.tbn[1], float3(5, 6, 7)) &&
            near(IN.tbn[2], float3(10, 11, 12)) && near(IN.tbn._m01_m10, float2(2, 5)) &&
            near(mul(IN.tbn, float3(0, 1, 0)), float3(2, 6, 11)) && near(IN.uv, float2(0.5, 0.25)) &&
            near(IN.k[0], float2(1, 4)) && near(IN.k[1], float2(6, 7)) &&
            near(IN.k[2], float2(11, 9)) && near(IN.k[3], float2(16, 14)) &&
            near(mul(float4(0, 0, 0, 1), IN.k), float2(16, 14)) && near(IN.k._m21_m30, float2(9, 16));
  return ok ? float4(0, 1, 0, 1) : float4(1, 0, 0, 1);
}
)";

// The three rows of tbn fill TEXCOORD1 to 3, uv has TEXCOORD0, and the four rows of k follow. The
// values are picked so that mix-ups show: tbn's last row is m[2].yzw = (10, 11, 12), which makes
// column 1 equal (2, 6, 11), and k's rows are (1, 4), (6, 7), (11, 9), (16, 14), no two alike.
// Swapped rows, or rows read as columns, therefore fail a check.
TEST(CgExecution, MatrixVaryingsReachThePixelProgram) {
  cgtest::CompileResult vertex = cgtest::Compile(kMatrixPair, Profile::VS_3_0, "main_vertex");
  cgtest::CompileResult pixel = cgtest::Compile(kMatrixPair, Profile::PS_3_0, "main_fragment");
  ExpectPairPaintsGreen(vertex, pixel, kCountingMatrix);
}

}  // namespace

namespace {

// Samplers reached through struct members (passed by value to a helper, one named `texture`),
// a varying struct with uniform members, and a vertex texture fetch on a vertex sampler stage.
TEST(CgExecution, StructMemberSamplersAndVertexTextureFetch) {
  // `heights` names TEXUNIT1, so it reads vertex sampler stage 1. A vertex program has no screen
  // derivatives to choose a mip level from, hence tex2Dlod with level 0. The texel at (0.75, 0.25)
  // is green, (0, 1, 0, 1), and adding the offset (0, 0, 0.5, 0) gives the (0, 1, 0.5, 1) that the
  // pixel program expects in `fetched`.
  cgtest::CompileResult vertex = cgtest::Compile(R"(
struct vin { float4 pos : POSITION; uniform float4 offset; sampler2D heights : TEXUNIT1; };
void main(vin IN, out float4 o : POSITION, out float4 fetched : TEXCOORD0) {
  o = IN.pos;
  fetched = tex2Dlod(IN.heights, float4(0.75, 0.25, 0, 0)) + IN.offset;
})",
                                                 Profile::VS_3_0);
  // TEXUNIT3 fixes ORIG.texture to s3, and the other samplers take s0 to s2 in order: BASE.image,
  // P.a.image, P.extra. look(BASE, ...) shifts (0.25, 0.25) by the texel (0, 0.5) to (0.25, 0.75),
  // which is blue. both(P, ...) is red * 2 + blue = (2, 0, 1, 3), where the alpha is 1 * 2 + 1, so
  // exchanging the two samplers would give (1, 0, 2, 3).
  cgtest::CompileResult pixel = cgtest::Compile(std::string(kCheckHelpers) + R"(
struct layer { float2 size; sampler2D image; float2 texel; };
struct input { float2 video_size; sampler2D texture : TEXUNIT3; };
struct tint { float4 texture; };
struct pair { layer a; sampler2D extra; };
float4 look(layer l, float2 uv) { return tex2D(l.image, uv * l.size + l.texel); }
float4 both(pair p, float2 uv) { return look(p.a, uv) * 2 + tex2D(p.extra, uv); }
float4 main(float4 fetched : TEXCOORD0, uniform layer BASE, uniform input ORIG,
            uniform tint T, uniform pair P) : COLOR {
  bool ok = near(fetched, float4(0, 1, 0.5, 1)) &&
            near(look(BASE, float2(0.25, 0.25)), float4(0, 0, 1, 1)) &&
            near(tex2D(ORIG.texture, float2(0.75, 0.75)), float4(1, 1, 1, 1)) &&
            near(ORIG.video_size, float2(3, 4)) && near(T.texture, float4(0.25, 0.5, 0.75, 1)) &&
            near(both(P, float2(0.5, 0.5)), float4(2, 0, 1, 3));
  return ok ? float4(0, 1, 0, 1) : float4(1, 0, 0, 1);
})",
                                                Profile::PS_3_0);
  ASSERT_TRUE(vertex.ok) << vertex.listing;
  ASSERT_TRUE(pixel.ok) << pixel.listing;
  // `texture` is a built-in function in GLSL, so the member of that name has to appear under
  // another one in the output. The search makes sure that this renaming really takes place in the
  // program being drawn.
  EXPECT_NE(pixel.shader.glsl.find("cg_texture"), std::string::npos) << pixel.shader.glsl;

  cgtest::Device device;
  ASSERT_TRUE(device.ok());
  IDirect3DTexture9* texture = FourTexelTexture(device);
  ASSERT_NE(texture, nullptr);
  const float vertexConstants[4] = {0, 0, 0.5f, 0};  // IN.offset
  // P.a.image in s1 is red, P.extra in s2 blue: the helper must pass each on as itself.
  IDirect3DTexture9* red = cgtest::SolidTexture(device, 0xFFFF0000);
  IDirect3DTexture9* blue = cgtest::SolidTexture(device, 0xFF0000FF);
  ASSERT_TRUE(red && blue);
  // Six registers, c0 to c5. A float2 takes a register of its own, which is why two zeros follow
  // each pair; packing them closer would shift all the values after them.
  const float pixelConstants[24] = {1, 1, 0, 0, 0,     0.5f, 0,     0,   // BASE.size, .texel
                                    3, 4, 0, 0, 0.25f, 0.5f, 0.75f, 1,   // ORIG, T.texture
                                    1, 1, 0, 0, 0,     0,    0,     0};  // P.a.size, .texel
  // The count is in registers and not in floats: one float4 for IN.offset here, six for the pixel
  // program below.
  device.get()->SetVertexShaderConstantF(0, vertexConstants, 1);
  device.get()->SetPixelShaderConstantF(0, pixelConstants, 6);
  const std::pair<DWORD, IDirect3DTexture9*> bound[] = {
      {D3DVERTEXTEXTURESAMPLER1, texture}, {0, texture}, {3, texture}, {1, red}, {2, blue}};
  // The two stages have separate sampler sets: D3DVERTEXTEXTURESAMPLER1 serves the vertex
  // program's s1, while plain stage 1 serves the pixel program's s1. They hold different textures
  // here, so a fetch that went to the wrong set would return red instead of green.
  for (const auto& [stage, t] : bound) device.get()->SetTexture(stage, t);
  std::string error;
  std::uint32_t value = device.DrawPixel(vertex.shader, pixel.shader, error);
  // The four-texel texture is bound at three stages, and all of them are cleared before it is
  // released. It is still released just once, because it was created once and the references of
  // the bindings belong to the device.
  for (const auto& [stage, t] : bound) device.get()->SetTexture(stage, nullptr);
  for (IDirect3DTexture9* t : {texture, red, blue}) t->Release();
  ASSERT_EQ(error, "");
  EXPECT_EQ(value & 0xFFFFFF, kGreen) << std::hex << value << "\n"
                                      << vertex.shader.glsl << pixel.shader.glsl;
}

}  // namespace

namespace {

// A vertex program that writes no POSITION (here it returns a struct of structs, none of them
// holding one) compiles with a warning, and draws nothing.
TEST(CgExecution, VertexProgramWithoutPositionDrawsNothing) {
  cgtest::CompileResult lone =
      cgtest::Compile("\nvoid main(out float4 c : COLOR0) {\n  c = 1;\n}", Profile::VS_3_0);
  EXPECT_TRUE(lone.ok) << lone.listing;
  EXPECT_EQ(lone.listing,
            "test.cg(2,6) : warning: 'main' writes no POSITION: nothing it draws will show\n");
  // The outputs sit two structs deep, so the search for a POSITION has to look through nested
  // members before it may warn. `uv` receives a copy of the position, but under TEXCOORD0, which
  // does not count as writing one.
  cgtest::CompileResult vertex = cgtest::Compile(R"(
struct coords { float4 uv : TEXCOORD0; float4 extra : TEXCOORD1; };
struct shade { float4 color : COLOR0; };
struct out_vertex { coords c; shade s; };
out_vertex main(float4 p : POSITION) {
  out_vertex o;
  o.c.uv = p;
  o.c.extra = p * 2;
  o.s.color = 1;
  return o;
})",
                                                 Profile::VS_3_0);
  // Paints green no matter what it is given, so if anything at all covered the pixel, the target
  // would no longer show the clear colour.
  cgtest::CompileResult pixel = cgtest::Compile(
      "float4 main(float4 uv : TEXCOORD0) : COLOR { return float4(0, 1, 0, 1); }", Profile::PS_3_0);
  ASSERT_TRUE(vertex.ok) << vertex.listing;
  ASSERT_TRUE(pixel.ok) << pixel.listing;
  EXPECT_NE(vertex.listing.find("warning: 'main' writes no POSITION"), std::string::npos)
      << vertex.listing;
  // The compile counts as successful, so the generated GLSL must be valid even though the program
  // computes no position. An empty string means that glslang found no errors.
  EXPECT_EQ(cgtest::GlslangErrors(vertex.shader), "");
  cgtest::Device device;
  ASSERT_TRUE(device.ok());
  std::string error;
  std::uint32_t value = device.DrawPixel(vertex.shader, pixel.shader, error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(value & 0xFFFFFF, kClearColor) << std::hex << value << "\n" << vertex.shader.glsl;
}

// Samplers given by assignment stand for the one they were given: a global given one in the
// entry, a const local from a struct member, a local struct's member, a copy of that struct,
// a chain of locals and a helper's parameter given another's. Each register holds its own
// colour, so a wrong substitution samples a wrong one.
TEST(CgExecution, SamplersGivenByAssignmentSampleWhatTheyWereGiven) {
  cgtest::CompileResult vertex = cgtest::Compile(kScreenVertexProgram, Profile::VS_3_0);
  // `swapped` is the subtle one: its own copy of `a` takes b's sampler but keeps a's scale, so
  // swapped(l, n) must be blue, while `l` still samples white in the checks before it. `n.image`
  // reaches ORIG.texture by way of `u` and then `t`. The 0.5 passed as uv is widened to (0.5,
  // 0.5).
  cgtest::CompileResult pixel = cgtest::Compile(std::string(kCheckHelpers) + R"(
struct layer { float2 scale; sampler2D image; };
struct input { sampler2D texture : TEXUNIT2; float2 size; };
sampler2D g_src;                                  // (s0 red): given s0 below, never read
float4 fetch(float2 uv) { return tex2D(g_src, uv); }
float4 look(layer l, float2 uv) { return tex2D(l.image, uv * l.scale); }
float4 swapped(layer a, layer b) { a.image = b.image; return look(a, 0.5); }
float4 main(uniform sampler2D s0 : TEXUNIT1,      // green
            uniform input ORIG,                   // ORIG.texture s2 blue, ORIG.size c0
            uniform sampler2D testTexture : TEXUNIT3) : COLOR {  // white
  g_src = s0;
  const sampler2D t = ORIG.texture;
  layer l;
  l.scale = float2(1, 1);
  l.image = testTexture;
  layer m = l;
  sampler2D u = t;
  layer n;
  n.scale = ORIG.size;
  n.image = u;
  bool ok = near(fetch(0.5), float4(0, 1, 0, 1)) && near(tex2D(t, 0.5), float4(0, 0, 1, 1)) &&
            near(look(l, 0.5), float4(1, 1, 1, 1)) && near(tex2D(m.image, 0.5), float4(1, 1, 1, 1)) &&
            near(swapped(l, n), float4(0, 0, 1, 1)) && near(m.scale, float2(1, 1)) &&
            near(n.scale, float2(0.5, 0.25));
  return ok ? float4(0, 1, 0, 1) : float4(1, 0, 0, 1);
})",
                                                Profile::PS_3_0);
  ASSERT_TRUE(vertex.ok) << vertex.listing;
  ASSERT_TRUE(pixel.ok) << pixel.listing;
  // g_src keeps its place in the parameter table, unread; s0 takes its reads.
  ASSERT_GE(pixel.parameters.size(), 2u);
  // Entry 0 is read right after the size check. The uniform named s0 in the source is bound to
  // register s1 by TEXUNIT1, so the name and the register number must not be mixed up in the lines
  // below.
  EXPECT_EQ(pixel.parameters[0].name, "g_src");
  EXPECT_FALSE(pixel.parameters[0].referenced);
  // The sampler kinds are indexed by register. Register 0 belongs to g_src and has none, as the
  // read in `fetch` was moved to register 1; if the assignment were ignored, register 0 would be
  // in use and `fetch` would return red.
  EXPECT_EQ(pixel.shader.samplers[0], quenvail::SamplerKind::None);
  EXPECT_EQ(pixel.shader.samplers[1], quenvail::SamplerKind::Sampler2D);
  EXPECT_EQ(cgtest::GlslangErrors(pixel.shader), "");

  cgtest::Device device;
  ASSERT_TRUE(device.ok());
  // The index is the sampler register: red for s0, green for s1, blue for s2, white for s3. No
  // check accepts red, so any read that still goes to g_src's own register fails.
  const D3DCOLOR colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  IDirect3DTexture9* textures[4] = {};
  for (int i = 0; i < 4; ++i) {
    // A solid colour makes the sampled result independent of the coordinates. So n.scale can be
    // (0.5, 0.25) without changing the colour, and a mismatch points to the wrong sampler and not
    // to a wrong position.
    textures[i] = cgtest::SolidTexture(device, colours[i]);
    ASSERT_NE(textures[i], nullptr);
    device.get()->SetTexture(i, textures[i]);
  }
  // ORIG.size is a float2 but fills the whole register c0, so four floats are handed over and the
  // last two are unused.
  const float size[4] = {0.5f, 0.25f, 0, 0};
  device.get()->SetPixelShaderConstantF(0, size, 1);
  std::string error;
  std::uint32_t value = device.DrawPixel(vertex.shader, pixel.shader, error);
  // Clears the stage before dropping the test's own reference, and runs before the ASSERT on the
  // error so that a failed draw still frees all four textures.
  for (int i = 0; i < 4; ++i) {
    device.get()->SetTexture(i, nullptr);
    textures[i]->Release();
  }
  ASSERT_EQ(error, "");
  EXPECT_EQ(value & 0xFFFFFF, kGreen) << std::hex << value << "\n" << pixel.shader.glsl;
}

}  // namespace
