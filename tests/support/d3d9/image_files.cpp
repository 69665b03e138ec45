#include "image_files.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace d3d9_test {
namespace {

void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

std::vector<std::uint32_t> Palette(const TestImage& image) {
  std::vector<std::uint32_t> palette;
  for (std::uint32_t p : image.pixels) {
    bool seen = false;
    for (std::uint32_t q : palette) seen |= q == p;
    if (!seen) palette.push_back(p);
  }
  return palette;
}

int IndexOf(const std::vector<std::uint32_t>& palette, std::uint32_t p) {
  for (std::size_t i = 0; i < palette.size(); ++i) {
    if (palette[i] == p) return static_cast<int>(i);
  }
  return 0;
}

// Rows bottom-up, each padded to 4 bytes.
Bytes PackRows(const TestImage& image, int bits, const std::vector<std::uint32_t>& palette,
               bool topDown) {
  Bytes data;
  for (int r = 0; r < image.height; ++r) {
    const int y = topDown ? r : image.height - 1 - r;
    Bytes row;
    int bitBuffer = 0, bitCount = 0;
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.At(x, y);
      const std::uint32_t red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
      switch (bits) {
        case 32: Put32(row, p); break;
        case 24:
          row.push_back(blue);
          row.push_back(green);
          row.push_back(red);
          break;
        case 16: Put16(row, (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3); break;
        case 565: Put16(row, (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3); break;
        default: {  // 8, 4, 1: palette indices, the first pixel in the high bits
          const int b = bits;
          bitBuffer = bitBuffer << b | IndexOf(palette, p);
          bitCount += b;
          if (bitCount == 8) {
            row.push_back(static_cast<std::uint8_t>(bitBuffer));
            bitBuffer = bitCount = 0;
          }
        }
      }
    }
    if (bitCount > 0) row.push_back(static_cast<std::uint8_t>(bitBuffer << (8 - bitCount)));
    while (row.size() % 4) row.push_back(0);
    data.insert(data.end(), row.begin(), row.end());
  }
  return data;
}

// Run-length rows, bottom-up: one run per pixel pair of equal colour, else single runs.
Bytes EncodeRle(const TestImage& image, const std::vector<std::uint32_t>& palette, bool four) {
  Bytes data;
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width;) {
      const int index = IndexOf(palette, image.At(x, y));
      int run = 1;
      while (x + run < image.width && IndexOf(palette, image.At(x + run, y)) == index && run < 255)
        ++run;
      data.push_back(static_cast<std::uint8_t>(run));
      data.push_back(static_cast<std::uint8_t>(four ? index << 4 | index : index));
      x += run;
    }
    data.push_back(0);  // end of line
    data.push_back(0);
  }
  data.push_back(0);  // end of bitmap
  data.push_back(1);
  return data;
}

void PutBe32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * i)));
}

void PutChunk(Bytes& png, const char* type, const Bytes& data) {
  PutBe32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBe32(png, Crc32(&png[start], png.size() - start));
}

// A zlib stream of stored blocks.
Bytes Zlib(const Bytes& raw) {
  Bytes z = {0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    Put16(z, static_cast<std::uint32_t>(n));
    Put16(z, static_cast<std::uint32_t>(~n & 0xFFFF));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBe32(z, b << 16 | a);
  return z;
}

// One pixel's bytes in a PNG scanline (not for 1-bit kinds).
void PutPngPixel(Bytes& row, std::uint32_t p, PngKind kind,
                 const std::vector<std::uint32_t>& palette) {
  const std::uint8_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  switch (kind) {
    case PngKind::Rgb8: row.insert(row.end(), {r, g, b}); break;
    case PngKind::Rgba8:
    case PngKind::Rgba8Interlaced: row.insert(row.end(), {r, g, b, a}); break;
    case PngKind::Grey8: row.push_back(r); break;
    case PngKind::GreyAlpha8: row.insert(row.end(), {r, a}); break;
    case PngKind::Palette8:
    case PngKind::PaletteAlpha8:
      row.push_back(static_cast<std::uint8_t>(IndexOf(palette, p)));
      break;
    case PngKind::Rgb16: row.insert(row.end(), {r, r, g, g, b, b}); break;
    case PngKind::Grey1: break;
  }
}

// The scanlines of the pixels at (x0 + i*dx, y0 + j*dy), each led by filter byte 0.
void PutScanlines(Bytes& raw, const TestImage& image, PngKind kind,
                  const std::vector<std::uint32_t>& palette, int x0, int y0, int dx, int dy) {
  for (int y = y0; y < image.height; y += dy) {
    if (x0 >= image.width) return;
    raw.push_back(0);
    int bits = 0, count = 0;
    for (int x = x0; x < image.width; x += dx) {
      if (kind == PngKind::Grey1) {
        bits = bits << 1 | (((image.At(x, y) >> 16) & 0xFF) >= 128);
        if (++count == 8) raw.push_back(static_cast<std::uint8_t>(bits)), bits = count = 0;
      } else {
        PutPngPixel(raw, image.At(x, y), kind, palette);
      }
    }
    if (count > 0) raw.push_back(static_cast<std::uint8_t>(bits << (8 - count)));
  }
}

}  // namespace

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320u : 0u);
  }
  return ~crc;
}

Bytes MakePng(const TestImage& image, PngKind kind) {
  struct Layout {
    std::uint8_t depth, colourType;
  };
  const Layout layout = kind == PngKind::Rgb8            ? Layout{8, 2}
                        : kind == PngKind::Rgb16         ? Layout{16, 2}
                        : kind == PngKind::Grey8         ? Layout{8, 0}
                        : kind == PngKind::Grey1         ? Layout{1, 0}
                        : kind == PngKind::GreyAlpha8    ? Layout{8, 4}
                        : kind == PngKind::Palette8      ? Layout{8, 3}
                        : kind == PngKind::PaletteAlpha8 ? Layout{8, 3}
                                                         : Layout{8, 6};
  const bool interlaced = kind == PngKind::Rgba8Interlaced;
  const std::vector<std::uint32_t> palette =
      layout.colourType == 3 ? Palette(image) : std::vector<std::uint32_t>{};
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBe32(header, static_cast<std::uint32_t>(image.width));
  PutBe32(header, static_cast<std::uint32_t>(image.height));
  header.insert(header.end(),
                {layout.depth, layout.colourType, 0, 0, static_cast<std::uint8_t>(interlaced)});
  PutChunk(png, "IHDR", header);
  if (!palette.empty()) {
    Bytes colours, alphas;
    for (std::uint32_t p : palette) {
      colours.insert(colours.end(),
                     {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                      static_cast<std::uint8_t>(p)});
      alphas.push_back(static_cast<std::uint8_t>(p >> 24));
    }
    PutChunk(png, "PLTE", colours);
    if (kind == PngKind::PaletteAlpha8) PutChunk(png, "tRNS", alphas);
  }
  Bytes raw;
  if (interlaced) {
    static constexpr int kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& pass : kAdam7)
      PutScanlines(raw, image, kind, palette, pass[0], pass[1], pass[2], pass[3]);
  } else {
    PutScanlines(raw, image, kind, palette, 0, 0, 1, 1);
  }
  PutChunk(png, "IDAT", Zlib(raw));
  PutChunk(png, "IEND", {});
  return png;
}

Bytes WithAncillaryChunks(const Bytes& png) {
  constexpr std::size_t kAfterHeader = 8 + 12 + 13;  // the signature and the IHDR chunk
  Bytes out(png.begin(), png.begin() + kAfterHeader);
  Bytes physical, gamma;
  PutBe32(physical, 2835);
  PutBe32(physical, 2835);
  physical.push_back(1);  // per metre
  PutBe32(gamma, 45455);
  const std::string comment = std::string("Comment") + '\0' + "written by the tests";
  PutChunk(out, "pHYs", physical);
  PutChunk(out, "gAMA", gamma);
  PutChunk(out, "tEXt", Bytes(comment.begin(), comment.end()));
  out.insert(out.end(), png.begin() + kAfterHeader, png.end());
  return out;
}

TestImage SixColours() {
  return {3, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF804020}};
}

TestImage SixColoursWithAlpha() {
  return {3, 2, {0xFFFF0000, 0x8000FF00, 0x000000FF, 0x40FFFFFF, 0xC0000000, 0x10804020}};
}

TestImage Checker() {
  TestImage image{5, 3, {}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) image.pixels.push_back((x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
  }
  return image;
}

Bytes MakeBmp(const TestImage& image, BmpKind kind) {
  int bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t headerSize = 40;
  bool topDown = false;
  bool paletted = false;
  // A line per kind.
  // clang-format off
  switch (kind) {
    case BmpKind::Rgb24: break;
    case BmpKind::Rgb24TopDown: topDown = true; break;
    case BmpKind::Core24: headerSize = 12; break;
    case BmpKind::Rgb32: bits = 32; break;
    case BmpKind::Alpha32: bits = 32; compression = 3; headerSize = 124; break;
    case BmpKind::Rgb16: bits = 16; break;
    case BmpKind::BitFields565: bits = 16; compression = 3; break;
    case BmpKind::Palette8: bits = 8; paletted = true; break;
    case BmpKind::Palette4: bits = 4; paletted = true; break;
    case BmpKind::Palette1: bits = 1; paletted = true; break;
    case BmpKind::Rle8: bits = 8; compression = 1; paletted = true; break;
    case BmpKind::Rle4: bits = 4; compression = 2; paletted = true; break;
  }
  // clang-format on
  const std::vector<std::uint32_t> palette =
      paletted ? Palette(image) : std::vector<std::uint32_t>{};
  const Bytes pixels =
      compression == 1 ? EncodeRle(image, palette, false)
      : compression == 2
          ? EncodeRle(image, palette, true)
          : PackRows(image, kind == BmpKind::BitFields565 ? 565 : bits, palette, topDown);
  const bool masksAfterHeader = kind == BmpKind::BitFields565;
  const std::uint32_t paletteBytes =
      static_cast<std::uint32_t>(palette.size() * (headerSize == 12 ? 3 : 4));
  const std::uint32_t offset = 14 + headerSize + (masksAfterHeader ? 12 : 0) + paletteBytes;

  Bytes b = {'B', 'M'};
  Put32(b, offset + static_cast<std::uint32_t>(pixels.size()));
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, headerSize);
  if (headerSize == 12) {
    Put16(b, static_cast<std::uint32_t>(image.width));
    Put16(b, static_cast<std::uint32_t>(image.height));
    Put16(b, 1);
    Put16(b, static_cast<std::uint32_t>(bits));
  } else {
    Put32(b, static_cast<std::uint32_t>(image.width));
    Put32(b, static_cast<std::uint32_t>(topDown ? -image.height : image.height));
    Put16(b, 1);
    Put16(b, static_cast<std::uint32_t>(bits));
    Put32(b, compression);
    Put32(b, static_cast<std::uint32_t>(pixels.size()));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, static_cast<std::uint32_t>(palette.size()));
    Put32(b, 0);
    if (headerSize == 124) {
      Put32(b, 0x00FF0000);  // red, green, blue and alpha masks
      Put32(b, 0x0000FF00);
      Put32(b, 0x000000FF);
      Put32(b, 0xFF000000);
      Put32(b, 0x73524742);  // 'sRGB'
      while (b.size() < 14 + headerSize) b.push_back(0);
    }
  }
  if (masksAfterHeader) {
    Put32(b, 0xF800);
    Put32(b, 0x07E0);
    Put32(b, 0x001F);
  }
  for (std::uint32_t p : palette) {
    b.push_back(p & 0xFF);
    b.push_back((p >> 8) & 0xFF);
    b.push_back((p >> 16) & 0xFF);
    if (headerSize != 12) b.push_back(0);
  }
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

Bytes MakeBmpHeader(std::int32_t width, std::int32_t height, int bits, std::size_t dataBytes) {
  Bytes b = MakeBmp(SixColours(), BmpKind::Rgb24);
  b.resize(54);
  Set32(b, 18, static_cast<std::uint32_t>(width));
  Set32(b, 22, static_cast<std::uint32_t>(height));
  b[28] = static_cast<std::uint8_t>(bits);
  b.resize(54 + dataBytes, 0x55);
  return b;
}

Bytes MakeTga(const TestImage& image, int bits) {
  Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // uncompressed true colour
  Put16(b, static_cast<std::uint32_t>(image.width));
  Put16(b, static_cast<std::uint32_t>(image.height));
  b.push_back(static_cast<std::uint8_t>(bits));
  b.push_back(bits == 32 ? 8 : 0);  // alpha bits; origin bottom-left
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.At(x, y);
      b.push_back(p & 0xFF);
      b.push_back((p >> 8) & 0xFF);
      b.push_back((p >> 16) & 0xFF);
      if (bits == 32) b.push_back(p >> 24);
    }
  }
  return b;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace d3d9_test
