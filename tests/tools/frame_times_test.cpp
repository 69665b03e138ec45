// The frame-time histogram against exact order statistics of the same times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "frame_times.h"

namespace {

using frame_times::FrameTimeHistogram;

double ExactPercentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
}

struct Distribution {
  const char* name;
  std::vector<double> (*make)();
};

std::vector<double> Steady() {  // about 1 ms with a little jitter
  std::mt19937 random(1);
  std::normal_distribution<double> jitter(1e-3, 2e-5);
  std::vector<double> values(20000);
  for (double& v : values) v = jitter(random);
  return values;
}

std::vector<double> WithStalls() {  // mostly 0.7 ms, one frame in 50 a 30 ms stall
  std::vector<double> values;
  for (int i = 0; i < 10000; ++i)
    values.push_back(i % 50 == 0 ? 0.030 + i * 1e-7 : 0.0007 + i * 1e-9);
  return values;
}

std::vector<double> Spread() {  // log-uniform over the whole range the buckets cover
  std::mt19937 random(2);
  std::uniform_real_distribution<double> exponent(std::log(1e-7), std::log(1e3));
  std::vector<double> values(5000);
  for (double& v : values) v = std::exp(exponent(random));
  return values;
}

std::vector<double> Two() { return {0.002, 0.001}; }
std::vector<double> One() { return {0.0123}; }

void PrintTo(const Distribution& d, std::ostream* os) { *os << d.name; }

class FrameTimeHistogramTest : public ::testing::TestWithParam<Distribution> {};

TEST_P(FrameTimeHistogramTest, PercentilesWithinTheStatedError) {
  const std::vector<double> values = GetParam().make();
  FrameTimeHistogram histogram;
  double sum = 0;
  for (double v : values) {
    histogram.Add(v);
    sum += v;
  }
  EXPECT_EQ(histogram.Count(), values.size());
  EXPECT_NEAR(histogram.Sum(), sum, 1e-9 * sum);
  for (double fraction : {0.0, 0.01, 0.25, 0.5, 0.9, 0.98, 0.99, 0.999, 1.0}) {
    const double exact = ExactPercentile(values, fraction);
    EXPECT_NEAR(histogram.Percentile(fraction), exact, FrameTimeHistogram::kRelativeError * exact)
        << "fraction " << fraction;
  }
  // The extremes are exact.
  EXPECT_EQ(histogram.Percentile(0), *std::min_element(values.begin(), values.end()));
  EXPECT_EQ(histogram.Percentile(1), *std::max_element(values.begin(), values.end()));
}

INSTANTIATE_TEST_SUITE_P(Distributions, FrameTimeHistogramTest,
                         ::testing::Values(Distribution{"Steady", Steady},
                                           Distribution{"WithStalls", WithStalls},
                                           Distribution{"Spread", Spread}, Distribution{"Two", Two},
                                           Distribution{"One", One}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameTimeHistogram, TimesOutsideTheRangeStayOrdered) {
  FrameTimeHistogram histogram;
  EXPECT_EQ(histogram.Percentile(0.5), 0);  // none yet
  for (double v : {0.0, 1e-9, -1.0, 5e3, 1e4, 2e4, 0.001}) histogram.Add(v);
  // Sorted (a negative time counts as 0): 0, 0, 1e-9, 0.001, 5e3, 1e4, 2e4.
  EXPECT_EQ(histogram.Percentile(0), 0);
  EXPECT_LE(histogram.Percentile(2.0 / 6),
            FrameTimeHistogram::kMinSeconds * FrameTimeHistogram::kGrowth);
  EXPECT_NEAR(histogram.Percentile(0.5), 0.001, 0.001 * FrameTimeHistogram::kRelativeError);
  EXPECT_GE(histogram.Percentile(4.0 / 6), 0.99 * FrameTimeHistogram::kMaxSeconds);
  EXPECT_EQ(histogram.Percentile(1), 2e4);
}

TEST(FrameTimeHistogram, SizeDoesNotDependOnTheFrames) {
  // The whole record is the object itself: a fixed array of counts.
  EXPECT_LT(sizeof(FrameTimeHistogram), 20000u);
  FrameTimeHistogram histogram;
  for (int i = 0; i < 400000; ++i) histogram.Add(0.0007 + (i % 7) * 1e-5);
  EXPECT_EQ(histogram.Count(), 400000u);
  EXPECT_NEAR(histogram.Percentile(0.5), 0.0007 + 3e-5,
              0.00073 * FrameTimeHistogram::kRelativeError);
}

TEST(FrameTimeHistogram, FrameRateLines) {
  FrameTimeHistogram histogram;
  for (int i = 0; i < 4; ++i) histogram.Add(0.25);
  EXPECT_EQ(frame_times::FrameRateLines(histogram),
            "4 frames in 1.000 s: 4.0 frames per second\n"
            "frame time: median 250.000 ms, 99th percentile 250.000 ms\n");
}

}  // namespace
