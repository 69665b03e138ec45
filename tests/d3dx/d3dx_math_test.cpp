// The D3DX math functions against values worked out by hand, including the cases where the
// out argument is one of the inputs.
#include <d3dx9math.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kHalfPi = 1.57079633f;

D3DXMATRIX Rows(std::initializer_list<float> values) {
  D3DXMATRIX m;
  int i = 0;
  for (float v : values) m.m[i / 4][i % 4] = v, ++i;
  return m;
}

void ExpectMatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance)
          << "element [" << r << "][" << c << "]";
}

void ExpectVectorNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

D3DXVECTOR3 TransformPoint(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  const float w = v.x * m._14 + v.y * m._24 + v.z * m._34 + m._44;
  return D3DXVECTOR3((v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41) / w,
                     (v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42) / w,
                     (v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43) / w);
}

const D3DXMATRIX kCounting = Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
// Swaps columns 0 and 1 and columns 2 and 3 when applied on the right, rows when on the left.
const D3DXMATRIX kSwap = Rows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0});

TEST(D3dxMatrix, ElementsReachableByNameIndexAndCall) {
  D3DXMATRIX m = kCounting;
  EXPECT_EQ(m._23, 7.0f);
  EXPECT_EQ(m.m[1][2], 7.0f);
  EXPECT_EQ(m(1, 2), 7.0f);
  m(3, 0) = 42.0f;
  EXPECT_EQ(m._41, 42.0f);
  EXPECT_EQ(static_cast<const float*>(m)[12], 42.0f);
}

TEST(D3dxMatrix, IdentityHasOnesOnTheDiagonalOnly) {
  D3DXMATRIX m = kCounting;
  EXPECT_EQ(D3DXMatrixIdentity(&m), &m);
  EXPECT_EQ(m, Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(D3dxMatrix, MultiplySumsRowTimesColumn) {
  D3DXMATRIX out;
  EXPECT_EQ(D3DXMatrixMultiply(&out, &kCounting, &kCounting), &out);
  EXPECT_EQ(out,
            Rows({90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398, 440, 426, 484, 542, 600}));
}

TEST(D3dxMatrix, ProductAppliesTheLeftFactorFirst) {
  // On the right the swap permutes columns; on the left it permutes rows.
  EXPECT_EQ(kCounting * kSwap, Rows({2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11, 14, 13, 16, 15}));
  EXPECT_EQ(kSwap * kCounting, Rows({5, 6, 7, 8, 1, 2, 3, 4, 13, 14, 15, 16, 9, 10, 11, 12}));
  // A point is moved by the first factor, then by the second.
  D3DXMATRIX scale = Rows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}), shift;
  D3DXMatrixTranslation(&shift, 1, 0, 0);
  ExpectVectorNear(TransformPoint(D3DXVECTOR3(1, 0, 0), scale * shift), D3DXVECTOR3(3, 0, 0), 0);
  ExpectVectorNear(TransformPoint(D3DXVECTOR3(1, 0, 0), shift * scale), D3DXVECTOR3(4, 0, 0), 0);
}

TEST(D3dxMatrix, MultiplyMayWriteOverEitherInput) {
  const D3DXMATRIX expected = kCounting * kSwap;
  D3DXMATRIX a = kCounting, b = kSwap;
  EXPECT_EQ(D3DXMatrixMultiply(&a, &a, &b), &a);
  EXPECT_EQ(a, expected);
  a = kCounting;
  EXPECT_EQ(D3DXMatrixMultiply(&b, &a, &b), &b);
  EXPECT_EQ(b, expected);
  D3DXMATRIX square = kCounting;
  D3DXMatrixMultiply(&square, &square, &square);
  EXPECT_EQ(square, kCounting * kCounting);
  D3DXMATRIX product = kCounting;
  product *= kSwap;
  EXPECT_EQ(product, expected);
}

TEST(D3dxMatrix, TranslationPutsTheOffsetInTheFourthRow) {
  D3DXMATRIX m;
  EXPECT_EQ(D3DXMatrixTranslation(&m, 4, 5, 6), &m);
  EXPECT_EQ(m, Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}));
  ExpectVectorNear(TransformPoint(D3DXVECTOR3(1, 2, 3), m), D3DXVECTOR3(5, 7, 9), 0);
}

// Where each rotation takes a point: roll about Z first, then pitch about X, then yaw about Y.
struct RotationCase {
  float yaw, pitch, roll;
  D3DXVECTOR3 from, to;
};

class D3dxRotation : public testing::TestWithParam<RotationCase> {};

// "Yaw90Pitch0Roll90": the angles in whole degrees.
std::string RotationName(const RotationCase& c) {
  const auto degrees = [](float radians) {
    return std::to_string(std::lround(radians * 180 / 3.14159265358979));
  };
  return "Yaw" + degrees(c.yaw) + "Pitch" + degrees(c.pitch) + "Roll" + degrees(c.roll);
}

void PrintTo(const RotationCase& c, std::ostream* os) { *os << RotationName(c); }

TEST_P(D3dxRotation, YawPitchRollMovesPointsAsWorkedOut) {
  const RotationCase& c = GetParam();
  D3DXMATRIX m;
  EXPECT_EQ(D3DXMatrixRotationYawPitchRoll(&m, c.yaw, c.pitch, c.roll), &m);
  ExpectVectorNear(TransformPoint(c.from, m), c.to, 1e-6f);
  EXPECT_EQ(m._14, 0.0f);
  EXPECT_EQ(m._24, 0.0f);
  EXPECT_EQ(m._34, 0.0f);
  EXPECT_EQ(m._41, 0.0f);
  EXPECT_EQ(m._42, 0.0f);
  EXPECT_EQ(m._43, 0.0f);
  EXPECT_EQ(m._44, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, D3dxRotation,
    testing::Values(RotationCase{0, 0, 0, {1, 2, 3}, {1, 2, 3}},
                    RotationCase{0, 0, kHalfPi, {1, 0, 0}, {0, 1, 0}},        // roll: x to y
                    RotationCase{0, kHalfPi, 0, {0, 1, 0}, {0, 0, 1}},        // pitch: y to z
                    RotationCase{kHalfPi, 0, 0, {0, 0, 1}, {1, 0, 0}},        // yaw: z to x
                    RotationCase{0, kHalfPi, kHalfPi, {1, 0, 0}, {0, 0, 1}},  // roll, then pitch
                    RotationCase{kHalfPi, kHalfPi, kHalfPi, {1, 0, 0}, {1, 0, 0}},
                    RotationCase{kHalfPi, kHalfPi, 0, {1, 0, 0}, {0, 0, -1}}),
    [](const testing::TestParamInfo<RotationCase>& info) {
      return RotationName(info.param);
    });  // pitch leaves x; yaw

TEST(D3dxMatrix, YawPitchRollIsTheProductOfTheThreeTurns) {
  const float yaw = 0.3f, pitch = -1.1f, roll = 2.5f;
  const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch),
              cr = std::cos(roll), sr = std::sin(roll);
  const D3DXMATRIX rz = Rows({cr, sr, 0, 0, -sr, cr, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  const D3DXMATRIX rx = Rows({1, 0, 0, 0, 0, cp, sp, 0, 0, -sp, cp, 0, 0, 0, 0, 1});
  const D3DXMATRIX ry = Rows({cy, 0, -sy, 0, 0, 1, 0, 0, sy, 0, cy, 0, 0, 0, 0, 1});
  D3DXMATRIX m;
  D3DXMatrixRotationYawPitchRoll(&m, yaw, pitch, roll);
  ExpectMatrixNear(m, rz * rx * ry, 1e-6f);
}

TEST(D3dxMatrix, PerspectiveFovLhFollowsItsFormula) {
  // fovy = pi/2 makes h = 1; aspect 2; depth 1..3 gives 3/2 and -3/2.
  D3DXMATRIX m;
  EXPECT_EQ(D3DXMatrixPerspectiveFovLH(&m, kHalfPi, 2, 1, 3), &m);
  ExpectMatrixNear(m, Rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0}), 1e-6f);
  // The near plane maps to depth 0 and the far plane to depth 1.
  EXPECT_NEAR(TransformPoint(D3DXVECTOR3(0, 0, 1), m).z, 0.0f, 1e-6f);
  EXPECT_NEAR(TransformPoint(D3DXVECTOR3(0, 0, 3), m).z, 1.0f, 1e-6f);
}

TEST(D3dxMatrix, LookAtLhFromBehindTheOriginIsATranslation) {
  const D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
  D3DXMATRIX m;
  EXPECT_EQ(D3DXMatrixLookAtLH(&m, &eye, &at, &up), &m);
  EXPECT_EQ(m, Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}));
}

TEST(D3dxMatrix, LookAtLhFromTheSideTurnsTheAxes) {
  // Looking down -x: view z = (-1, 0, 0), x = up x z = (0, 0, 1), y = z x x = (0, 1, 0).
  const D3DXVECTOR3 eye(1, 0, 0), at(0, 0, 0), up(0, 1, 0);
  D3DXMATRIX m;
  D3DXMatrixLookAtLH(&m, &eye, &at, &up);
  ExpectMatrixNear(m, Rows({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1}), 1e-7f);
  ExpectVectorNear(TransformPoint(eye, m), D3DXVECTOR3(0, 0, 0), 1e-7f);
}

TEST(D3dxMatrix, TransposeSwapsRowsAndColumnsInPlaceToo) {
  const D3DXMATRIX expected = Rows({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16});
  D3DXMATRIX out;
  EXPECT_EQ(D3DXMatrixTranspose(&out, &kCounting), &out);
  EXPECT_EQ(out, expected);
  D3DXMATRIX m = kCounting;
  EXPECT_EQ(D3DXMatrixTranspose(&m, &m), &m);
  EXPECT_EQ(m, expected);
}

TEST(D3dxMatrix, InverseOfScaleThenShift) {
  const D3DXMATRIX m = Rows({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1});
  D3DXMATRIX out;
  float determinant = 0;
  EXPECT_EQ(D3DXMatrixInverse(&out, &determinant, &m), &out);
  EXPECT_EQ(determinant, 64.0f);
  EXPECT_EQ(out, Rows({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1}));
}

TEST(D3dxMatrix, InverseTimesMatrixIsIdentityWithNoDeterminantAskedAndInPlace) {
  const D3DXMATRIX m = Rows({3, -1, 2, 0.5f, 1, 4, -2, 1, 0, 2, 5, -1, 7, -3, 1, 2});
  D3DXMATRIX inverse = m, identity;
  EXPECT_EQ(D3DXMatrixInverse(&inverse, nullptr, &inverse), &inverse);
  D3DXMatrixIdentity(&identity);
  // The products are formed in float, from entries up to 7: a few units of 1e-6 is rounding.
  ExpectMatrixNear(inverse * m, identity, 1e-5f);
  ExpectMatrixNear(m * inverse, identity, 1e-5f);
}

TEST(D3dxMatrix, SingularMatrixHasNoInverseAndLeavesOutAlone) {
  const D3DXMATRIX singular = Rows({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 0, 1});
  D3DXMATRIX out = kCounting;
  float determinant = -1;
  EXPECT_EQ(D3DXMatrixInverse(&out, &determinant, &singular), nullptr);
  EXPECT_EQ(determinant, 0.0f);
  EXPECT_EQ(out, kCounting);
}

TEST(D3dxVector, DifferenceIsComponentWise) {
  EXPECT_EQ(D3DXVECTOR3(5, 7, 9) - D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(4, 5, 6));
}

TEST(D3dxVector, CrossFollowsTheRightHandedFormulaAndMayOverwriteAnInput) {
  D3DXVECTOR3 a(1, 2, 3), b(4, 5, 6), out;
  EXPECT_EQ(D3DXVec3Cross(&out, &a, &b), &out);
  EXPECT_EQ(out, D3DXVECTOR3(-3, 6, -3));
  const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
  D3DXVec3Cross(&out, &x, &y);
  EXPECT_EQ(out, D3DXVECTOR3(0, 0, 1));
  D3DXVec3Cross(&a, &a, &b);
  EXPECT_EQ(a, D3DXVECTOR3(-3, 6, -3));
  a = D3DXVECTOR3(1, 2, 3);
  D3DXVec3Cross(&b, &a, &b);
  EXPECT_EQ(b, D3DXVECTOR3(-3, 6, -3));
}

TEST(D3dxVector, NormalizeScalesToUnitLength) {
  D3DXVECTOR3 v(3, 0, 4), out;
  EXPECT_EQ(D3DXVec3Normalize(&out, &v), &out);
  ExpectVectorNear(out, D3DXVECTOR3(0.6f, 0, 0.8f), 1e-7f);
  EXPECT_EQ(D3DXVec3Normalize(&v, &v), &v);
  EXPECT_EQ(v, out);
}

// Squared lengths picked to be exact in float, on each side of both thresholds.
struct NormalizeCase {
  const char* name;
  D3DXVECTOR3 input;
  D3DXVECTOR3 expected;
};

class D3dxNormalizeThreshold : public testing::TestWithParam<NormalizeCase> {};

TEST_P(D3dxNormalizeThreshold, GivesTheWorkedOutResult) {
  const NormalizeCase& c = GetParam();
  D3DXVECTOR3 v = c.input;
  D3DXVec3Normalize(&v, &v);
  EXPECT_EQ(v.x, c.expected.x);
  EXPECT_EQ(v.y, c.expected.y);
  EXPECT_EQ(v.z, c.expected.z);
}

const float k2m12 = std::ldexp(1.0f, -12), k2m11 = std::ldexp(1.0f, -11);
void PrintTo(const NormalizeCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Cases, D3dxNormalizeThreshold,
    testing::Values(
        // 1 + 2^-23: within FLT_EPSILON of unit length, kept as it is.
        NormalizeCase{"JustWithinUnit", {1, k2m12, k2m12}, {1, k2m12, k2m12}},
        // 1 + 2^-22: outside, so scaled: sqrt rounds to 1 + 2^-23, its reciprocal to 1 - 2^-23.
        NormalizeCase{"JustOutsideUnit", {1, k2m11, 0}, {0x1.fffffcp-1f, 0x1.fffffcp-12f, 0}},
        // 2^-126 = FLT_MIN: not above it, so the zero vector.
        NormalizeCase{"AtTheFloorIsZero", {std::ldexp(1.0f, -63), 0, 0}, {0, 0, 0}},
        // 2^-124: above it, so a direction.
        NormalizeCase{"AboveTheFloorIsUnit", {0, std::ldexp(1.0f, -62), 0}, {0, 1, 0}},
        NormalizeCase{"ZeroStaysZero", {0, 0, 0}, {0, 0, 0}}),
    [](const testing::TestParamInfo<NormalizeCase>& info) { return info.param.name; });

}  // namespace
