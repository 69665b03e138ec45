// Small helpers shared by the scene tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>

// True when actual, rounded to seven significant digits, reads as expected (which is quoted to
// seven digits): within half a unit of the seventh digit.
inline testing::AssertionResult SameToSevenDigits(double actual, double expected) {
  if (expected == 0.0) {
    if (std::fabs(actual) < 1e-6) return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << " is not 0";
  }
  const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - 6);
  if (std::fabs(actual - expected) <= 0.5 * unit * (1 + 1e-9)) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << std::setprecision(9) << actual << " is not " << expected << " to 7 digits";
}
