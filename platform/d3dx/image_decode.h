// Image file bytes into pixels. The header is checked first, so that a file whose stated size
// is beyond the limits, or whose data cannot be there, is refused before anything is decoded.
// PNG is decoded through libpng with a reader that fails at the end of the bytes; BMP, JPEG and
// TGA through SDL2_image, from memory.
#pragma once

#include <d3dx9tex.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quenvail::d3dx {

// An image as 0xAARRGGBB words, top row first.
struct Pixels {
  UINT width = 0;
  UINT height = 0;
  std::vector<std::uint32_t> argb;
};

struct DecodedImage {
  Pixels image;
  bool hasAlpha = false;
  D3DXIMAGE_INFO info{};
};

// The largest image accepted, in pixels each way.
struct SizeLimit {
  UINT width = 0;
  UINT height = 0;
};

// Decodes the bytes of an image file named with `extension` (upper case, without the dot; it
// only tells a TGA, which has no signature). Empty on success; otherwise one line saying why
// there is no image, and `out` holds nothing of use.
std::string DecodeImage(const std::uint8_t* data, std::size_t size, const std::string& extension,
                        SizeLimit limit, DecodedImage& out);

}  // namespace quenvail::d3dx
