// The Direct3D object: the one adapter (the SDL display), its mode, format checks and caps,
// and device creation.
#pragma once

#include "object.h"

namespace quenvail::d3d9 {

class Direct3D final : public Object<IDirect3D9, ObjectKind::Direct3D> {
 public:
  // Null when SDL's video subsystem cannot start.
  static Direct3D* Create();

  UINT WINAPI GetAdapterCount() override { return 1; }
  UINT WINAPI GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
  HRESULT WINAPI EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                                  D3DDISPLAYMODE* displayMode) override;
  HRESULT WINAPI GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
  HRESULT WINAPI CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                 D3DFORMAT backBufferFormat, BOOL windowed) override;
  HRESULT WINAPI CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                   DWORD usage, D3DRESOURCETYPE resourceType,
                                   D3DFORMAT checkFormat) override;
  HRESULT WINAPI GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) override;
  HRESULT WINAPI CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                              DWORD behaviorFlags, D3DPRESENT_PARAMETERS* presentationParameters,
                              IDirect3DDevice9** returnedDevice) override;

 private:
  Direct3D() = default;
  ~Direct3D() override;
};

// The widest and tallest texture a device makes, as its caps report (the common limit of
// shader model 3 hardware); larger requests fail.
constexpr UINT kMaxTextureSize = 8192;
constexpr UINT kMaxVolumeExtent = 2048;  // GL_MAX_3D_TEXTURE_SIZE of the drivers we run on

// The capabilities of every device of this runtime.
void FillCaps(D3DCAPS9& caps);

// The depth bits of a depth format and whether it has stencil; false for other formats.
bool DepthFormat(D3DFORMAT format, int& bits, bool& stencil);

}  // namespace quenvail::d3d9
