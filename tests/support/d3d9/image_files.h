// Image files written byte by byte for the loader's tests: BMPs of every depth and
// compression, TGAs, and the damaged forms a loader must survive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace d3d9_test {

using Bytes = std::vector<std::uint8_t>;

// 0xAARRGGBB pixels, top row first.
struct TestImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// A 3x2 image of six distinct opaque colours (red, green, blue / white, black, brown).
TestImage SixColours();
// The same six colours with alphas 0xFF, 0x80, 0x00 / 0x40, 0xC0, 0x10.
TestImage SixColoursWithAlpha();
// A 5x3 black and white pattern (for 1-bit files).
TestImage Checker();

enum class BmpKind {
  Rgb24,
  Rgb24TopDown,
  Core24,        // OS/2 BITMAPCOREHEADER
  Rgb32,         // BI_RGB: the fourth byte is unused
  Alpha32,       // V5 header, bit fields with an alpha mask
  Rgb16,         // BI_RGB: X1R5G5B5
  BitFields565,  // BI_BITFIELDS, R5G6B5
  Palette8,
  Palette4,
  Palette1,
  Rle8,
  Rle4,
};

// A BMP of the image; palette kinds take the image's colours into their palette.
Bytes MakeBmp(const TestImage& image, BmpKind kind);
// A BMP header stating the size, with `dataBytes` bytes of pixel data after it.
Bytes MakeBmpHeader(std::int32_t width, std::int32_t height, int bits, std::size_t dataBytes);
enum class PngKind {
  Rgb8,
  Rgba8,
  Grey8,  // the red channel as grey
  GreyAlpha8,
  Palette8,
  PaletteAlpha8,  // a tRNS chunk gives the palette's alphas
  Rgb16,
  Grey1,  // black and white: red below 128 is black
  Rgba8Interlaced,
};

// A PNG of the image, its data in stored (uncompressed) deflate blocks.
Bytes MakePng(const TestImage& image, PngKind kind);
// The PNG with pHYs, gAMA and tEXt chunks after its IHDR, as many encoders write them.
Bytes WithAncillaryChunks(const Bytes& png);
// The CRC of PNG chunks (ISO 3309).
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size);

// An uncompressed TGA, 24 or 32 bits, rows stored bottom-up.
Bytes MakeTga(const TestImage& image, int bits);

void WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace d3d9_test
