// Surfaces: plain system-memory images (CreateOffscreenPlainSurface, the target of
// GetRenderTargetData), levels of a texture, and the back buffer (not lockable).
#pragma once

#include <vector>

#include "device_child.h"

namespace quenvail::d3d9 {

class Texture;

// Points `locked` at `rect` (the whole image when null) of a width x height image kept tightly,
// rows top-down, in `pixels`; D3DERR_INVALIDCALL, leaving `locked` as it was, when the
// rectangle is empty or reaches outside the image.
HRESULT LockPixels(std::vector<BYTE>& pixels, UINT width, UINT height, int bytesPerPixel,
                   const RECT* rect, D3DLOCKED_RECT& locked);

class Surface final : public Resource<IDirect3DSurface9, ObjectKind::Surface, D3DRTYPE_SURFACE> {
 public:
  // pixels: width * height * bytesPerPixel bytes, rows top-down.
  static Surface* Plain(Device* device, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                        int bytesPerPixel, std::vector<BYTE> pixels);
  static Surface* BackBuffer(Device* device, UINT width, UINT height, D3DFORMAT format);
  // Holds a reference on the texture while it lives.
  static Surface* ForTextureLevel(Device* device, Texture* texture, UINT level);

  HRESULT WINAPI GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT WINAPI LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
  HRESULT WINAPI UnlockRect() override;

  bool isPlain() const { return kind_ == Kind::Plain; }
  const D3DSURFACE_DESC& desc() const { return desc_; }
  std::vector<BYTE>& pixels() { return pixels_; }

 private:
  enum class Kind { Plain, BackBuffer, TextureLevel };
  Surface(Device* device, Kind kind, const D3DSURFACE_DESC& desc);
  ~Surface() override;

  Kind kind_;
  D3DSURFACE_DESC desc_;
  int bytesPerPixel_ = 4;
  std::vector<BYTE> pixels_;  // Plain only
  Texture* texture_ = nullptr;
  UINT level_ = 0;
  int locks_ = 0;
};

}  // namespace quenvail::d3d9
