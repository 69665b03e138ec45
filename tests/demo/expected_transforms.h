// A frame's transforms computed in double precision straight from their defining formulas
// (perspective, look-at, yaw-pitch-roll, translation), apart from D3DX and the program's own
// code, to check what the device and the programs receive against.
#pragma once

#include <array>

namespace demo_test {

using Matrix = std::array<std::array<double, 4>, 4>;  // [row][column], row vectors

Matrix Multiply(const Matrix& a, const Matrix& b);
Matrix Transpose(const Matrix& m);

struct ExpectedFrame {
  float angle = 0;  // my_angle during the frame
  Matrix projection{};
  Matrix world{};
  Matrix view{};
  Matrix worldView{};
  Matrix worldViewProjection{};  // not transposed
};

// Frame n (from 1): my_angle is the sum of n steps of 0.08, accumulated in a 32-bit float.
ExpectedFrame ExpectedFrameNumber(int n);

// Whether got is within a few float roundings of want, scaled to want's size.
bool Near(double got, double want);

}  // namespace demo_test
