// Surfaces: plain system-memory images (CreateOffscreenPlainSurface, the target of
// GetRenderTargetData), levels of a texture, and the back buffer (not lockable).
#pragma once

#include <vector>

#include "device_child.h"

namespace quenvail::d3d9 {

class BaseTexture;

// Points `locked` at `box` (the whole image when null) of a width x height x depth image kept
// tightly, rows top-down and slices front first, in `pixels`; D3DERR_INVALIDCALL, leaving
// `locked` as it was, when the box is empty or reaches outside the image.
HRESULT LockPixels(std::vector<BYTE>& pixels, UINT width, UINT height, UINT depth,
                   int bytesPerPixel, const D3DBOX* box, D3DLOCKED_BOX& locked);
// The same for a rectangle of a 2D image.
HRESULT LockPixels(std::vector<BYTE>& pixels, UINT width, UINT height, int bytesPerPixel,
                   const RECT* rect, D3DLOCKED_RECT& locked);
// The box of one slice a rectangle covers; false for a rectangle with negative coordinates.
bool BoxOfRect(const RECT& rect, D3DBOX& box);

class Surface final : public Resource<IDirect3DSurface9, ObjectKind::Surface, D3DRTYPE_SURFACE> {
 public:
  // pixels: width * height * bytesPerPixel bytes, rows top-down.
  static Surface* Plain(Device* device, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                        int bytesPerPixel, std::vector<BYTE> pixels);
  static Surface* BackBuffer(Device* device, UINT width, UINT height, D3DFORMAT format);
  // A level of one face (0 but for cubes); holds a reference on the texture while it lives.
  static Surface* ForTextureLevel(Device* device, BaseTexture* texture, UINT face, UINT level);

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
  BaseTexture* texture_ = nullptr;
  UINT face_ = 0;
  UINT level_ = 0;
  int locks_ = 0;
};

}  // namespace quenvail::d3d9
