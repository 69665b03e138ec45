// Image files into textures: read safely, decoded (see image_decode.h), converted to the
// texture's format, with a box-filtered mip chain. A file that gives no texture is said once
// on standard error, with its full path and the reason; the caller goes on without it.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <d3dx9tex.h>

#include "image_decode.h"
#include "image_file.h"
#include "quenvail/d3d9_format.h"
#include "quenvail/platform_messages.h"

using quenvail::d3d9::BytesPerPixel;
using quenvail::d3d9::FullChainLength;
using quenvail::d3d9::IsSupportedTextureFormat;
using quenvail::d3d9::LevelExtent;

namespace {

using quenvail::d3dx::DecodedImage;
using quenvail::d3dx::Pixels;
using quenvail::d3dx::SizeLimit;

// What a device reports it can make; the caps of this runtime's devices when there is none.
constexpr SizeLimit kDefaultLimit = {8192, 8192, quenvail::d3dx::kMaxImagePixels};

std::string Extension(const char* file) {
  const char* dot = std::strrchr(file, '.');
  std::string ext = dot ? dot + 1 : "";
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

void Report(const char* file, const std::string& reason) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  quenvail::PrintMessageF("D3DX: cannot load the image '%s': %s", error ? file : absolute.c_str(),
                          reason.c_str());
}

// False (said on standard error) when the file cannot be read or gives no image within limit.
bool LoadImageFile(const char* file, SizeLimit limit, DecodedImage& out) {
  const quenvail::d3dx::FileBytes read = quenvail::d3dx::ReadImageFile(file);
  std::string error = read.error;
  if (error.empty()) {
    error = quenvail::d3dx::DecodeImage(reinterpret_cast<const std::uint8_t*>(read.bytes.data()),
                                        read.bytes.size(), Extension(file), limit, out);
  }
  if (error.empty()) return true;
  Report(file, error);
  return false;
}

SizeLimit DeviceLimit(IDirect3DDevice9* device) {
  D3DCAPS9 caps{};
  if (FAILED(device->GetDeviceCaps(&caps)) || caps.MaxTextureWidth == 0) return kDefaultLimit;
  return {caps.MaxTextureWidth, caps.MaxTextureHeight, quenvail::d3dx::kMaxImagePixels};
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
    case D3DFMT_A1R5G5B5:
      v = (a >= 128 ? 0x8000u : 0u) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
      break;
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
      StorePixel(image.argb[std::size_t(y) * image.width + x], format,
                 row + std::size_t(x) * bytes);
    }
  }
  texture->UnlockRect(level);
  return true;
}

bool KeepsFileSize(UINT size) {
  return size == 0 || size == D3DX_DEFAULT || size == D3DX_DEFAULT_NONPOW2 ||
         size == D3DX_FROM_FILE;
}

// A texture of the image's size and format with `levels` levels, each filled from the one
// above. Default-pool textures cannot be locked: a system-memory copy is filled and sent over.
HRESULT MakeTexture(IDirect3DDevice9* device, Pixels image, UINT levels, DWORD usage,
                    D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
  const UINT w = image.width, h = image.height;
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
  *texture = filled;
  return D3D_OK;
}

}  // namespace

HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR srcFile, D3DXIMAGE_INFO* srcInfo) {
  if (!srcFile || !srcInfo) return D3DERR_INVALIDCALL;
  DecodedImage decoded;
  if (!LoadImageFile(srcFile, kDefaultLimit, decoded)) return D3DXERR_INVALIDDATA;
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
  const SizeLimit limit = DeviceLimit(device);
  DecodedImage decoded;
  if (!LoadImageFile(srcFile, limit, decoded)) return D3DXERR_INVALIDDATA;

  Pixels image = std::move(decoded.image);
  if (colorKey != 0) {
    for (std::uint32_t& p : image.argb) {
      if (p == colorKey) p = 0;
    }
  }
  const UINT w = KeepsFileSize(width) ? image.width : width;
  const UINT h = KeepsFileSize(height) ? image.height : height;
  if (w > limit.width || h > limit.height) {
    Report(srcFile, "the texture size asked for, " + std::to_string(w) + "x" + std::to_string(h) +
                        ", is beyond the device's largest");
    return D3DERR_INVALIDCALL;
  }
  if (w != image.width || h != image.height) image = ScalePoint(image, w, h);

  if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) {
    format = decoded.hasAlpha || colorKey != 0 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  }
  const UINT full = FullChainLength(w, h);
  const UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? full
                      : mipLevels == D3DX_FROM_FILE               ? 1
                                                                  : std::min(mipLevels, full);
  const HRESULT result =
      !IsSupportedTextureFormat(format)
          ? D3DERR_INVALIDCALL
          : MakeTexture(device, std::move(image), levels, usage, format, pool, texture);
  if (FAILED(result)) {
    char reason[96];
    std::snprintf(reason, sizeof reason, "the device made no texture of format %d (error 0x%08X)",
                  static_cast<int>(format), static_cast<unsigned>(result));
    Report(srcFile, reason);
    return result;
  }
  if (srcInfo) *srcInfo = decoded.info;
  return D3D_OK;
}
