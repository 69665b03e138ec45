// Frame times kept in a fixed-size logarithmic histogram, so that memory stays the same however
// many frames are timed, with the figures quenvail-render and the reference loop print.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace frame_times {

class FrameTimeHistogram {
 public:
  // Times from kMinSeconds to kMaxSeconds fall in buckets kGrowth wide (each bucket's upper
  // edge is kGrowth times its lower); shorter and longer ones in the first and last bucket.
  static constexpr double kMinSeconds = 1e-7;
  static constexpr double kMaxSeconds = 1e3;
  static constexpr double kGrowth = 1.01;
  // A percentile is the middle of its bucket (geometrically), so within this fraction of the
  // exact order statistic for times in the range (shorter ones within kMinSeconds); the
  // smallest and largest are exact. 2315 buckets of 8 bytes: 18.5 KB.
  static constexpr double kRelativeError = 0.005;

  void Add(double seconds);
  std::uint64_t Count() const { return count_; }
  double Sum() const { return sum_; }
  // The time at the fraction (0 to 1) of the sorted times, nearest rank (the time of rank
  // round(fraction * (Count() - 1))); 0 when there are none.
  double Percentile(double fraction) const;

 private:
  // The fewest buckets for which kMinSeconds * kGrowth^kBuckets reaches kMaxSeconds.
  static constexpr std::size_t kBuckets = 2315;
  std::array<std::uint64_t, kBuckets> counts_{};
  std::uint64_t count_ = 0;
  double sum_ = 0;
  double min_ = 0;
  double max_ = 0;
};

// "N frames in S s: F frames per second" ("1 frame in ...") and "frame time: median M ms, 99th
// percentile P ms", each ending in a new line.
std::string FrameRateLines(const FrameTimeHistogram& times);

}  // namespace frame_times
