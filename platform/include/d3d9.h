// Direct3D 9: the Direct3D object, the device and its resources, as reference-counted
// interfaces. Implemented over OpenGL 3.3 core.
#pragma once

#include "d3d9types.h"

#define D3D_SDK_VERSION 32
#define D3DADAPTER_DEFAULT 0

// Device creation behaviour flags.
#define D3DCREATE_FPU_PRESERVE 0x00000002L
#define D3DCREATE_MULTITHREADED 0x00000004L
#define D3DCREATE_PUREDEVICE 0x00000010L
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080L

#define D3DSGR_NO_CALIBRATION 0x00000000L

// Result codes.
#define MAKE_D3DHRESULT(code) ((HRESULT)((1UL << 31) | (0x876UL << 16) | (code)))
#define D3D_OK S_OK
#define D3DERR_WRONGTEXTUREFORMAT MAKE_D3DHRESULT(2072)
#define D3DERR_UNSUPPORTEDCOLOROPERATION MAKE_D3DHRESULT(2073)
#define D3DERR_UNSUPPORTEDCOLORARG MAKE_D3DHRESULT(2074)
#define D3DERR_UNSUPPORTEDALPHAOPERATION MAKE_D3DHRESULT(2075)
#define D3DERR_UNSUPPORTEDALPHAARG MAKE_D3DHRESULT(2076)
#define D3DERR_TOOMANYOPERATIONS MAKE_D3DHRESULT(2077)
#define D3DERR_CONFLICTINGTEXTUREFILTER MAKE_D3DHRESULT(2078)
#define D3DERR_UNSUPPORTEDFACTORVALUE MAKE_D3DHRESULT(2079)
#define D3DERR_CONFLICTINGRENDERSTATE MAKE_D3DHRESULT(2081)
#define D3DERR_UNSUPPORTEDTEXTUREFILTER MAKE_D3DHRESULT(2082)
#define D3DERR_DRIVERINTERNALERROR MAKE_D3DHRESULT(2087)
#define D3DERR_NOTFOUND MAKE_D3DHRESULT(2150)
#define D3DERR_MOREDATA MAKE_D3DHRESULT(2151)
#define D3DERR_DEVICELOST MAKE_D3DHRESULT(2152)
#define D3DERR_DEVICENOTRESET MAKE_D3DHRESULT(2153)
#define D3DERR_NOTAVAILABLE MAKE_D3DHRESULT(2154)
#define D3DERR_OUTOFVIDEOMEMORY MAKE_D3DHRESULT(380)
#define D3DERR_INVALIDDEVICE MAKE_D3DHRESULT(2155)
#define D3DERR_INVALIDCALL MAKE_D3DHRESULT(2156)
#define D3DERR_WASSTILLDRAWING MAKE_D3DHRESULT(540)

// IID of the root interface; QueryInterface answers it (and only it) on every object.
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
  virtual HRESULT WINAPI QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG WINAPI AddRef() = 0;
  virtual ULONG WINAPI Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

struct IDirect3D9;
struct IDirect3DDevice9;
struct IDirect3DResource9;
struct IDirect3DBaseTexture9;
struct IDirect3DTexture9;
struct IDirect3DCubeTexture9;
struct IDirect3DVolumeTexture9;
struct IDirect3DVolume9;
struct IDirect3DSurface9;
struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
struct IDirect3DVertexDeclaration9;
struct IDirect3DVertexShader9;
struct IDirect3DPixelShader9;

typedef IDirect3D9* LPDIRECT3D9;
typedef IDirect3DDevice9* LPDIRECT3DDEVICE9;
typedef IDirect3DResource9* LPDIRECT3DRESOURCE9;
typedef IDirect3DBaseTexture9* LPDIRECT3DBASETEXTURE9;
typedef IDirect3DTexture9* LPDIRECT3DTEXTURE9;
typedef IDirect3DCubeTexture9* LPDIRECT3DCUBETEXTURE9;
typedef IDirect3DVolumeTexture9* LPDIRECT3DVOLUMETEXTURE9;
typedef IDirect3DVolume9* LPDIRECT3DVOLUME9;
typedef IDirect3DSurface9* LPDIRECT3DSURFACE9;
typedef IDirect3DVertexBuffer9* LPDIRECT3DVERTEXBUFFER9;
typedef IDirect3DIndexBuffer9* LPDIRECT3DINDEXBUFFER9;
typedef IDirect3DVertexDeclaration9* LPDIRECT3DVERTEXDECLARATION9;
typedef IDirect3DVertexShader9* LPDIRECT3DVERTEXSHADER9;
typedef IDirect3DPixelShader9* LPDIRECT3DPIXELSHADER9;

struct IDirect3D9 : IUnknown {
  virtual UINT WINAPI GetAdapterCount() = 0;
  virtual UINT WINAPI GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
  virtual HRESULT WINAPI EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                                          D3DDISPLAYMODE* displayMode) = 0;
  virtual HRESULT WINAPI GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT WINAPI CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType,
                                         D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                                         BOOL windowed) = 0;
  virtual HRESULT WINAPI CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType,
                                           D3DFORMAT adapterFormat, DWORD usage,
                                           D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
  virtual HRESULT WINAPI GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) = 0;
  virtual HRESULT WINAPI CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                                      DWORD behaviorFlags,
                                      D3DPRESENT_PARAMETERS* presentationParameters,
                                      IDirect3DDevice9** returnedDevice) = 0;
};

struct IDirect3DResource9 : IUnknown {
  virtual HRESULT WINAPI GetDevice(IDirect3DDevice9** device) = 0;
  virtual DWORD WINAPI SetPriority(DWORD priority) = 0;
  virtual DWORD WINAPI GetPriority() = 0;
  virtual void WINAPI PreLoad() = 0;
  virtual D3DRESOURCETYPE WINAPI GetType() = 0;
};

struct IDirect3DSurface9 : IDirect3DResource9 {
  virtual HRESULT WINAPI GetDesc(D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT WINAPI LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT WINAPI UnlockRect() = 0;
};

struct IDirect3DBaseTexture9 : IDirect3DResource9 {
  virtual DWORD WINAPI SetLOD(DWORD lodNew) = 0;
  virtual DWORD WINAPI GetLOD() = 0;
  virtual DWORD WINAPI GetLevelCount() = 0;
};

struct IDirect3DTexture9 : IDirect3DBaseTexture9 {
  virtual HRESULT WINAPI GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT WINAPI GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;
  virtual HRESULT WINAPI LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect,
                                  DWORD flags) = 0;
  virtual HRESULT WINAPI UnlockRect(UINT level) = 0;
};

// Six square faces (D3DCUBEMAP_FACES), each with the same chain of levels.
struct IDirect3DCubeTexture9 : IDirect3DBaseTexture9 {
  virtual HRESULT WINAPI GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT WINAPI GetCubeMapSurface(D3DCUBEMAP_FACES faceType, UINT level,
                                           IDirect3DSurface9** cubeMapSurface) = 0;
  virtual HRESULT WINAPI LockRect(D3DCUBEMAP_FACES faceType, UINT level, D3DLOCKED_RECT* lockedRect,
                                  const RECT* rect, DWORD flags) = 0;
  virtual HRESULT WINAPI UnlockRect(D3DCUBEMAP_FACES faceType, UINT level) = 0;
  virtual HRESULT WINAPI AddDirtyRect(D3DCUBEMAP_FACES faceType, const RECT* dirtyRect) = 0;
};

// One level of a volume texture; not a resource of its own.
struct IDirect3DVolume9 : IUnknown {
  virtual HRESULT WINAPI GetDevice(IDirect3DDevice9** device) = 0;
  virtual HRESULT WINAPI GetDesc(D3DVOLUME_DESC* desc) = 0;
  virtual HRESULT WINAPI LockBox(D3DLOCKED_BOX* lockedVolume, const D3DBOX* box, DWORD flags) = 0;
  virtual HRESULT WINAPI UnlockBox() = 0;
};

struct IDirect3DVolumeTexture9 : IDirect3DBaseTexture9 {
  virtual HRESULT WINAPI GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) = 0;
  virtual HRESULT WINAPI GetVolumeLevel(UINT level, IDirect3DVolume9** volumeLevel) = 0;
  virtual HRESULT WINAPI LockBox(UINT level, D3DLOCKED_BOX* lockedVolume, const D3DBOX* box,
                                 DWORD flags) = 0;
  virtual HRESULT WINAPI UnlockBox(UINT level) = 0;
  virtual HRESULT WINAPI AddDirtyBox(const D3DBOX* dirtyBox) = 0;
};

struct IDirect3DVertexBuffer9 : IDirect3DResource9 {
  virtual HRESULT WINAPI Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) = 0;
  virtual HRESULT WINAPI Unlock() = 0;
  virtual HRESULT WINAPI GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

struct IDirect3DIndexBuffer9 : IDirect3DResource9 {
  virtual HRESULT WINAPI Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) = 0;
  virtual HRESULT WINAPI Unlock() = 0;
  virtual HRESULT WINAPI GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

struct IDirect3DVertexDeclaration9 : IUnknown {
  virtual HRESULT WINAPI GetDevice(IDirect3DDevice9** device) = 0;
  // With elements null, *numElements receives the count (the end marker included).
  virtual HRESULT WINAPI GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* numElements) = 0;
};

struct IDirect3DVertexShader9 : IUnknown {
  virtual HRESULT WINAPI GetDevice(IDirect3DDevice9** device) = 0;
  // With data null, *sizeOfData receives the size in bytes of the shader's token stream.
  virtual HRESULT WINAPI GetFunction(void* data, UINT* sizeOfData) = 0;
};

struct IDirect3DPixelShader9 : IUnknown {
  virtual HRESULT WINAPI GetDevice(IDirect3DDevice9** device) = 0;
  virtual HRESULT WINAPI GetFunction(void* data, UINT* sizeOfData) = 0;
};

struct IDirect3DDevice9 : IUnknown {
  virtual HRESULT WINAPI TestCooperativeLevel() = 0;
  virtual UINT WINAPI GetAvailableTextureMem() = 0;
  virtual HRESULT WINAPI EvictManagedResources() = 0;
  virtual HRESULT WINAPI GetDirect3D(IDirect3D9** direct3D) = 0;
  virtual HRESULT WINAPI GetDeviceCaps(D3DCAPS9* caps) = 0;
  virtual HRESULT WINAPI GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT WINAPI GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) = 0;
  virtual HRESULT WINAPI Present(const RECT* sourceRect, const RECT* destRect,
                                 HWND destWindowOverride, const RGNDATA* dirtyRegion) = 0;
  virtual HRESULT WINAPI GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                       IDirect3DSurface9** backBufferSurface) = 0;
  virtual HRESULT WINAPI CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                       D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture,
                                       HANDLE* sharedHandle) = 0;
  virtual HRESULT WINAPI CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels,
                                             DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                             IDirect3DVolumeTexture9** volumeTexture,
                                             HANDLE* sharedHandle) = 0;
  virtual HRESULT WINAPI CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage,
                                           D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DCubeTexture9** cubeTexture,
                                           HANDLE* sharedHandle) = 0;
  virtual HRESULT WINAPI CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                            IDirect3DVertexBuffer9** vertexBuffer,
                                            HANDLE* sharedHandle) = 0;
  // format: D3DFMT_INDEX16 or D3DFMT_INDEX32.
  virtual HRESULT WINAPI CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DIndexBuffer9** indexBuffer,
                                           HANDLE* sharedHandle) = 0;
  virtual HRESULT WINAPI CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                                     D3DPOOL pool, IDirect3DSurface9** surface,
                                                     HANDLE* sharedHandle) = 0;
  // Copies every level (and face) of a system-memory texture into a default-pool texture of
  // the same type, size, level count and format.
  virtual HRESULT WINAPI UpdateTexture(IDirect3DBaseTexture9* sourceTexture,
                                       IDirect3DBaseTexture9* destinationTexture) = 0;
  // Copies the render target (the back buffer) into a system-memory surface of its size.
  virtual HRESULT WINAPI GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                             IDirect3DSurface9* destSurface) = 0;
  virtual HRESULT WINAPI GetRenderTarget(DWORD renderTargetIndex,
                                         IDirect3DSurface9** renderTarget) = 0;
  virtual HRESULT WINAPI BeginScene() = 0;
  virtual HRESULT WINAPI EndScene() = 0;
  virtual HRESULT WINAPI Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                               float z, DWORD stencil) = 0;
  virtual HRESULT WINAPI SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT WINAPI GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  virtual HRESULT WINAPI MultiplyTransform(D3DTRANSFORMSTATETYPE state,
                                           const D3DMATRIX* matrix) = 0;
  virtual HRESULT WINAPI SetViewport(const D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT WINAPI GetViewport(D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT WINAPI SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT WINAPI GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  virtual HRESULT WINAPI GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) = 0;
  virtual HRESULT WINAPI SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) = 0;
  virtual HRESULT WINAPI GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                              DWORD* value) = 0;
  virtual HRESULT WINAPI SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                              DWORD value) = 0;
  virtual HRESULT WINAPI GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) = 0;
  virtual HRESULT WINAPI SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
  virtual HRESULT WINAPI DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex,
                                       UINT primitiveCount) = 0;
  // Vertex baseVertexIndex + index for each index from startIndex on; minVertexIndex and
  // numVertices give the range of vertices the indices reach (relative to the base).
  virtual HRESULT WINAPI DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex,
                                              UINT minVertexIndex, UINT numVertices,
                                              UINT startIndex, UINT primitiveCount) = 0;
  // Draws from caller memory; afterwards stream 0 is unbound, as on the real runtime.
  virtual HRESULT WINAPI DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount,
                                         const void* vertexStreamZeroData,
                                         UINT vertexStreamZeroStride) = 0;
  // Draws indices and vertices from caller memory; afterwards stream 0 and the indices are
  // unbound, as on the real runtime.
  virtual HRESULT WINAPI DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex,
                                                UINT numVertices, UINT primitiveCount,
                                                const void* indexData, D3DFORMAT indexDataFormat,
                                                const void* vertexStreamZeroData,
                                                UINT vertexStreamZeroStride) = 0;
  virtual HRESULT WINAPI CreateVertexDeclaration(const D3DVERTEXELEMENT9* vertexElements,
                                                 IDirect3DVertexDeclaration9** decl) = 0;
  virtual HRESULT WINAPI SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) = 0;
  virtual HRESULT WINAPI GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) = 0;
  virtual HRESULT WINAPI SetFVF(DWORD fvf) = 0;
  virtual HRESULT WINAPI GetFVF(DWORD* fvf) = 0;
  // function: a token stream (see quenvail/compiled_shader.h for the form this runtime reads).
  virtual HRESULT WINAPI CreateVertexShader(const DWORD* function,
                                            IDirect3DVertexShader9** shader) = 0;
  virtual HRESULT WINAPI SetVertexShader(IDirect3DVertexShader9* shader) = 0;
  virtual HRESULT WINAPI GetVertexShader(IDirect3DVertexShader9** shader) = 0;
  virtual HRESULT WINAPI SetVertexShaderConstantF(UINT startRegister, const float* constantData,
                                                  UINT vector4fCount) = 0;
  virtual HRESULT WINAPI GetVertexShaderConstantF(UINT startRegister, float* constantData,
                                                  UINT vector4fCount) = 0;
  virtual HRESULT WINAPI SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData,
                                         UINT offsetInBytes, UINT stride) = 0;
  virtual HRESULT WINAPI GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9** streamData,
                                         UINT* offsetInBytes, UINT* stride) = 0;
  virtual HRESULT WINAPI SetIndices(IDirect3DIndexBuffer9* indexData) = 0;
  virtual HRESULT WINAPI GetIndices(IDirect3DIndexBuffer9** indexData) = 0;
  virtual HRESULT WINAPI CreatePixelShader(const DWORD* function,
                                           IDirect3DPixelShader9** shader) = 0;
  virtual HRESULT WINAPI SetPixelShader(IDirect3DPixelShader9* shader) = 0;
  virtual HRESULT WINAPI GetPixelShader(IDirect3DPixelShader9** shader) = 0;
  virtual HRESULT WINAPI SetPixelShaderConstantF(UINT startRegister, const float* constantData,
                                                 UINT vector4fCount) = 0;
  virtual HRESULT WINAPI GetPixelShaderConstantF(UINT startRegister, float* constantData,
                                                 UINT vector4fCount) = 0;
};

// The one function of the runtime: accepts D3D_SDK_VERSION (32); null for any other version.
// Exported with C linkage, as the runtime's DLL exports it.
extern "C" IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion);
