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

// The most pixels one image file may give, whatever the device could make: 4096x4096 (or
// 8192x2048...), 64 MiB as 32-bit texels. A file of a few bytes can state any size (a
// run-length BMP that ends at once, a JPEG cut after its header), and decoding, converting
// and uploading an image takes about 16 bytes a pixel at the peak.
constexpr std::uint64_t kMaxImagePixels = std::uint64_t(4096) * 4096;

// The largest image accepted: pixels each way, and in all.
struct SizeLimit {
  UINT width = 0;
  UINT height = 0;
  std::uint64_t pixels = kMaxImagePixels;
};

// Decodes the bytes of an image file named with `extension` (upper case, without the dot; it
// only tells a TGA, which has no signature: under another name a TGA is known by a header whose
// fields agree, when no other format's signature matches). Empty on success; otherwise one line
// saying why there is no image, and `out` holds nothing of use.
std::string DecodeImage(const std::uint8_t* data, std::size_t size, const std::string& extension,
                        SizeLimit limit, DecodedImage& out);

}  // namespace quenvail::d3dx
