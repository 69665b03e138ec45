#include "texture.h"

#include <algorithm>
#include <new>

#include "gl/renderer.h"
#include "quenvail/d3d9_format.h"
#include "surface.h"

namespace quenvail::d3d9 {

std::vector<TextureImages::Image> TextureImages::Make(UINT faces, gl::Extent size, UINT levels,
                                                      D3DFORMAT format) {
  const std::size_t bytes = static_cast<std::size_t>(BytesPerPixel(format));
  std::vector<Image> made;
  for (UINT face = 0; face < faces; ++face) {
    for (UINT level = 0; level < levels; ++level) {
      const gl::Extent s = {LevelExtent(size.width, level), LevelExtent(size.height, level),
                            LevelExtent(size.depth, level)};
      made.push_back({s, std::vector<BYTE>(std::size_t(s.width) * s.height * s.depth * bytes)});
    }
  }
  return made;
}

TextureImages::TextureImages(Device* device, gl::TextureKind kind, std::vector<Image> images,
                             DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : device_(device), format_(format), glFormat_(gl::TextureFormatOf(format)), usage_(usage),
      pool_(pool), images_(std::move(images)) {
  levels_ = static_cast<UINT>(images_.size()) / (kind == gl::TextureKind::Cube ? 6 : 1);
  glTexture_ = device_->renderer().CreateTexture(kind, glFormat_, images_[0].size, levels_);
}

TextureImages::~TextureImages() { device_->renderer().DeleteTexture(std::move(glTexture_)); }

DWORD TextureImages::SetLOD(DWORD lod) {
  const DWORD old = lod_;
  if (pool_ == D3DPOOL_MANAGED) lod_ = std::min<DWORD>(lod, levels_ - 1);
  return old;
}

HRESULT TextureImages::Describe(UINT level, D3DSURFACE_DESC* desc) const {
  if (!desc || level >= levels_) return D3DERR_INVALIDCALL;
  const gl::Extent& s = images_[level].size;
  *desc = {format_, D3DRTYPE_SURFACE, usage_, pool_, D3DMULTISAMPLE_NONE, 0, s.width, s.height};
  return D3D_OK;
}

HRESULT TextureImages::Describe(UINT level, D3DVOLUME_DESC* desc) const {
  if (!desc || level >= levels_) return D3DERR_INVALIDCALL;
  const gl::Extent& s = images_[level].size;
  *desc = {format_, D3DRTYPE_VOLUME, usage_, pool_, s.width, s.height, s.depth};
  return D3D_OK;
}

TextureImages::Image* TextureImages::Find(UINT face, UINT level) {
  const std::size_t index = std::size_t(face) * levels_ + level;
  return level < levels_ && index < images_.size() ? &images_[index] : nullptr;
}

HRESULT TextureImages::Lock(UINT face, UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box,
                            DWORD flags) {
  Image* image = Find(face, level);
  if (!locked || !image) return D3DERR_INVALIDCALL;
  // Default-pool textures live on the GPU only, unless made dynamic.
  if (pool_ == D3DPOOL_DEFAULT && !(usage_ & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
  const gl::Extent& s = image->size;
  const HRESULT result =
      LockPixels(image->pixels, s.width, s.height, s.depth, BytesPerPixel(format_), box, *locked);
  if (FAILED(result)) return result;
  ++image->locks;
  if (!(flags & D3DLOCK_READONLY)) image->dirty = true;
  return D3D_OK;
}

HRESULT TextureImages::Lock(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                            DWORD flags) {
  D3DBOX box{};
  if (!locked || (rect && !BoxOfRect(*rect, box))) return D3DERR_INVALIDCALL;
  D3DLOCKED_BOX lockedBox{};
  const HRESULT result = Lock(face, level, &lockedBox, rect ? &box : nullptr, flags);
  if (SUCCEEDED(result)) *locked = {lockedBox.RowPitch, lockedBox.pBits};
  return result;
}

HRESULT TextureImages::Unlock(UINT face, UINT level) {
  Image* image = Find(face, level);
  if (!image || image->locks == 0) return D3DERR_INVALIDCALL;
  if (--image->locks == 0 && image->dirty) {
    device_->renderer().UploadTextureLevel(glTexture_, glFormat_, face, level, image->size,
                                           image->pixels.data());
    image->dirty = false;
  }
  return D3D_OK;
}

bool TextureImages::CopyFrom(const TextureImages& source) {
  const gl::Extent &from = source.images_[0].size, &to = images_[0].size;
  if (source.glTexture_.kind != glTexture_.kind || source.format_ != format_ ||
      source.levels_ != levels_ || from.width != to.width || from.height != to.height ||
      from.depth != to.depth) {
    return false;
  }
  for (std::size_t i = 0; i < images_.size(); ++i) {
    Image& image = images_[i];
    image.pixels = source.images_[i].pixels;
    device_->renderer().UploadTextureLevel(glTexture_, glFormat_, UINT(i / levels_),
                                           UINT(i % levels_), image.size, image.pixels.data());
  }
  return true;
}

BaseTexture* BaseTexture::From(IDirect3DBaseTexture9* texture) {
  if (!texture) return nullptr;
  switch (texture->GetType()) {
    case D3DRTYPE_CUBETEXTURE: return static_cast<CubeTexture*>(texture);
    case D3DRTYPE_VOLUMETEXTURE: return static_cast<VolumeTexture*>(texture);
    default: return static_cast<Texture*>(texture);
  }
}

Texture::Texture(Device* device, std::vector<TextureImages::Image> images, DWORD usage,
                 D3DFORMAT format, D3DPOOL pool)
    : TextureOf(device, gl::TextureKind::Flat, std::move(images), usage, format, pool) {}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  return images_.Describe(level, desc);
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
  if (!surface || level >= images_.levels()) return D3DERR_INVALIDCALL;
  *surface = Surface::ForTextureLevel(device_, this, 0, level);
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
  return images_.Lock(0, level, lockedRect, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level) { return images_.Unlock(0, level); }

CubeTexture::CubeTexture(Device* device, std::vector<TextureImages::Image> images, DWORD usage,
                         D3DFORMAT format, D3DPOOL pool)
    : TextureOf(device, gl::TextureKind::Cube, std::move(images), usage, format, pool) {}

HRESULT CubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  return images_.Describe(level, desc);
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES faceType, UINT level,
                                       IDirect3DSurface9** cubeMapSurface) {
  if (!cubeMapSurface || UINT(faceType) >= kFaces || level >= images_.levels()) {
    return D3DERR_INVALIDCALL;
  }
  *cubeMapSurface = Surface::ForTextureLevel(device_, this, UINT(faceType), level);
  return D3D_OK;
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES faceType, UINT level, D3DLOCKED_RECT* lockedRect,
                              const RECT* rect, DWORD flags) {
  return images_.Lock(UINT(faceType), level, lockedRect, rect, flags);
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES faceType, UINT level) {
  return images_.Unlock(UINT(faceType), level);
}

HRESULT CubeTexture::AddDirtyRect(D3DCUBEMAP_FACES faceType, const RECT*) {
  return UINT(faceType) < kFaces ? D3D_OK : D3DERR_INVALIDCALL;
}

VolumeTexture::VolumeTexture(Device* device, std::vector<TextureImages::Image> images, DWORD usage,
                             D3DFORMAT format, D3DPOOL pool)
    : TextureOf(device, gl::TextureKind::Volume, std::move(images), usage, format, pool) {}

HRESULT VolumeTexture::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) {
  return images_.Describe(level, desc);
}

HRESULT VolumeTexture::GetVolumeLevel(UINT level, IDirect3DVolume9** volumeLevel) {
  if (!volumeLevel || level >= images_.levels()) return D3DERR_INVALIDCALL;
  *volumeLevel = new Volume(device_, this, level);
  return D3D_OK;
}

HRESULT VolumeTexture::LockBox(UINT level, D3DLOCKED_BOX* lockedVolume, const D3DBOX* box,
                               DWORD flags) {
  return images_.Lock(0, level, lockedVolume, box, flags);
}

HRESULT VolumeTexture::UnlockBox(UINT level) { return images_.Unlock(0, level); }

HRESULT VolumeTexture::AddDirtyBox(const D3DBOX*) { return D3D_OK; }

Volume::Volume(Device* device, VolumeTexture* texture, UINT level)
    : DeviceChild(device), texture_(texture), level_(level) {
  texture_->AddRef();
}

Volume::~Volume() { texture_->ReleaseUntraced(); }

HRESULT Volume::GetDesc(D3DVOLUME_DESC* desc) { return texture_->GetLevelDesc(level_, desc); }

HRESULT Volume::LockBox(D3DLOCKED_BOX* lockedVolume, const D3DBOX* box, DWORD flags) {
  return texture_->LockBox(level_, lockedVolume, box, flags);
}

HRESULT Volume::UnlockBox() { return texture_->UnlockBox(level_); }

}  // namespace quenvail::d3d9
