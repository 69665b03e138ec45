#include "png_file.h"

#include <png.h>

#include <bit>

namespace qvtest {

PngPixels ReadPng(const std::filesystem::path& path) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  PngPixels read;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return read;
  // BGRA bytes are one little-endian 0xAARRGGBB word per pixel.
  static_assert(std::endian::native == std::endian::little);
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint32_t> pixels(std::size_t(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return read;
  }
  read.width = static_cast<int>(image.width);
  read.height = static_cast<int>(image.height);
  read.pixels = std::move(pixels);
  return read;
}

}  // namespace qvtest
