// Empty cube and volume textures, their sizes and level counts brought within what the device
// can make.
#include <algorithm>

#include <d3dx9tex.h>

#include "quenvail/d3d9_format.h"

namespace {

// The levels of a texture whose longest side is `longest`: the full chain for 0 or
// D3DX_DEFAULT, at most the full chain otherwise, one level where the device cannot mipmap.
UINT Levels(UINT requested, UINT longest, bool mipmaps) {
  const UINT full = quenvail::d3d9::FullChainLength(longest, 1);
  if (!mipmaps) return 1;
  return requested == 0 || requested == D3DX_DEFAULT ? full : std::min(requested, full);
}

}  // namespace

HRESULT WINAPI D3DXCreateCubeTexture(LPDIRECT3DDEVICE9 device, UINT size, UINT mipLevels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                     LPDIRECT3DCUBETEXTURE9* cubeTexture) {
  if (!device || !cubeTexture) return D3DERR_INVALIDCALL;
  D3DCAPS9 caps{};
  if (FAILED(device->GetDeviceCaps(&caps))) return D3DERR_INVALIDCALL;
  if (!(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) return D3DERR_NOTAVAILABLE;
  size = std::clamp<UINT>(size, 1, caps.MaxTextureWidth);
  const UINT levels = Levels(mipLevels, size, caps.TextureCaps & D3DPTEXTURECAPS_MIPCUBEMAP);
  return device->CreateCubeTexture(size, levels, usage, format, pool, cubeTexture, nullptr);
}

HRESULT WINAPI D3DXCreateVolumeTexture(LPDIRECT3DDEVICE9 device, UINT width, UINT height,
                                       UINT depth, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                       D3DPOOL pool, LPDIRECT3DVOLUMETEXTURE9* volumeTexture) {
  if (!device || !volumeTexture) return D3DERR_INVALIDCALL;
  D3DCAPS9 caps{};
  if (FAILED(device->GetDeviceCaps(&caps))) return D3DERR_INVALIDCALL;
  if (!(caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP)) return D3DERR_NOTAVAILABLE;
  width = std::clamp<UINT>(width, 1, caps.MaxVolumeExtent);
  height = std::clamp<UINT>(height, 1, caps.MaxVolumeExtent);
  depth = std::clamp<UINT>(depth, 1, caps.MaxVolumeExtent);
  const UINT levels = Levels(mipLevels, std::max({width, height, depth}),
                             caps.TextureCaps & D3DPTEXTURECAPS_MIPVOLUMEMAP);
  return device->CreateVolumeTexture(width, height, depth, levels, usage, format, pool,
                                     volumeTexture, nullptr);
}
