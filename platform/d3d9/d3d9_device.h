// The device: its bookkeeping (state values, bound objects and their references, validation,
// scene and call trace). Every OpenGL call goes through its gl::Renderer.
#pragma once

#include <array>
#include <map>
#include <memory>

#include <d3d9.h>

#include "object.h"
#include "quenvail/compiled_shader.h"
#include "state.h"

namespace quenvail::d3d9 {

namespace gl {
// An incomplete type is enough here, because the device holds the renderer through a
// std::unique_ptr and hands it out by reference. Code that calls into it needs the full
// definition.
class Renderer;
}

class Direct3D;
template <class Interface, ObjectKind Kind, D3DRESOURCETYPE Type, class Desc>
class Buffer;
using VertexBuffer = Buffer<IDirect3DVertexBuffer9, ObjectKind::VertexBuffer, D3DRTYPE_VERTEXBUFFER,
                            D3DVERTEXBUFFER_DESC>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer9, ObjectKind::IndexBuffer, D3DRTYPE_INDEXBUFFER,
                           D3DINDEXBUFFER_DESC>;
class VertexDeclaration;
class BaseTexture;
class Surface;
template <class Interface, ObjectKind Kind>
class Shader;
using VertexShader = Shader<IDirect3DVertexShader9, ObjectKind::VertexShader>;
using PixelShader = Shader<IDirect3DPixelShader9, ObjectKind::PixelShader>;
class ShaderCodes;

// A COM object that turns Direct3D 9 calls into kept state and renderer work. Setters leave values
// and bound objects in the private members, and a draw combines these with a DrawRange. Interface
// methods not overridden here are inherited from Object.
class Device final : public Object<IDirect3DDevice9, ObjectKind::Device> {
 public:
  // The constructor is private and cannot return an HRESULT, so creation goes through this
  // function, which can report failure. The constructor receives just direct3D, so the other
  // arguments have to reach the device after construction.
  static HRESULT Create(Direct3D* direct3D, UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                        DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                        IDirect3DDevice9** device);

  // Dereferences the owning pointer without a check, so renderer_ must be set before the first
  // call. The reference is good for no longer than the device.
  gl::Renderer& renderer() { return *renderer_; }

  // The vtable slots come from IDirect3DDevice9, so the order of these declarations is free.
  // Parameter types and the WINAPI calling convention must match the interface exactly; override
  // makes the compiler reject a mismatch.
  HRESULT WINAPI TestCooperativeLevel() override;
  UINT WINAPI GetAvailableTextureMem() override;
  HRESULT WINAPI EvictManagedResources() override;
  // Under COM rules, a getter that returns an interface gives the caller a reference of its own,
  // which the caller must release. The same holds for the getters of surfaces, textures, shaders,
  // buffers and declarations below.
  HRESULT WINAPI GetDirect3D(IDirect3D9** direct3D) override;
  HRESULT WINAPI GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT WINAPI GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
  HRESULT WINAPI GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
  HRESULT WINAPI Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                         const RGNDATA* dirtyRegion) override;
  HRESULT WINAPI GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                               IDirect3DSurface9** backBufferSurface) override;
  HRESULT WINAPI CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                               D3DPOOL pool, IDirect3DTexture9** texture,
                               HANDLE* sharedHandle) override;
  HRESULT WINAPI CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool,
                                     IDirect3DVolumeTexture9** volumeTexture,
                                     HANDLE* sharedHandle) override;
  HRESULT WINAPI CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format,
                                   D3DPOOL pool, IDirect3DCubeTexture9** cubeTexture,
                                   HANDLE* sharedHandle) override;
  HRESULT WINAPI CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                    IDirect3DVertexBuffer9** vertexBuffer,
                                    HANDLE* sharedHandle) override;
  HRESULT WINAPI CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DIndexBuffer9** indexBuffer,
                                   HANDLE* sharedHandle) override;
  HRESULT WINAPI CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                             D3DPOOL pool, IDirect3DSurface9** surface,
                                             HANDLE* sharedHandle) override;
  HRESULT WINAPI UpdateTexture(IDirect3DBaseTexture9* sourceTexture,
                               IDirect3DBaseTexture9* destinationTexture) override;
  HRESULT WINAPI GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                     IDirect3DSurface9* destSurface) override;
  HRESULT WINAPI GetRenderTarget(DWORD renderTargetIndex,
                                 IDirect3DSurface9** renderTarget) override;
  HRESULT WINAPI BeginScene() override;
  HRESULT WINAPI EndScene() override;
  HRESULT WINAPI Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                       DWORD stencil) override;
  HRESULT WINAPI SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT WINAPI GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT WINAPI MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT WINAPI SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT WINAPI GetViewport(D3DVIEWPORT9* viewport) override;
  HRESULT WINAPI SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT WINAPI GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT WINAPI GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
  HRESULT WINAPI SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT WINAPI GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                      DWORD* value) override;
  HRESULT WINAPI SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                      DWORD value) override;
  HRESULT WINAPI GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT WINAPI SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  // The API counts primitives while DrawRange counts vertices, so the primitive type decides the
  // conversion: 4 triangles are 12 vertices as a list but 6 as a strip.
  HRESULT WINAPI DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex,
                               UINT primitiveCount) override;
  HRESULT WINAPI DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount,
                                 const void* vertexStreamZeroData,
                                 UINT vertexStreamZeroStride) override;
  HRESULT WINAPI DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex,
                                      UINT minVertexIndex, UINT numVertices, UINT startIndex,
                                      UINT primitiveCount) override;
  HRESULT WINAPI DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex,
                                        UINT numVertices, UINT primitiveCount,
                                        const void* indexData, D3DFORMAT indexDataFormat,
                                        const void* vertexStreamZeroData,
                                        UINT vertexStreamZeroStride) override;
  HRESULT WINAPI CreateVertexDeclaration(const D3DVERTEXELEMENT9* vertexElements,
                                         IDirect3DVertexDeclaration9** decl) override;
  HRESULT WINAPI SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override;
  HRESULT WINAPI GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) override;
  HRESULT WINAPI SetFVF(DWORD fvf) override;
  HRESULT WINAPI GetFVF(DWORD* fvf) override;
  HRESULT WINAPI CreateVertexShader(const DWORD* function,
                                    IDirect3DVertexShader9** shader) override;
  HRESULT WINAPI SetVertexShader(IDirect3DVertexShader9* shader) override;
  HRESULT WINAPI GetVertexShader(IDirect3DVertexShader9** shader) override;
  HRESULT WINAPI SetVertexShaderConstantF(UINT startRegister, const float* constantData,
                                          UINT vector4fCount) override;
  HRESULT WINAPI GetVertexShaderConstantF(UINT startRegister, float* constantData,
                                          UINT vector4fCount) override;
  HRESULT WINAPI SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData,
                                 UINT offsetInBytes, UINT stride) override;
  HRESULT WINAPI GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9** streamData,
                                 UINT* offsetInBytes, UINT* stride) override;
  HRESULT WINAPI SetIndices(IDirect3DIndexBuffer9* indexData) override;
  HRESULT WINAPI GetIndices(IDirect3DIndexBuffer9** indexData) override;
  HRESULT WINAPI CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
  HRESULT WINAPI SetPixelShader(IDirect3DPixelShader9* shader) override;
  HRESULT WINAPI GetPixelShader(IDirect3DPixelShader9** shader) override;
  HRESULT WINAPI SetPixelShaderConstantF(UINT startRegister, const float* constantData,
                                         UINT vector4fCount) override;
  HRESULT WINAPI GetPixelShaderConstantF(UINT startRegister, float* constantData,
                                         UINT vector4fCount) override;

 private:
  // One vertex stream as set by SetStreamSource. Vertex i begins at offset + i * stride bytes:
  // with offset 16 and stride 32, vertex 3 begins at byte 112.
  struct Stream {
    Binding<VertexBuffer> buffer;
    UINT offset = 0;
    UINT stride = 0;
  };

  // Explicit, so a Direct3D pointer never converts silently into a device.
  explicit Device(Direct3D* direct3D);
  ~Device() override;

  // The vertex and pixel stages' shader and constant methods, once over the stage.
  struct ConstantBank {
    // Points into storage the bank does not own. Register r begins at values + r * 4, so register
    // 5 covers floats 20 to 23.
    float* values;  // registers * 4
    // The limit for start and count. Both are UINT, so their sum can wrap: 0xFFFFFFFF + 2 gives 1,
    // which would pass a plain comparison with this limit.
    UINT registers;
    // Being a reference, it lets an increment through a bank returned by value reach the device's
    // own counter.
    std::uint64_t& generation;  // counts changes, so the draw path sends only new values
  };
  // Chooses the storage, size and counter for a stage, so that setting and getting need no code
  // per stage. The result is a view and must not outlive the device.
  ConstantBank Bank(ShaderStage stage);
  // Here count is in registers of four floats, so a count of 3 reads 12 floats from data.
  HRESULT SetConstants(ShaderStage stage, UINT start, const float* data, UINT count);
  HRESULT GetConstants(ShaderStage stage, UINT start, float* data, UINT count);
  // ShaderType is the implementing class and Interface the D3D9 type the caller receives, for
  // example VertexShader with IDirect3DVertexShader9. The body is not in this header, so it must
  // be visible wherever the template is instantiated.
  template <class ShaderType, class Interface>
  HRESULT CreateShader(const DWORD* function, Interface** shader);

  // What a draw reads besides the bound state.
  struct DrawRange {
    // The defaults describe an empty, non-indexed draw from bound buffers, so a caller fills in
    // just the fields its kind of draw uses.
    D3DPRIMITIVETYPE primitive = D3DPT_TRIANGLELIST;
    UINT first = 0;  // first vertex, or first index when indexed
    UINT count = 0;  // vertices, or indices when indexed
    bool indexed = false;
    // Signed, so it can move indices down: index 5 with a base of -2 reads vertex 3.
    INT baseVertex = 0;  // added to every index
    // With baseVertex 100, minVertex 4 and numVertices 8, the draw reaches vertices 104 to 111.
    // The sum mixes signed and unsigned values and can be negative, which is why StreamsHold takes
    // a 64-bit first.
    UINT minVertex = 0;  // the vertices the indices reach, relative to baseVertex
    UINT numVertices = 0;
    // Null means stream 0 comes from its bound buffer; otherwise userStride gives the distance
    // between vertices.
    const void* userVertices = nullptr;  // stream 0 from caller memory (the UP draws)
    UINT userStride = 0;
    const void* userIndices = nullptr;  // the indices from caller memory
    // Matters just when userIndices is set: true means 4 bytes per index, false 2.
    bool userIndices32 = false;
  };
  // Whether every vertex in [first, first + count) that the draw reads from a bound buffer
  // lies inside it.
  bool StreamsHold(std::int64_t first, UINT count, bool userStream) const;
  // One entry for the four public draws: DrawRange can express indexed or not, from buffers or
  // from caller memory.
  HRESULT Draw(const DrawRange& range);

  // A plain pointer, so unlike the Binding members nothing happens to it automatically when the
  // device is destroyed.
  Direct3D* direct3D_;
  D3DDEVICE_CREATION_PARAMETERS creation_{};
  D3DPRESENT_PARAMETERS parameters_{};
  // Members are destroyed in reverse order of declaration, so the bindings below and shaderCodes_
  // go before the renderer. Moving this member below them would end the renderer while they still
  // exist.
  std::unique_ptr<gl::Renderer> renderer_;
  std::unique_ptr<ShaderCodes> shaderCodes_;  // shaders made recently, found by their tokens
  DeviceState state_;
  // Starts at 1, so a reader that remembers 0 as its last seen value finds a difference the first
  // time.
  std::uint64_t vertexConstantsGeneration_ = 1;
  // Separate from the vertex counter, so a change to one stage's constants does not mark the
  // other's as new.
  std::uint64_t pixelConstantsGeneration_ = 1;
  bool inScene_ = false;

  Binding<Surface> backBuffer_;
  // Indexed by stream number. std::array does not check operator[], so a number from the
  // application must be below kVertexStreams first.
  std::array<Stream, kVertexStreams> streams_;
  Binding<IndexBuffer> indices_;
  Binding<VertexDeclaration> declaration_;
  DWORD fvf_ = 0;
  // Declarations by FVF code, kept so a repeated code can reuse its object. Looking up with
  // operator[] would insert an empty binding for an unknown code.
  std::map<DWORD, Binding<VertexDeclaration>> fvfDeclarations_;
  Binding<VertexShader> vertexShader_;
  Binding<PixelShader> pixelShader_;
  // D3D9 numbers pixel samplers from 0 and vertex samplers from 257, so an API stage number must
  // become a slot before it indexes this array.
  std::array<Binding<BaseTexture>, kSamplerSlotCount> textures_;  // by SamplerSlot
};

}  // namespace quenvail::d3d9
