// 2D textures: each level kept in system memory (rows top-down, tightly packed) and in a GL
// texture; UnlockRect sends the level to GL.
#pragma once

#include <vector>

#include "device_child.h"
#include "gl/gl_name.h"
#include "gl/gl_texture.h"

namespace quenvail::d3d9 {

class Texture final : public Resource<IDirect3DTexture9, ObjectKind::Texture, D3DRTYPE_TEXTURE> {
 public:
  struct Level {
    UINT width;
    UINT height;
    std::vector<BYTE> pixels;
    int locks = 0;
    bool dirty = false;
  };
  // The levels' memory, made before the texture so a failed allocation leaves nothing behind.
  static std::vector<Level> MakeLevels(UINT width, UINT height, UINT levels, D3DFORMAT format);

  Texture(Device* device, std::vector<Level> levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);

  DWORD WINAPI SetLOD(DWORD lodNew) override;
  DWORD WINAPI GetLOD() override { return lod_; }
  DWORD WINAPI GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
  HRESULT WINAPI GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT WINAPI GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
  HRESULT WINAPI LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect,
                          DWORD flags) override;
  HRESULT WINAPI UnlockRect(UINT level) override;

  // Takes every level of a texture of the same size, level count and format; false if not.
  bool CopyFrom(const Texture& source);

  const gl::TextureName& glTexture() const { return glTexture_; }
  D3DPOOL pool() const { return pool_; }

 private:
  ~Texture() override;

  D3DFORMAT format_;
  gl::TextureFormat glFormat_;
  DWORD usage_;
  D3DPOOL pool_;
  DWORD lod_ = 0;
  std::vector<Level> levels_;
  gl::TextureName glTexture_;
};

}  // namespace quenvail::d3d9
