/*
 * Builds the matrices of a given frame from textbook formulas, in double precision, for tests to
 * compare against. ExpectedFrameNumber replays the angle, makes the projection, world and view
 * matrices with the local helpers and chains them with Multiply. Points are row vectors, so in
 * each product the left matrix acts first and translations sit in row 3. Near then gives the
 * tolerance for comparing a float result with these values.
 */
#include "expected_transforms.h"

#include <algorithm>
#include <cmath>

namespace demo_test {
namespace {

using Vector = std::array<double, 3>;

Matrix Identity() {
  Matrix m{};
  for (int i = 0; i < 4; ++i) m[i][i] = 1;
  return m;
}

Vector Minus(const Vector& a, const Vector& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vector Cross(const Vector& a, const Vector& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The vector must not have zero length, as nothing guards the division.
Vector Normalize(const Vector& v) {
  const double length = std::sqrt(Dot(v, v));
  return {v[0] / length, v[1] / length, v[2] / length};
}

// Rows as the left-handed rotations about one axis are defined.
Matrix RotationX(double a) {
  Matrix m = Identity();
  m[1] = {0, std::cos(a), std::sin(a), 0};
  m[2] = {0, -std::sin(a), std::cos(a), 0};
  return m;
}
Matrix RotationY(double a) {
  Matrix m = Identity();
  m[0] = {std::cos(a), 0, -std::sin(a), 0};
  m[2] = {std::sin(a), 0, std::cos(a), 0};
  return m;
}
Matrix RotationZ(double a) {
  Matrix m = Identity();
  m[0] = {std::cos(a), std::sin(a), 0, 0};
  m[1] = {-std::sin(a), std::cos(a), 0, 0};
  return m;
}

Matrix Translation(double x, double y, double z) {
  Matrix m = Identity();
  m[3] = {x, y, z, 1};
  return m;
}

// A depth of zn comes out as 0 and zf as 1 after the division by w, which m[2][3] sets to the
// view-space z. The two planes must differ.
Matrix PerspectiveFovLH(double fovy, double aspect, double zn, double zf) {
  const double h = std::cos(fovy / 2) / std::sin(fovy / 2);
  Matrix m{};
  m[0][0] = h / aspect;
  m[1][1] = h;
  m[2][2] = zf / (zf - zn);
  m[2][3] = 1;
  m[3][2] = -zn * zf / (zf - zn);
  return m;
}

// The up vector must not be parallel to the viewing direction, or its cross product with z is
// zero. y needs no normalizing, being the product of two perpendicular unit vectors.
Matrix LookAtLH(const Vector& eye, const Vector& at, const Vector& up) {
  const Vector z = Normalize(Minus(at, eye));
  const Vector x = Normalize(Cross(up, z));
  const Vector y = Cross(z, x);
  Matrix m{};
  for (int i = 0; i < 3; ++i) m[i] = {x[i], y[i], z[i], 0};
  m[3] = {-Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1};
  return m;
}

}  // namespace

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) out[i][j] += a[i][k] * b[k][j];
  return out;
}

Matrix Transpose(const Matrix& m) {
  Matrix out{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i][j] = m[j][i];
  return out;
}

ExpectedFrame ExpectedFrameNumber(int n) {
  ExpectedFrame frame;
  for (int i = 0; i < n; ++i) frame.angle += 0.08f;
  // The constants as the 32-bit floats the program passes.
  const float yaw = 1.57f, pitch = 4.71f, roll = 1.57f + frame.angle;
  frame.projection = PerspectiveFovLH(0.7853982f, 1.3333334f, 0.1f, 500.0f);
  // Roll acts first, then pitch, then yaw.
  const Matrix rotation = Multiply(Multiply(RotationZ(roll), RotationX(pitch)), RotationY(yaw));
  frame.world = Multiply(rotation, Translation(0, -5, 90));
  // This view only adds 5 to z, so the model's origin at z = 90 lies at 95 before the eye.
  frame.view = LookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
  frame.worldView = Multiply(frame.world, frame.view);
  frame.worldViewProjection = Multiply(frame.worldView, frame.projection);
  return frame;
}

bool Near(double got, double want) {
  // Below a size of 1 the tolerance is a fixed 4e-6; above it grows with want, for instance to
  // 3.8e-4 at 95.
  return std::abs(got - want) <= 4e-6 * std::max(1.0, std::abs(want));
}

}  // namespace demo_test
