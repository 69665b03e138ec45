#include "texture.h"

#include <algorithm>

#include "quenvail/d3d9_format.h"
#include "gl/renderer.h"
#include "surface.h"

namespace quenvail::d3d9 {

std::vector<Texture::Level> Texture::MakeLevels(UINT width, UINT height, UINT levels,
                                                D3DFORMAT format) {
  const std::size_t bytes = static_cast<std::size_t>(BytesPerPixel(format));
  std::vector<Level> made;
  for (UINT level = 0; level < levels; ++level) {
    const UINT w = LevelExtent(width, level), h = LevelExtent(height, level);
    made.push_back({w, h, std::vector<BYTE>(std::size_t(w) * h * bytes)});
  }
  return made;
}

Texture::Texture(Device* device, std::vector<Level> levels, DWORD usage, D3DFORMAT format,
                 D3DPOOL pool)
    : Resource(device), format_(format), glFormat_(gl::TextureFormatOf(format)), usage_(usage),
      pool_(pool), levels_(std::move(levels)) {
  glTexture_ = device_->renderer().CreateTexture(glFormat_, levels_[0].width, levels_[0].height,
                                                 static_cast<UINT>(levels_.size()));
}

Texture::~Texture() { device_->renderer().DeleteTexture(std::move(glTexture_)); }

DWORD Texture::SetLOD(DWORD lodNew) {
  const DWORD old = lod_;
  if (pool_ == D3DPOOL_MANAGED) lod_ = std::min<DWORD>(lodNew, GetLevelCount() - 1);
  return old;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (!desc || level >= levels_.size()) return D3DERR_INVALIDCALL;
  *desc = {format_, D3DRTYPE_SURFACE, usage_, pool_, D3DMULTISAMPLE_NONE, 0,
           levels_[level].width, levels_[level].height};
  return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
  if (!surface || level >= levels_.size()) return D3DERR_INVALIDCALL;
  *surface = Surface::ForTextureLevel(device_, this, level);
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
  if (!lockedRect || level >= levels_.size()) return D3DERR_INVALIDCALL;
  // Default-pool textures live on the GPU only, unless made dynamic.
  if (pool_ == D3DPOOL_DEFAULT && !(usage_ & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
  Level& l = levels_[level];
  const HRESULT result =
      LockPixels(l.pixels, l.width, l.height, BytesPerPixel(format_), rect, *lockedRect);
  if (FAILED(result)) return result;
  ++l.locks;
  if (!(flags & D3DLOCK_READONLY)) l.dirty = true;
  return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level) {
  if (level >= levels_.size() || levels_[level].locks == 0) return D3DERR_INVALIDCALL;
  Level& l = levels_[level];
  if (--l.locks == 0 && l.dirty) {
    device_->renderer().UploadTextureLevel(glTexture_, glFormat_, level, l.width, l.height,
                                           l.pixels.data());
    l.dirty = false;
  }
  return D3D_OK;
}

bool Texture::CopyFrom(const Texture& source) {
  if (source.format_ != format_ || source.levels_.size() != levels_.size() ||
      source.levels_[0].width != levels_[0].width || source.levels_[0].height != levels_[0].height) {
    return false;
  }
  for (UINT level = 0; level < levels_.size(); ++level) {
    Level& l = levels_[level];
    l.pixels = source.levels_[level].pixels;
    device_->renderer().UploadTextureLevel(glTexture_, glFormat_, level, l.width, l.height,
                                           l.pixels.data());
  }
  return true;
}

}  // namespace quenvail::d3d9
