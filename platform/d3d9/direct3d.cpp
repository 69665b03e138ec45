#include "direct3d.h"

#include <SDL.h>

#include "d3d9_device.h"
#include "quenvail/d3d9_format.h"
#include "quenvail/win32_sdl.h"

namespace quenvail::d3d9 {
namespace {

bool IsDisplayFormat(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8; }
bool IsBackBufferFormat(D3DFORMAT format) {
  return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8;
}

}  // namespace

// The display modes come from SDL video, which the window layer starts and stops.
Direct3D* Direct3D::Create() {
  if (!QvAcquireVideo()) return nullptr;
  return new Direct3D;
}

Direct3D::~Direct3D() { QvReleaseVideo(); }

UINT Direct3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
  if (adapter != D3DADAPTER_DEFAULT || !IsDisplayFormat(format)) return 0;
  const int count = SDL_GetNumDisplayModes(0);
  return count > 0 ? static_cast<UINT>(count) : 0;
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                                   D3DDISPLAYMODE* displayMode) {
  if (!displayMode || mode >= GetAdapterModeCount(adapter, format)) return D3DERR_INVALIDCALL;
  SDL_DisplayMode sdl{};
  if (SDL_GetDisplayMode(0, static_cast<int>(mode), &sdl) != 0) return D3DERR_INVALIDCALL;
  *displayMode = {static_cast<UINT>(sdl.w), static_cast<UINT>(sdl.h),
                  static_cast<UINT>(sdl.refresh_rate), D3DFMT_X8R8G8B8};
  return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  if (adapter != D3DADAPTER_DEFAULT || !mode) return D3DERR_INVALIDCALL;
  SDL_DisplayMode sdl{};
  if (SDL_GetDesktopDisplayMode(0, &sdl) != 0) return D3DERR_NOTAVAILABLE;
  *mode = {static_cast<UINT>(sdl.w), static_cast<UINT>(sdl.h), static_cast<UINT>(sdl.refresh_rate),
           D3DFMT_X8R8G8B8};
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                  D3DFORMAT backBufferFormat, BOOL) {
  if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
  if (deviceType != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat) ||
      !IsBackBufferFormat(backBufferFormat)) {
    return D3DERR_NOTAVAILABLE;
  }
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                    DWORD usage, D3DRESOURCETYPE resourceType,
                                    D3DFORMAT checkFormat) {
  if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
  if (deviceType != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  int bits = 0;
  bool stencil = false;
  if (usage & D3DUSAGE_DEPTHSTENCIL) {
    return resourceType == D3DRTYPE_SURFACE && DepthFormat(checkFormat, bits, stencil)
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
  }
  if (usage & D3DUSAGE_RENDERTARGET) {
    return IsBackBufferFormat(checkFormat) && resourceType == D3DRTYPE_SURFACE
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
  }
  const bool texture = resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_SURFACE;
  return texture && IsSupportedTextureFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) {
  if (adapter != D3DADAPTER_DEFAULT || !caps) return D3DERR_INVALIDCALL;
  if (deviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  FillCaps(*caps);
  return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                               DWORD behaviorFlags, D3DPRESENT_PARAMETERS* presentationParameters,
                               IDirect3DDevice9** returnedDevice) {
  return Device::Create(this, adapter, deviceType, focusWindow, behaviorFlags,
                        presentationParameters, returnedDevice);
}

void FillCaps(D3DCAPS9& caps) {
  caps = {};
  caps.DeviceType = D3DDEVTYPE_HAL;
  caps.AdapterOrdinal = D3DADAPTER_DEFAULT;
  caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  caps.ZCmpCaps = 0xFF;  // every D3DCMPFUNC
  caps.AlphaCmpCaps = 0xFF;
  caps.SrcBlendCaps = 0x7FFF;  // every D3DBLEND
  caps.DestBlendCaps = 0x7FFF;
  caps.MaxTextureWidth = kMaxTextureSize;
  caps.MaxTextureHeight = kMaxTextureSize;
  caps.MaxTextureRepeat = kMaxTextureSize;
  caps.MaxTextureAspectRatio = kMaxTextureSize;
  caps.MaxVolumeExtent = kMaxVolumeExtent;
  // Cube and volume textures of any size, mipmapped or not.
  caps.TextureCaps = D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP |
                     D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP;
  caps.MaxAnisotropy = 16;
  caps.MaxVertexW = 1e10f;
  caps.MaxTextureBlendStages = 8;
  caps.MaxSimultaneousTextures = 8;
  caps.MaxPointSize = 64.0f;
  caps.MaxPrimitiveCount = 0xFFFFFF;  // the device checks draws against it
  caps.MaxVertexIndex = 0xFFFFFF;
  caps.MaxStreams = kVertexStreams;
  caps.MaxStreamStride = 508;
  caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
  caps.MaxVertexShaderConst = kVertexConstantRegisters;
  caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
  caps.PixelShader1xMaxValue = 65504.0f;
  caps.MasterAdapterOrdinal = 0;
  caps.NumberOfAdaptersInGroup = 1;
  // UBYTE4, UBYTE4N, SHORT2N, SHORT4N, USHORT2N, USHORT4N, FLOAT16_2, FLOAT16_4.
  caps.DeclTypes = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x100 | 0x200;
  caps.NumSimultaneousRTs = 1;
  caps.VS20Caps = {1, 24, 32, 4};
  caps.PS20Caps = {0x1F, 24, 32, 4, 512};
  caps.MaxVShaderInstructionsExecuted = 65535;
  caps.MaxPShaderInstructionsExecuted = 65535;
  caps.MaxVertexShader30InstructionSlots = 32768;
  caps.MaxPixelShader30InstructionSlots = 32768;
}

bool DepthFormat(D3DFORMAT format, int& bits, bool& stencil) {
  switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
      bits = 16;
      stencil = false;
      return true;
    case D3DFMT_D24X8:
    case D3DFMT_D32:
      bits = 24;
      stencil = false;
      return true;
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D15S1:
    case D3DFMT_D24FS8:
      bits = 24;
      stencil = true;
      return true;
    default: return false;
  }
}

}  // namespace quenvail::d3d9

IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  return quenvail::d3d9::Direct3D::Create();
}
