// The built-in model table: every property the rest of the program and its look rely on,
// one row of the table per property.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <set>
#include <vector>

#include "scene.h"
#include "test_support.h"

namespace {

using Point = std::array<float, 3>;
using PointBits = std::array<std::uint32_t, 3>;  // compared bit for bit
using Quoted = std::array<double, 3>;            // as quoted, to seven digits

Point Corner(UINT triangle, UINT corner) {
  const float* p = my_modelData + 9 * triangle + 3 * corner;
  return {p[0], p[1], p[2]};
}

PointBits Bits(const Point& p) {
  return {std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]),
          std::bit_cast<std::uint32_t>(p[2])};
}

bool Degenerate(UINT triangle) {
  const PointBits a = Bits(Corner(triangle, 0)), b = Bits(Corner(triangle, 1)),
                  c = Bits(Corner(triangle, 2));
  return a == b || b == c || c == a;
}

testing::AssertionResult PointSameToSevenDigits(const Point& actual, const Quoted& expected) {
  for (int axis = 0; axis < 3; ++axis) {
    testing::AssertionResult same = SameToSevenDigits(actual[axis], expected[axis]);
    if (!same) return same << " (axis " << axis << ")";
  }
  return testing::AssertionSuccess();
}

// Rebuilds patch p's 5x5 grid from its 16 quads (a, b, c) (c, d, a), with a = G[s][t],
// b = G[s+1][t], c = G[s+1][t+1], d = G[s][t+1]; fails if the triangles disagree anywhere.
testing::AssertionResult PatchGrid(UINT patch, std::array<std::array<PointBits, 5>, 5>& grid) {
  std::array<std::array<bool, 5>, 5> seen{};
  auto place = [&](UINT s, UINT t, const Point& p) -> bool {
    if (seen[s][t]) return grid[s][t] == Bits(p);
    seen[s][t] = true;
    grid[s][t] = Bits(p);
    return true;
  };
  for (UINT q = 0; q < 16; ++q) {
    const UINT s = q / 4, t = q % 4, first = 32 * patch + 2 * q, second = first + 1;
    const bool consistent = place(s, t, Corner(first, 0)) && place(s + 1, t, Corner(first, 1)) &&
                            place(s + 1, t + 1, Corner(first, 2)) &&
                            place(s + 1, t + 1, Corner(second, 0)) &&
                            place(s, t + 1, Corner(second, 1)) && place(s, t, Corner(second, 2));
    if (!consistent) {
      return testing::AssertionFailure()
             << "patch " << patch << " quad " << q << " does not fit its grid";
    }
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult Counts() {
  if (sizeof(my_modelData) != 36864 || kModelFloatCount != 9216 || kModelTriangleCount != 1024 ||
      kModelVertexCount != 3072) {
    return testing::AssertionFailure()
           << "sizes " << sizeof(my_modelData) << " bytes, " << kModelTriangleCount << " triangles";
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult PatchLayoutAndQuadOrder() {
  for (UINT patch = 0; patch < 32; ++patch) {
    std::array<std::array<PointBits, 5>, 5> grid;
    testing::AssertionResult fits = PatchGrid(patch, grid);
    if (!fits) return fits;
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult DistinctPositions() {
  std::set<PointBits> distinct;
  for (UINT k = 0; k < kModelVertexCount; ++k) distinct.insert(Bits(Corner(k / 3, k % 3)));
  if (distinct.size() != 529) return testing::AssertionFailure() << distinct.size() << " distinct";
  return testing::AssertionSuccess();
}

testing::AssertionResult DegenerateTriangles() {
  std::vector<UINT> expected, actual;
  for (UINT k = 391; k <= 511; k += 8) expected.push_back(k);
  for (UINT k = 768; k <= 888; k += 8) expected.push_back(k);
  for (UINT k = 0; k < kModelTriangleCount; ++k)
    if (Degenerate(k)) actual.push_back(k);
  if (actual != expected) {
    auto failure = testing::AssertionFailure() << actual.size() << " degenerate:";
    for (UINT k : actual) failure << ' ' << k;
    return failure;
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult CollapsedColumns() {
  const Quoted bottom = {-2.015342, 0.0, -10.26393};
  std::array<std::array<PointBits, 5>, 5> grid;
  std::set<PointBits> bottoms, apexes;
  for (UINT patch = 12; patch < 16; ++patch) {
    PatchGrid(patch, grid);
    for (UINT s = 0; s < 5; ++s) bottoms.insert(grid[s][4]);
  }
  for (UINT patch = 24; patch < 28; ++patch) {
    PatchGrid(patch, grid);
    std::set<PointBits> column;
    for (UINT s = 0; s < 5; ++s) column.insert(grid[s][0]);
    if (column.size() != 1) return testing::AssertionFailure() << "patch " << patch << " column 0";
    apexes.insert(*column.begin());
  }
  if (bottoms.size() != 1) return testing::AssertionFailure() << "the bottom is not one point";
  const PointBits b = *bottoms.begin();
  const Point shared = {std::bit_cast<float>(b[0]), std::bit_cast<float>(b[1]),
                        std::bit_cast<float>(b[2])};
  testing::AssertionResult same = PointSameToSevenDigits(shared, bottom);
  if (!same) return same << " (bottom point)";
  if (apexes.count(b) != 0) return testing::AssertionFailure() << "the lid shares the bottom point";
  return testing::AssertionSuccess();
}

testing::AssertionResult Extent() {
  const Quoted low = {-34.95665, -22.52322, -10.68275}, high = {35.62697, 21.31661, 24.25994};
  for (int axis = 0; axis < 3; ++axis) {
    float lowest = my_modelData[axis], highest = my_modelData[axis];
    for (UINT k = 0; k < kModelVertexCount; ++k) {
      lowest = std::min(lowest, my_modelData[3 * k + axis]);
      highest = std::max(highest, my_modelData[3 * k + axis]);
    }
    testing::AssertionResult same = SameToSevenDigits(lowest, low[axis]);
    if (same) same = SameToSevenDigits(highest, high[axis]);
    if (!same) return same << " (extent, axis " << axis << ")";
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult TellingRows() {
  struct Row {
    UINT triangle;
    Quoted corners[3];
  };
  const Row rows[] = {
      {0,
       {{13.35727, -1.608816, 16.03997},
        {12.16589, -7.631311, 15.67161},
        {11.96805, -7.596782, 16.48590}}},
      {1,
       {{11.96805, -7.596782, 16.48590},
        {13.14281, -1.658306, 16.84912},
        {13.35727, -1.608816, 16.03997}}},
      {1023,
       {{12.25923, -1.608816, 16.03997},
        {11.15295, 3.983502, 16.38201},
        {9.696838, 3.305418, 17.32031}}},
  };
  for (const Row& row : rows) {
    for (UINT corner = 0; corner < 3; ++corner) {
      testing::AssertionResult same =
          PointSameToSevenDigits(Corner(row.triangle, corner), row.corners[corner]);
      if (!same) return same << " (triangle " << row.triangle << " corner " << corner << ")";
    }
  }
  return testing::AssertionSuccess();
}

struct Property {
  const char* name;
  std::function<testing::AssertionResult()> holds;
};

class ModelTable : public testing::TestWithParam<Property> {};

TEST_P(ModelTable, HasProperty) { EXPECT_TRUE(GetParam().holds()); }

void PrintTo(const Property& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Properties, ModelTable,
    testing::Values(Property{"Counts", Counts},
                    Property{"PatchLayoutAndQuadOrder", PatchLayoutAndQuadOrder},
                    Property{"DistinctPositions", DistinctPositions},
                    Property{"DegenerateTriangles", DegenerateTriangles},
                    Property{"CollapsedColumns", CollapsedColumns}, Property{"Extent", Extent},
                    Property{"TellingRows", TellingRows}),
    [](const testing::TestParamInfo<Property>& info) { return info.param.name; });

}  // namespace
