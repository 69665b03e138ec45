// Image files into textures: decoded by SDL2_image, converted to the texture's format, with
// a box-filtered mip chain.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <d3dx9tex.h>

#include "format.h"

using quenvail::d3d9::BytesPerPixel;
using quenvail::d3d9::FullChainLength;
using quenvail::d3d9::IsSupportedTextureFormat;
using quenvail::d3d9::LevelExtent;

namespace {

constexpr UINT kMaxExtent = 16384;

// An image as 0xAARRGGBB words, top row first.
struct Pixels {
  UINT width = 0;
  UINT height = 0;
  std::vector<std::uint32_t> argb;
};

struct DecodedFile {
  Pixels image;
  bool hasAlpha = false;
  D3DXIMAGE_INFO info{};
};

std::uint32_t ReadLe32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint32_t ReadBe32(const std::uint8_t* p) {
  return std::uint32_t(p[3]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16 |
         std::uint32_t(p[0]) << 24;
}
std::uint16_t ReadLe16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

bool SaneExtent(std::int64_t w, std::int64_t h) {
  return w >= 1 && h >= 1 && w <= kMaxExtent && h <= kMaxExtent;
}

std::string Extension(const char* file) {
  const char* dot = std::strrchr(file, '.');
  std::string ext = dot ? dot + 1 : "";
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

// The size in the first frame header (SOFn) of a JPEG's first bytes; true when no frame
// header lies within them (the decoder then finds the size itself).
bool JpegFrameSane(const std::uint8_t* h, std::size_t n) {
  std::size_t at = 2;
  while (at + 4 <= n && h[at] == 0xFF) {
    const std::uint8_t marker = h[at + 1];
    const std::size_t length = std::size_t(h[at + 2]) << 8 | h[at + 3];
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                       marker != 0xCC;
    if (frame) {
      if (at + 9 > n) return true;
      const std::uint32_t height = std::uint32_t(h[at + 5]) << 8 | h[at + 6];
      const std::uint32_t width = std::uint32_t(h[at + 7]) << 8 | h[at + 8];
      return SaneExtent(width, height);
    }
    if (length < 2) return false;
    at += 2 + length;
  }
  return true;
}

// What the header says, before anything is decoded: the file type, whether a BMP carries
// alpha, and false when the stated size is absurd (so no huge image is ever allocated).
bool InspectHeader(const std::uint8_t* h, std::size_t n, const std::string& ext,
                   D3DXIMAGE_INFO& info, bool& bmpAlpha) {
  bmpAlpha = false;
  if (n >= 26 && h[0] == 'B' && h[1] == 'M') {
    info.ImageFileFormat = D3DXIFF_BMP;
    const std::uint32_t headerSize = ReadLe32(h + 14);
    std::int64_t w, ht;
    int bits;
    if (headerSize == 12) {
      w = ReadLe16(h + 18);
      ht = ReadLe16(h + 20);
      bits = ReadLe16(h + 24);
    } else {
      if (n < 54) return false;
      w = static_cast<std::int32_t>(ReadLe32(h + 18));
      ht = static_cast<std::int32_t>(ReadLe32(h + 22));
      bits = ReadLe16(h + 28);
      const std::uint32_t compression = ReadLe32(h + 30);
      // Alpha only where the file gives an alpha mask (a V3 header or later, bit fields).
      const bool bitFields = compression == 3 || compression == 6;
      if (headerSize >= 56 && bitFields && n >= 70 && ReadLe32(h + 66) != 0) bmpAlpha = true;
    }
    if (ht < 0) ht = -ht;  // top-down rows
    info.Format = bits == 32   ? (bmpAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8)
                  : bits == 24 ? D3DFMT_R8G8B8
                  : bits == 16 ? D3DFMT_X1R5G5B5
                               : D3DFMT_P8;
    return SaneExtent(w, ht);
  }
  if (n >= 24 && std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0) {
    info.ImageFileFormat = D3DXIFF_PNG;
    return SaneExtent(ReadBe32(h + 16), ReadBe32(h + 20));
  }
  if (n >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) {
    info.ImageFileFormat = D3DXIFF_JPG;
    return JpegFrameSane(h, n);
  }
  if (ext == "TGA" && n >= 18) {
    info.ImageFileFormat = D3DXIFF_TGA;
    return SaneExtent(ReadLe16(h + 12), ReadLe16(h + 14));
  }
  return ext == "TGA";  // a TGA too short for its header fails in the decoder
}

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

// False when the file cannot be read or decoded, or its size is absurd.
bool DecodeFile(const char* file, DecodedFile& out) {
  static const bool initialised = (IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG), true);
  (void)initialised;
  SDL_RWops* rw = SDL_RWFromFile(file, "rb");
  if (!rw) return false;
  // Enough of the file for any header we inspect (a JPEG's frame header may follow large
  // metadata blocks).
  std::vector<std::uint8_t> header(65536);
  const std::size_t n = SDL_RWread(rw, header.data(), 1, header.size());
  const std::string ext = Extension(file);
  bool bmpAlpha = false;
  out.info = {};
  out.info.Format = D3DFMT_UNKNOWN;
  if (!InspectHeader(header.data(), n, ext, out.info, bmpAlpha) ||
      SDL_RWseek(rw, 0, RW_SEEK_SET) != 0) {
    SDL_RWclose(rw);
    return false;
  }
  SDL_Surface* decoded = IMG_LoadTyped_RW(rw, 1, ext.c_str());
  if (!decoded) return false;
  if (!SaneExtent(decoded->w, decoded->h)) {
    SDL_FreeSurface(decoded);
    return false;
  }
  out.hasAlpha = out.info.ImageFileFormat == D3DXIFF_BMP ? bmpAlpha : SurfaceHasAlpha(decoded);
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(decoded);
  if (!argb) return false;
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
  return true;
}

Pixels ScalePoint(const Pixels& source, UINT width, UINT height) {
  Pixels out{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
  for (UINT y = 0; y < height; ++y) {
    const UINT sy = static_cast<UINT>(std::uint64_t(y) * source.height / height);
    for (UINT x = 0; x < width; ++x) {
      const UINT sx = static_cast<UINT>(std::uint64_t(x) * source.width / width);
      out.argb[std::size_t(y) * width + x] = source.argb[std::size_t(sy) * source.width + sx];
    }
  }
  return out;
}

// The next level down: each texel the rounded mean of the (up to) 2x2 texels above it.
Pixels HalveBox(const Pixels& source) {
  const UINT width = LevelExtent(source.width, 1), height = LevelExtent(source.height, 1);
  Pixels out{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
  for (UINT y = 0; y < height; ++y) {
    for (UINT x = 0; x < width; ++x) {
      unsigned sum[4] = {0, 0, 0, 0};
      unsigned count = 0;
      for (UINT dy = 0; dy < 2; ++dy) {
        for (UINT dx = 0; dx < 2; ++dx) {
          const UINT sx = std::min(source.width - 1, 2 * x + dx);
          const UINT sy = std::min(source.height - 1, 2 * y + dy);
          const std::uint32_t p = source.argb[std::size_t(sy) * source.width + sx];
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
          ++count;
        }
      }
      std::uint32_t p = 0;
      for (int c = 0; c < 4; ++c) p |= ((sum[c] + count / 2) / count) << (8 * c);
      out.argb[std::size_t(y) * width + x] = p;
    }
  }
  return out;
}

// One 0xAARRGGBB pixel in the texture format, little-endian.
void StorePixel(std::uint32_t p, D3DFORMAT format, std::uint8_t* out) {
  const unsigned a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  std::uint32_t v = 0;
  switch (format) {
    case D3DFMT_A8R8G8B8: v = p; break;
    case D3DFMT_X8R8G8B8: v = p | 0xFF000000u; break;
    case D3DFMT_A8B8G8R8: v = a << 24 | b << 16 | g << 8 | r; break;
    case D3DFMT_X8B8G8R8: v = 0xFF000000u | b << 16 | g << 8 | r; break;
    case D3DFMT_R5G6B5: v = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3); break;
    case D3DFMT_X1R5G5B5: v = 0x8000u | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); break;
    case D3DFMT_A1R5G5B5: v = (a >= 128 ? 0x8000u : 0u) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); break;
    case D3DFMT_A4R4G4B4: v = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4); break;
    case D3DFMT_L8: v = (r * 299 + g * 587 + b * 114 + 500) / 1000; break;
    case D3DFMT_A8: v = a; break;
    case D3DFMT_A8L8: v = a << 8 | (r * 299 + g * 587 + b * 114 + 500) / 1000; break;
    default: break;
  }
  std::memcpy(out, &v, static_cast<std::size_t>(BytesPerPixel(format)));
}

bool FillLevel(IDirect3DTexture9* texture, UINT level, const Pixels& image, D3DFORMAT format) {
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->LockRect(level, &locked, nullptr, 0))) return false;
  const int bytes = BytesPerPixel(format);
  for (UINT y = 0; y < image.height; ++y) {
    auto* row = static_cast<std::uint8_t*>(locked.pBits) + std::size_t(y) * locked.Pitch;
    for (UINT x = 0; x < image.width; ++x) {
      StorePixel(image.argb[std::size_t(y) * image.width + x], format, row + std::size_t(x) * bytes);
    }
  }
  texture->UnlockRect(level);
  return true;
}

bool KeepsFileSize(UINT size) {
  return size == 0 || size == D3DX_DEFAULT || size == D3DX_DEFAULT_NONPOW2 || size == D3DX_FROM_FILE;
}

}  // namespace

HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR srcFile, D3DXIMAGE_INFO* srcInfo) {
  if (!srcFile || !srcInfo) return D3DERR_INVALIDCALL;
  DecodedFile decoded;
  if (!DecodeFile(srcFile, decoded)) return D3DXERR_INVALIDDATA;
  *srcInfo = decoded.info;
  return D3D_OK;
}

HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 device, LPCSTR srcFile,
                                          LPDIRECT3DTEXTURE9* texture) {
  return D3DXCreateTextureFromFileExA(device, srcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                      0, nullptr, nullptr, texture);
}

HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 device, LPCSTR srcFile, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool, DWORD, DWORD,
                                            D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                            PALETTEENTRY*, LPDIRECT3DTEXTURE9* texture) {
  if (!device || !srcFile || !texture) return D3DERR_INVALIDCALL;
  DecodedFile decoded;
  if (!DecodeFile(srcFile, decoded)) return D3DXERR_INVALIDDATA;

  Pixels image = std::move(decoded.image);
  if (colorKey != 0) {
    for (std::uint32_t& p : image.argb) {
      if (p == colorKey) p = 0;
    }
  }
  const UINT w = KeepsFileSize(width) ? image.width : width;
  const UINT h = KeepsFileSize(height) ? image.height : height;
  if (!SaneExtent(w, h)) return D3DERR_INVALIDCALL;
  if (w != image.width || h != image.height) image = ScalePoint(image, w, h);

  if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) {
    format = decoded.hasAlpha || colorKey != 0 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  }
  if (!IsSupportedTextureFormat(format)) return D3DERR_INVALIDCALL;
  const UINT full = FullChainLength(w, h);
  const UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? full
                      : mipLevels == D3DX_FROM_FILE               ? 1
                                                                  : std::min(mipLevels, full);

  // Default-pool textures cannot be locked: fill a system-memory copy and send it over.
  const bool staged = pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC);
  IDirect3DTexture9* filled = nullptr;
  HRESULT result = device->CreateTexture(w, h, levels, staged ? 0 : usage, format,
                                         staged ? D3DPOOL_SYSTEMMEM : pool, &filled, nullptr);
  if (FAILED(result)) return result;
  for (UINT level = 0; level < levels; ++level) {
    if (level > 0) image = HalveBox(image);
    if (!FillLevel(filled, level, image, format)) {
      filled->Release();
      return D3DERR_INVALIDCALL;
    }
  }
  if (staged) {
    IDirect3DTexture9* target = nullptr;
    result = device->CreateTexture(w, h, levels, usage, format, pool, &target, nullptr);
    if (SUCCEEDED(result)) result = device->UpdateTexture(filled, target);
    filled->Release();
    if (FAILED(result)) {
      if (target) target->Release();
      return result;
    }
    filled = target;
  }
  if (srcInfo) *srcInfo = decoded.info;
  *texture = filled;
  return D3D_OK;
}
