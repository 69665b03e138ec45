// The pixels of a PNG file, for tests that check a frame a program wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qvtest {

// 0xAARRGGBB pixels, top row first.
struct PngPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // empty when the file could not be read
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

PngPixels ReadPng(const std::filesystem::path& path);

}  // namespace qvtest
