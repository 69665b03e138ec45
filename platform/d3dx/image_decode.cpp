#include "image_decode.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace quenvail::d3dx {
namespace {

std::uint32_t ReadLe32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t ReadLe16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint16_t ReadBe16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }
std::uint32_t ReadBe32(const std::uint8_t* p) {
  return std::uint32_t(ReadBe16(p)) << 16 | ReadBe16(p + 2);
}

std::string SizeText(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// Empty when the stated size is a real image within the limit. Over it, whichever bound it
// passes, the one line names the whole limit, so two refusals never seem to disagree on it.
std::string CheckSize(std::int64_t width, std::int64_t height, SizeLimit limit) {
  if (width < 1 || height < 1) return "bad image size " + SizeText(width, height);
  if (width > limit.width || height > limit.height ||
      std::uint64_t(width) * std::uint64_t(height) > limit.pixels) {
    return "image size " + SizeText(width, height) + " is beyond the largest image loaded, " +
           SizeText(limit.width, limit.height) + " with at most " + std::to_string(limit.pixels) +
           " pixels";
  }
  return {};
}

std::string Truncated(const char* what, std::uint64_t needed, std::size_t size) {
  return std::string("truncated ") + what + ": " + std::to_string(needed) + " bytes needed, " +
         std::to_string(size) + " in the file";
}

// ---- BMP -------------------------------------------------------------------------------

bool KnownBmpHeaderSize(std::uint32_t size) {
  for (std::uint32_t known : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
    if (size == known) return true;
  }
  return false;
}

bool BmpCompressionFits(std::uint32_t compression, int bits) {
  switch (compression) {
    case 0: return true;                      // rows as they are
    case 1: return bits == 8;                 // run-length, 8 bits
    case 2: return bits == 4;                 // run-length, 4 bits
    case 3:                                   // bit fields
    case 6: return bits == 16 || bits == 32;  // bit fields with alpha
    default: return false;
  }
}

// The header of a BMP: size, depth and compression sane, the pixel data inside the file
// (all of it, when it is not run-length encoded).
std::string InspectBmp(const std::uint8_t* h, std::size_t n, SizeLimit limit, DecodedImage& out,
                       bool& bmpAlpha) {
  out.info.ImageFileFormat = D3DXIFF_BMP;
  if (n < 18) return Truncated("BMP header", 18, n);
  const std::uint32_t headerSize = ReadLe32(h + 14);
  if (!KnownBmpHeaderSize(headerSize))
    return "unknown BMP header size " + std::to_string(headerSize);
  if (n < 14 + headerSize) return Truncated("BMP header", 14 + headerSize, n);
  std::int64_t width, height;
  int bits;
  std::uint32_t compression = 0;
  if (headerSize == 12) {
    width = ReadLe16(h + 18);
    height = ReadLe16(h + 20);
    bits = ReadLe16(h + 24);
  } else {
    width = static_cast<std::int32_t>(ReadLe32(h + 18));
    height = static_cast<std::int32_t>(ReadLe32(h + 22));
    bits = ReadLe16(h + 28);
    compression = ReadLe32(h + 30);
    // Alpha only where the file gives an alpha mask (a V3 header or later, bit fields).
    bmpAlpha = headerSize >= 56 && (compression == 3 || compression == 6) && ReadLe32(h + 66) != 0;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return "unsupported BMP bit depth " + std::to_string(bits);
  }
  if (!BmpCompressionFits(compression, bits)) {
    return "unsupported BMP compression " + std::to_string(compression) + " at " +
           std::to_string(bits) + " bits";
  }
  if (height < 0) height = -height;  // top-down rows
  if (std::string error = CheckSize(width, height, limit); !error.empty()) return error;
  const std::uint32_t offset = ReadLe32(h + 10);
  if (offset < 14 + headerSize) {
    return "BMP pixel data offset " + std::to_string(offset) + " is inside the header (" +
           std::to_string(14 + headerSize) + " bytes)";
  }
  if (offset >= n) {
    return "BMP pixel data offset " + std::to_string(offset) + " is past the end of the file (" +
           std::to_string(n) + " bytes)";
  }
  if (compression != 1 && compression != 2) {
    const std::uint64_t rowBytes = (std::uint64_t(width) * bits + 31) / 32 * 4;
    const std::uint64_t needed = std::uint64_t(offset) + rowBytes * std::uint64_t(height);
    if (needed > n) return Truncated("BMP pixel data", needed, n);
  }
  out.info.Format = bits == 32   ? (bmpAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8)
                    : bits == 24 ? D3DFMT_R8G8B8
                    : bits == 16 ? D3DFMT_X1R5G5B5
                                 : D3DFMT_P8;
  return {};
}

// ---- JPEG ------------------------------------------------------------------------------

// The size in the JPEG's first frame header (SOFn); a file with none is no image.
std::string InspectJpeg(const std::uint8_t* h, std::size_t n, SizeLimit limit, DecodedImage& out) {
  out.info.ImageFileFormat = D3DXIFF_JPG;
  std::size_t at = 2;
  while (at + 4 <= n && h[at] == 0xFF) {
    const std::uint8_t marker = h[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const std::size_t length = ReadBe16(h + at + 2);
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > n) break;
      return CheckSize(ReadBe16(h + at + 7), ReadBe16(h + at + 5), limit);
    }
    if (length < 2) break;
    at += 2 + length;
  }
  return "no JPEG frame header";
}

// ---- TGA -------------------------------------------------------------------------------

// Whether the first bytes make a TGA header whose fields agree with each other: a known image
// type, a colour map exactly when the type has one, a depth that type can have, the reserved
// bits clear, and the header's own parts inside the file. A TGA has no signature; this is how a
// file of another name is known as one.
bool TgaHeaderConsistent(const std::uint8_t* h, std::size_t n) {
  if (n < 18) return false;
  const int type = h[2] & ~8;  // 8: run-length encoded
  if ((h[2] & ~11) != 0 || type < 1 || type > 3) return false;
  const bool paletted = type == 1;
  const int mapType = h[1], mapEntryBits = h[7], bits = h[16], descriptor = h[17];
  const std::uint16_t mapLength = ReadLe16(h + 5);
  if (mapType != (paletted ? 1 : 0)) return false;
  if (paletted ? mapLength == 0 || (mapEntryBits != 15 && mapEntryBits != 16 &&
                                    mapEntryBits != 24 && mapEntryBits != 32)
               : mapLength != 0 || mapEntryBits != 0)
    return false;
  const bool depthFits =
      type == 2 ? bits == 15 || bits == 16 || bits == 24 || bits == 32 : bits == 8 || bits == 16;
  if (!depthFits || (descriptor & 0xC0) != 0 || (descriptor & 0x0F) > 8) return false;
  if (ReadLe16(h + 12) == 0 || ReadLe16(h + 14) == 0) return false;
  return 18u + h[0] + std::size_t(mapLength) * ((mapEntryBits + 7) / 8) <= n;
}

std::string InspectTga(const std::uint8_t* h, std::size_t n, SizeLimit limit, DecodedImage& out) {
  out.info.ImageFileFormat = D3DXIFF_TGA;
  if (n < 18) return Truncated("TGA header", 18, n);
  const std::int64_t width = ReadLe16(h + 12), height = ReadLe16(h + 14);
  if (std::string error = CheckSize(width, height, limit); !error.empty()) return error;
  const int type = h[2], bits = h[16];
  if (type == 1 || type == 2 || type == 3) {  // uncompressed: all the pixels must be there
    const bool hasPalette = h[1] != 0;
    const std::uint64_t paletteBytes =
        hasPalette ? std::uint64_t(ReadLe16(h + 5)) * ((h[7] + 7) / 8) : 0;
    const std::uint64_t needed =
        18 + h[0] + paletteBytes + std::uint64_t(width) * height * ((bits + 7) / 8);
    if (needed > n) return Truncated("TGA pixel data", needed, n);
  }
  return {};
}

// ---- PNG through libpng ----------------------------------------------------------------

// The bytes libpng reads, and the reason it gave up.
struct PngSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
  char error[160];
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > source->size - source->at) png_error(png, "the file ends early");
  std::memcpy(out, source->data + source->at, count);
  source->at += count;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->error, sizeof source->error, "bad PNG: %s", message);
  png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}

// An error inside libpng leaves these two through longjmp: they hold only trivially
// destructible locals, and nothing is read from them after the jump.
bool ReadPngHeader(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  return true;
}

// Rows as B, G, R, A bytes (0xAARRGGBB words), every pass of an interlaced file, then the
// chunks up to IEND, so that a file cut anywhere is refused.
bool ReadPngPixels(png_structp png, png_infop info, std::uint32_t* pixels, png_uint_32 width,
                   png_uint_32 height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, transparency to alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, reinterpret_cast<png_bytep>(pixels + std::size_t(y) * width), nullptr);
    }
  }
  png_read_end(png, nullptr);
  return true;
}

class PngReader {
 public:
  explicit PngReader(PngSource& source)
      : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnPngError, IgnorePngWarning)),
        info_(png_ ? png_create_info_struct(png_) : nullptr) {
    if (info_) png_set_read_fn(png_, &source, ReadPngBytes);
  }
  ~PngReader() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_;
  png_infop info_;
};

std::string DecodePng(const std::uint8_t* data, std::size_t size, SizeLimit limit,
                      DecodedImage& out) {
  out.info.ImageFileFormat = D3DXIFF_PNG;
  // The size from the IHDR chunk, which comes first: libpng reads on to the image data before
  // it tells the size.
  if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
    if (std::string error = CheckSize(ReadBe32(data + 16), ReadBe32(data + 20), limit);
        !error.empty()) {
      return error;
    }
  }
  PngSource source{data, size, 0, "bad PNG"};
  PngReader reader(source);
  if (!reader.info()) return "out of memory for the PNG decoder";
  png_uint_32 width = 0, height = 0;
  if (!ReadPngHeader(reader.png(), reader.info(), width, height)) return source.error;
  const png_byte colour = png_get_color_type(reader.png(), reader.info());
  out.hasAlpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 ||
                 png_get_valid(reader.png(), reader.info(), PNG_INFO_tRNS) != 0;
  Pixels& image = out.image;
  image.argb.assign(std::size_t(width) * height, 0);
  if (!ReadPngPixels(reader.png(), reader.info(), image.argb.data(), width, height)) {
    image.argb.clear();
    return source.error;
  }
  image.width = width;
  image.height = height;
  return {};
}

// ---- BMP, JPEG and TGA through SDL2_image ------------------------------------------------

bool SurfaceHasAlpha(SDL_Surface* surface) {
  if (SDL_HasColorKey(surface)) return true;
  const SDL_PixelFormat* f = surface->format;
  if (f->palette) {
    for (int i = 0; i < f->palette->ncolors; ++i) {
      if (f->palette->colors[i].a != 255) return true;
    }
    return false;
  }
  return f->Amask != 0;
}

// SDL's last error as one line.
std::string SdlError(const char* format) {
  std::string error = std::string("bad ") + format + ": " + SDL_GetError();
  for (char& c : error) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return error;
}

// SDL2_image's loader of one format. Its typed entry point is not used: it tries every format
// it knows by content first (SVG, XCF, PCX...), whatever the type asked for.
struct SdlFormat {
  const char* name;
  SDL_Surface* (*load)(SDL_RWops*);
};
constexpr SdlFormat kBmp{"BMP", IMG_LoadBMP_RW};
constexpr SdlFormat kJpeg{"JPEG", IMG_LoadJPG_RW};
constexpr SdlFormat kTga{"TGA", IMG_LoadTGA_RW};

std::string DecodeWithSdl(const std::uint8_t* data, std::size_t size, SdlFormat format,
                          SizeLimit limit, bool bmpAlpha, DecodedImage& out) {
  static const bool initialised = (IMG_Init(IMG_INIT_JPG), true);
  (void)initialised;
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) return SdlError(format.name);
  SDL_Surface* decoded = format.load(rw);
  SDL_RWclose(rw);
  if (!decoded) return SdlError(format.name);
  if (std::string error = CheckSize(decoded->w, decoded->h, limit); !error.empty()) {
    SDL_FreeSurface(decoded);
    return error;
  }
  out.hasAlpha = out.info.ImageFileFormat == D3DXIFF_BMP ? bmpAlpha : SurfaceHasAlpha(decoded);
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(decoded);
  if (!argb) return SdlError(format.name);
  Pixels& image = out.image;
  image.width = static_cast<UINT>(argb->w);
  image.height = static_cast<UINT>(argb->h);
  image.argb.resize(std::size_t(image.width) * image.height);
  SDL_LockSurface(argb);
  for (UINT y = 0; y < image.height; ++y) {
    std::memcpy(&image.argb[std::size_t(y) * image.width],
                static_cast<const std::uint8_t*>(argb->pixels) + std::size_t(y) * argb->pitch,
                std::size_t(image.width) * 4);
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return {};
}

std::string DecodeAny(const std::uint8_t* data, std::size_t size, const std::string& extension,
                      SizeLimit limit, DecodedImage& out) {
  if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) {
    return DecodePng(data, size, limit, out);
  }
  bool bmpAlpha = false;
  SdlFormat format{};
  std::string error;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    format = kBmp;
    error = InspectBmp(data, size, limit, out, bmpAlpha);
  } else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    format = kJpeg;
    error = InspectJpeg(data, size, limit, out);
  } else if (extension == "TGA" || TgaHeaderConsistent(data, size)) {
    format = kTga;
    error = InspectTga(data, size, limit, out);
  } else {
    return size == 0 ? "the file is empty" : "not a BMP, PNG, JPEG or TGA image";
  }
  if (!error.empty()) return error;
  return DecodeWithSdl(data, size, format, limit, bmpAlpha, out);
}

}  // namespace

std::string DecodeImage(const std::uint8_t* data, std::size_t size, const std::string& extension,
                        SizeLimit limit, DecodedImage& out) {
  out = {};
  out.info.Format = D3DFMT_UNKNOWN;
  std::string error;
  try {
    error = DecodeAny(data, size, extension, limit, out);
  } catch (const std::bad_alloc&) {
    error = "out of memory for the image";
  }
  if (!error.empty()) {
    out.image = {};
    return error;
  }
  Pixels& image = out.image;
  if (!out.hasAlpha) {
    for (std::uint32_t& p : image.argb) p |= 0xFF000000u;
  }
  out.info.Width = image.width;
  out.info.Height = image.height;
  out.info.Depth = 1;
  out.info.MipLevels = 1;
  out.info.ResourceType = D3DRTYPE_TEXTURE;
  if (out.info.Format == D3DFMT_UNKNOWN) {
    out.info.Format = out.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  }
  return {};
}

}  // namespace quenvail::d3dx
