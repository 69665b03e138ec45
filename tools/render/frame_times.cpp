#include "frame_times.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace frame_times {

namespace {

const double kLogGrowth = std::log(FrameTimeHistogram::kGrowth);

}  // namespace

void FrameTimeHistogram::Add(double seconds) {
  if (!(seconds >= 0)) seconds = 0;  // a NaN or a clock step backwards counts as no time
  std::size_t bucket = 0;
  if (seconds > kMinSeconds) {
    const double index = std::log(seconds / kMinSeconds) / kLogGrowth;
    bucket = std::min(static_cast<std::size_t>(index), kBuckets - 1);
  }
  ++counts_[bucket];
  min_ = count_ == 0 ? seconds : std::min(min_, seconds);
  max_ = count_ == 0 ? seconds : std::max(max_, seconds);
  ++count_;
  sum_ += seconds;
}

double FrameTimeHistogram::Percentile(double fraction) const {
  if (count_ == 0) return 0;
  fraction = std::clamp(fraction, 0.0, 1.0);
  const auto rank = static_cast<std::uint64_t>(fraction * static_cast<double>(count_ - 1) + 0.5);
  if (rank == 0) return min_;
  if (rank == count_ - 1) return max_;
  std::uint64_t below = 0;
  std::size_t bucket = 0;
  while (below + counts_[bucket] <= rank) below += counts_[bucket++];
  const double middle = kMinSeconds * std::exp((static_cast<double>(bucket) + 0.5) * kLogGrowth);
  return std::clamp(middle, min_, max_);
}

std::string FrameRateLines(const FrameTimeHistogram& times) {
  char text[256];
  const double sum = times.Sum();
  std::snprintf(text, sizeof text,
                "%llu %s in %.3f s: %.1f frames per second\n"
                "frame time: median %.3f ms, 99th percentile %.3f ms\n",
                static_cast<unsigned long long>(times.Count()),
                times.Count() == 1 ? "frame" : "frames", sum,
                sum > 0 ? static_cast<double>(times.Count()) / sum : 0.0,
                times.Percentile(0.5) * 1e3, times.Percentile(0.99) * 1e3);
  return text;
}

}  // namespace frame_times
