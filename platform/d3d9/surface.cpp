#include "surface.h"

#include "texture.h"

namespace quenvail::d3d9 {

HRESULT LockPixels(std::vector<BYTE>& pixels, UINT width, UINT height, UINT depth,
                   int bytesPerPixel, const D3DBOX* box, D3DLOCKED_BOX& locked) {
  if (box && (box->Right <= box->Left || box->Bottom <= box->Top || box->Back <= box->Front ||
              box->Right > width || box->Bottom > height || box->Back > depth)) {
    return D3DERR_INVALIDCALL;
  }
  const D3DBOX whole = {0, 0, width, height, 0, depth};
  if (!box) box = &whole;
  const std::size_t row = std::size_t(width) * bytesPerPixel;
  locked.RowPitch = static_cast<INT>(row);
  locked.SlicePitch = static_cast<INT>(row * height);
  locked.pBits = pixels.data() + std::size_t(box->Front) * row * height +
                 std::size_t(box->Top) * row + std::size_t(box->Left) * bytesPerPixel;
  return D3D_OK;
}

bool BoxOfRect(const RECT& rect, D3DBOX& box) {
  if (rect.left < 0 || rect.top < 0 || rect.right < 0 || rect.bottom < 0) return false;
  box = {UINT(rect.left), UINT(rect.top), UINT(rect.right), UINT(rect.bottom), 0, 1};
  return true;
}

HRESULT LockPixels(std::vector<BYTE>& pixels, UINT width, UINT height, int bytesPerPixel,
                   const RECT* rect, D3DLOCKED_RECT& locked) {
  D3DBOX box{};
  if (rect && !BoxOfRect(*rect, box)) return D3DERR_INVALIDCALL;
  D3DLOCKED_BOX lockedBox{};
  const HRESULT result =
      LockPixels(pixels, width, height, 1, bytesPerPixel, rect ? &box : nullptr, lockedBox);
  if (SUCCEEDED(result)) locked = {lockedBox.RowPitch, lockedBox.pBits};
  return result;
}

Surface::Surface(Device* device, Kind kind, const D3DSURFACE_DESC& desc)
    : Resource(device), kind_(kind), desc_(desc) {}

Surface::~Surface() {
  if (texture_) texture_->ReleaseUntraced();
}

Surface* Surface::Plain(Device* device, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                        int bytesPerPixel, std::vector<BYTE> pixels) {
  auto* surface =
      new Surface(device, Kind::Plain,
                  {format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height});
  surface->bytesPerPixel_ = bytesPerPixel;
  surface->pixels_ = std::move(pixels);
  return surface;
}

Surface* Surface::BackBuffer(Device* device, UINT width, UINT height, D3DFORMAT format) {
  return new Surface(device, Kind::BackBuffer,
                     {format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                      D3DMULTISAMPLE_NONE, 0, width, height});
}

Surface* Surface::ForTextureLevel(Device* device, BaseTexture* texture, UINT face, UINT level) {
  D3DSURFACE_DESC desc{};
  texture->images().Describe(level, &desc);
  auto* surface = new Surface(device, Kind::TextureLevel, desc);
  texture->interface()->AddRef();
  surface->texture_ = texture;
  surface->face_ = face;
  surface->level_ = level;
  return surface;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
  if (!lockedRect) return D3DERR_INVALIDCALL;
  switch (kind_) {
    case Kind::BackBuffer: return D3DERR_INVALIDCALL;  // read it with GetRenderTargetData
    case Kind::TextureLevel: return texture_->images().Lock(face_, level_, lockedRect, rect, flags);
    case Kind::Plain: break;
  }
  const HRESULT result =
      LockPixels(pixels_, desc_.Width, desc_.Height, bytesPerPixel_, rect, *lockedRect);
  if (FAILED(result)) return result;
  ++locks_;
  return D3D_OK;
}

HRESULT Surface::UnlockRect() {
  if (kind_ == Kind::TextureLevel) return texture_->images().Unlock(face_, level_);
  if (kind_ == Kind::BackBuffer || locks_ == 0) return D3DERR_INVALIDCALL;
  --locks_;
  return D3D_OK;
}

}  // namespace quenvail::d3d9
