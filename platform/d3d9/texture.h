// Textures of the three kinds the device makes (2D, cube, volume). Each image (a level of a
// face; one face but for cubes) is kept in system memory (rows top-down, slices front first,
// tightly packed) and in one GL texture; the last unlock of an image sends it to GL.
#pragma once

#include <utility>
#include <vector>

#include "device_child.h"
#include "gl/gl_texture.h"

namespace quenvail::d3d9 {

// The images of a texture and its GL texture: what the three kinds share.
class TextureImages {
 public:
  struct Image {
    gl::Extent size;
    std::vector<BYTE> pixels;
    int locks = 0;
    bool dirty = false;
  };
  // The memory of `faces` chains of `levels` levels from `size` down, face by face, made before
  // the texture so a failed allocation leaves nothing behind. Throws std::bad_alloc.
  static std::vector<Image> Make(UINT faces, gl::Extent size, UINT levels, D3DFORMAT format);

  // images: as Make made them for 1 face (6 for cubes).
  TextureImages(Device* device, gl::TextureKind kind, std::vector<Image> images, DWORD usage,
                D3DFORMAT format, D3DPOOL pool);
  ~TextureImages();
  TextureImages(const TextureImages&) = delete;
  TextureImages& operator=(const TextureImages&) = delete;

  UINT levels() const { return levels_; }
  DWORD SetLOD(DWORD lod);
  DWORD lod() const { return lod_; }
  // D3DERR_INVALIDCALL for a null desc or a level beyond the chain.
  HRESULT Describe(UINT level, D3DSURFACE_DESC* desc) const;
  HRESULT Describe(UINT level, D3DVOLUME_DESC* desc) const;
  // box or rect null: the whole image. D3DERR_INVALIDCALL for an image beyond the texture, a
  // box outside the image, or a default-pool texture that is not dynamic.
  HRESULT Lock(UINT face, UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags);
  HRESULT Lock(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
  HRESULT Unlock(UINT face, UINT level);
  // Takes every image of a texture of the same kind, size, level count and format; false if not.
  bool CopyFrom(const TextureImages& source);

  const gl::TextureObject& glTexture() const { return glTexture_; }
  D3DPOOL pool() const { return pool_; }

 private:
  Image* Find(UINT face, UINT level);

  Device* device_;
  D3DFORMAT format_;
  gl::TextureFormat glFormat_;
  DWORD usage_;
  D3DPOOL pool_;
  DWORD lod_ = 0;
  UINT levels_;
  std::vector<Image> images_;  // face by face, each its levels from 0
  gl::TextureObject glTexture_;
};

// What the device's texture slots and a texture's level objects hold of a texture of any kind.
class BaseTexture {
 public:
  // The runtime's object behind one of its texture interfaces; null for null.
  static BaseTexture* From(IDirect3DBaseTexture9* texture);

  virtual IDirect3DBaseTexture9* interface() = 0;
  virtual void AddBinding() = 0;
  virtual void ReleaseBinding() = 0;
  virtual ULONG ReleaseUntraced() = 0;
  TextureImages& images() { return images_; }

 protected:
  template <class... Args>
  explicit BaseTexture(Args&&... args) : images_(std::forward<Args>(args)...) {}
  ~BaseTexture() = default;

  TextureImages images_;
};

// The methods every kind answers alike.
template <class Interface, ObjectKind Kind, D3DRESOURCETYPE Type>
class TextureOf : public Resource<Interface, Kind, Type>, public BaseTexture {
 public:
  TextureOf(Device* device, gl::TextureKind kind, std::vector<TextureImages::Image> images,
            DWORD usage, D3DFORMAT format, D3DPOOL pool)
      : Resource<Interface, Kind, Type>(device),
        BaseTexture(device, kind, std::move(images), usage, format, pool) {}

  DWORD WINAPI SetLOD(DWORD lodNew) override { return images_.SetLOD(lodNew); }
  DWORD WINAPI GetLOD() override { return images_.lod(); }
  DWORD WINAPI GetLevelCount() override { return images_.levels(); }

  IDirect3DBaseTexture9* interface() override { return this; }
  void AddBinding() override { Resource<Interface, Kind, Type>::AddBinding(); }
  void ReleaseBinding() override { Resource<Interface, Kind, Type>::ReleaseBinding(); }
  ULONG ReleaseUntraced() override { return Resource<Interface, Kind, Type>::ReleaseUntraced(); }
};

class Texture final : public TextureOf<IDirect3DTexture9, ObjectKind::Texture, D3DRTYPE_TEXTURE> {
 public:
  Texture(Device* device, std::vector<TextureImages::Image> images, DWORD usage, D3DFORMAT format,
          D3DPOOL pool);

  HRESULT WINAPI GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT WINAPI GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
  HRESULT WINAPI LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect,
                          DWORD flags) override;
  HRESULT WINAPI UnlockRect(UINT level) override;
};

class CubeTexture final
    : public TextureOf<IDirect3DCubeTexture9, ObjectKind::CubeTexture, D3DRTYPE_CUBETEXTURE> {
 public:
  static constexpr UINT kFaces = 6;
  // images: kFaces chains.
  CubeTexture(Device* device, std::vector<TextureImages::Image> images, DWORD usage,
              D3DFORMAT format, D3DPOOL pool);

  HRESULT WINAPI GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT WINAPI GetCubeMapSurface(D3DCUBEMAP_FACES faceType, UINT level,
                                   IDirect3DSurface9** cubeMapSurface) override;
  HRESULT WINAPI LockRect(D3DCUBEMAP_FACES faceType, UINT level, D3DLOCKED_RECT* lockedRect,
                          const RECT* rect, DWORD flags) override;
  HRESULT WINAPI UnlockRect(D3DCUBEMAP_FACES faceType, UINT level) override;
  // Every unlock sends its whole image, so there is nothing to mark.
  HRESULT WINAPI AddDirtyRect(D3DCUBEMAP_FACES faceType, const RECT* dirtyRect) override;
};

class VolumeTexture final
    : public TextureOf<IDirect3DVolumeTexture9, ObjectKind::VolumeTexture, D3DRTYPE_VOLUMETEXTURE> {
 public:
  VolumeTexture(Device* device, std::vector<TextureImages::Image> images, DWORD usage,
                D3DFORMAT format, D3DPOOL pool);

  HRESULT WINAPI GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) override;
  HRESULT WINAPI GetVolumeLevel(UINT level, IDirect3DVolume9** volumeLevel) override;
  HRESULT WINAPI LockBox(UINT level, D3DLOCKED_BOX* lockedVolume, const D3DBOX* box,
                         DWORD flags) override;
  HRESULT WINAPI UnlockBox(UINT level) override;
  // Every unlock sends its whole image, so there is nothing to mark.
  HRESULT WINAPI AddDirtyBox(const D3DBOX* dirtyBox) override;
};

// A level of a volume texture; holds a reference on the texture while it lives.
class Volume final : public DeviceChild<IDirect3DVolume9, ObjectKind::Volume> {
 public:
  Volume(Device* device, VolumeTexture* texture, UINT level);

  HRESULT WINAPI GetDesc(D3DVOLUME_DESC* desc) override;
  HRESULT WINAPI LockBox(D3DLOCKED_BOX* lockedVolume, const D3DBOX* box, DWORD flags) override;
  HRESULT WINAPI UnlockBox() override;

 private:
  ~Volume() override;

  VolumeTexture* texture_;
  UINT level_;
};

}  // namespace quenvail::d3d9
