#include "d3d9_device.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "buffer.h"
#include "direct3d.h"
#include "gl/renderer.h"
#include "quenvail/d3d9_format.h"
#include "quenvail/platform_messages.h"
#include "quenvail/win32_sdl.h"
#include "shader.h"
#include "surface.h"
#include "texture.h"
#include "vertex_declaration.h"

namespace quenvail::d3d9 {
namespace {

constexpr DWORD kMaxFvfDeclarations = 32;
constexpr UINT kMaxPrimitiveCount = 0xFFFFFF;  // as the caps report
constexpr UINT kVideoMemory = 512u << 20;      // as GetAvailableTextureMem reports

// The vertices a primitive count takes; false for an unknown primitive type.
bool VertexCount(D3DPRIMITIVETYPE type, UINT primitives, UINT& vertices) {
  switch (type) {
    case D3DPT_POINTLIST: vertices = primitives; return true;
    case D3DPT_LINELIST: vertices = primitives * 2; return true;
    case D3DPT_LINESTRIP: vertices = primitives + 1; return true;
    case D3DPT_TRIANGLELIST: vertices = primitives * 3; return true;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: vertices = primitives + 2; return true;
    default: return false;
  }
}

// Whether registers [start, start + count) lie within a bank of `registers`, without the sum
// overflowing.
bool FitsRegisters(UINT start, UINT count, UINT registers) {
  return start <= registers && count <= registers - start;
}

template <class Object, class Interface>
HRESULT HandOut(Object* object, Interface** out) {
  if (!out) return D3DERR_INVALIDCALL;
  if (object) object->AddRef();
  *out = object;
  return D3D_OK;
}

// Checks the arguments of a texture of any kind (`faces` chains of level-0 size `size`, levels
// 0 for the full chain) and makes it.
template <class Made, class Interface>
HRESULT MakeTexture(Device* device, gl::Extent size, UINT maxExtent, UINT faces, UINT levels,
                    DWORD usage, D3DFORMAT format, D3DPOOL pool, Interface** made,
                    HANDLE* sharedHandle) {
  if (!made || sharedHandle) return D3DERR_INVALIDCALL;
  const UINT longest = std::max({size.width, size.height, size.depth});
  if (size.width == 0 || size.height == 0 || size.depth == 0 || longest > maxExtent) {
    return D3DERR_INVALIDCALL;
  }
  if (!IsSupportedTextureFormat(format) || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  const UINT full = FullChainLength(longest, 1);
  if (levels > full) return D3DERR_INVALIDCALL;
  const std::uint64_t firstLevels =
      std::uint64_t(size.width) * size.height * size.depth * BytesPerPixel(format) * faces;
  if (firstLevels > kVideoMemory) return D3DERR_OUTOFVIDEOMEMORY;
  std::vector<TextureImages::Image> images;
  try {
    images = TextureImages::Make(faces, size, levels == 0 ? full : levels, format);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  *made = new Made(device, std::move(images), usage, format, pool);
  return D3D_OK;
}

}  // namespace

Device::Device(Direct3D* direct3D) : direct3D_(direct3D) { direct3D_->AddRef(); }

Device::~Device() {
  // Bound objects go first, while the renderer they give their GL objects back to lives.
  backBuffer_.Reset(nullptr);
  for (Stream& stream : streams_) stream.buffer.Reset(nullptr);
  indices_.Reset(nullptr);
  declaration_.Reset(nullptr);
  fvfDeclarations_.clear();
  vertexShader_.Reset(nullptr);
  pixelShader_.Reset(nullptr);
  for (auto& texture : textures_) texture.Reset(nullptr);
  if (renderer_) renderer_->MakeCurrent();
  shaderCodes_.reset();
  renderer_.reset();
  direct3D_->ReleaseUntraced();
}

HRESULT Device::Create(Direct3D* direct3D, UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                       DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                       IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (adapter != D3DADAPTER_DEFAULT || !parameters) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  HWND window = parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
  if (!QvGetSDLWindow(window)) return D3DERR_INVALIDCALL;

  D3DPRESENT_PARAMETERS p = *parameters;
  if (p.BackBufferFormat == D3DFMT_UNKNOWN && p.Windowed) p.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (p.BackBufferFormat != D3DFMT_X8R8G8B8 && p.BackBufferFormat != D3DFMT_A8R8G8B8) {
    return D3DERR_NOTAVAILABLE;
  }
  // A size of 0 takes the window's client area at creation.
  RECT client{};
  GetClientRect(window, &client);
  if (p.BackBufferWidth == 0)
    p.BackBufferWidth = static_cast<UINT>(std::max<LONG>(client.right, 1));
  if (p.BackBufferHeight == 0)
    p.BackBufferHeight = static_cast<UINT>(std::max<LONG>(client.bottom, 1));
  if (p.BackBufferWidth > 16384 || p.BackBufferHeight > 16384) return D3DERR_INVALIDCALL;
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;

  gl::BackBufferDesc desc;
  desc.width = static_cast<int>(p.BackBufferWidth);
  desc.height = static_cast<int>(p.BackBufferHeight);
  desc.depth = p.EnableAutoDepthStencil != FALSE;
  if (desc.depth && !DepthFormat(p.AutoDepthStencilFormat, desc.depthBits, desc.stencil)) {
    return D3DERR_INVALIDCALL;
  }
  desc.immediate = p.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE;

  std::string error;
  auto renderer = gl::Renderer::Create(window, desc, p.BackBufferFormat != D3DFMT_A8R8G8B8, error);
  if (!renderer) {
    PrintMessage("CreateDevice: " + error);
    return D3DERR_NOTAVAILABLE;
  }

  Device* created = new Device(direct3D);
  created->renderer_ = std::move(renderer);
  created->shaderCodes_ = std::make_unique<ShaderCodes>();
  created->creation_ = {adapter, type, focusWindow, behaviorFlags};
  created->parameters_ = p;
  ResetToDefaults(created->state_, p.BackBufferWidth, p.BackBufferHeight, desc.depth);
  Surface* backBuffer =
      Surface::BackBuffer(created, p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat);
  created->backBuffer_.Reset(backBuffer);
  backBuffer->Release();  // the device's binding keeps it
  *parameters = p;        // the runtime reports the sizes and format it chose
  *device = created;
  return D3D_OK;
}

HRESULT Device::TestCooperativeLevel() {
  ReportCall(Call::TestCooperativeLevel);
  // A device whose window is gone can never be reset: it stays lost.
  return renderer_->MakeCurrent() ? D3D_OK : D3DERR_DEVICELOST;
}

UINT Device::GetAvailableTextureMem() {
  ReportCall(Call::GetAvailableTextureMem);
  return kVideoMemory;
}

HRESULT Device::EvictManagedResources() {
  ReportCall(Call::EvictManagedResources);
  return D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D9** direct3D) {
  ReportCall(Call::GetDirect3D);
  return HandOut(direct3D_, direct3D);
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
  ReportCall(Call::GetDeviceCaps);
  if (!caps) return D3DERR_INVALIDCALL;
  FillCaps(*caps);
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
  ReportCall(Call::GetDisplayMode);
  if (swapChain != 0) return D3DERR_INVALIDCALL;
  return direct3D_->GetAdapterDisplayMode(creation_.AdapterOrdinal, mode);
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
  ReportCall(Call::GetCreationParameters);
  if (!parameters) return D3DERR_INVALIDCALL;
  *parameters = creation_;
  return D3D_OK;
}

HRESULT Device::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
  ReportCall(Call::Present);
  return renderer_->Present() ? D3D_OK : D3DERR_DEVICELOST;
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE,
                              IDirect3DSurface9** backBufferSurface) {
  ReportCall(Call::GetBackBuffer);
  if (swapChain != 0 || backBuffer != 0) return D3DERR_INVALIDCALL;
  return HandOut(backBuffer_.get(), backBufferSurface);
}

HRESULT Device::GetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9** renderTarget) {
  ReportCall(Call::GetRenderTarget);
  if (renderTargetIndex != 0) return D3DERR_INVALIDCALL;
  return HandOut(backBuffer_.get(), renderTarget);
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* sharedHandle) {
  ReportCall(Call::CreateTexture);
  return MakeTexture<Texture>(this, {width, height, 1}, kMaxTextureSize, 1, levels, usage, format,
                              pool, texture, sharedHandle);
}

HRESULT Device::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                    D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DVolumeTexture9** volumeTexture, HANDLE* sharedHandle) {
  ReportCall(Call::CreateVolumeTexture);
  return MakeTexture<VolumeTexture>(this, {width, height, depth}, kMaxVolumeExtent, 1, levels,
                                    usage, format, pool, volumeTexture, sharedHandle);
}

HRESULT Device::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DCubeTexture9** cubeTexture,
                                  HANDLE* sharedHandle) {
  ReportCall(Call::CreateCubeTexture);
  return MakeTexture<CubeTexture>(this, {edgeLength, edgeLength, 1}, kMaxTextureSize,
                                  CubeTexture::kFaces, levels, usage, format, pool, cubeTexture,
                                  sharedHandle);
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9** vertexBuffer, HANDLE* sharedHandle) {
  ReportCall(Call::CreateVertexBuffer);
  if (!vertexBuffer || sharedHandle || length == 0 || pool > D3DPOOL_SCRATCH) {
    return D3DERR_INVALIDCALL;
  }
  if (length > kVideoMemory) return D3DERR_OUTOFVIDEOMEMORY;
  const D3DVERTEXBUFFER_DESC desc = {
      D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
  try {
    *vertexBuffer = new VertexBuffer(this, desc, renderer_->AcquireBuffer(length));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** indexBuffer, HANDLE* sharedHandle) {
  ReportCall(Call::CreateIndexBuffer);
  if (!indexBuffer || sharedHandle || length == 0 || pool > D3DPOOL_SCRATCH ||
      (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
    return D3DERR_INVALIDCALL;
  }
  if (length > kVideoMemory) return D3DERR_OUTOFVIDEOMEMORY;
  const D3DINDEXBUFFER_DESC desc = {format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
  try {
    *indexBuffer = new IndexBuffer(this, desc, renderer_->AcquireBuffer(length));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** surface, HANDLE* sharedHandle) {
  ReportCall(Call::CreateOffscreenPlainSurface);
  if (!surface || sharedHandle || width == 0 || height == 0 || width > 16384 || height > 16384 ||
      pool == D3DPOOL_MANAGED || pool > D3DPOOL_SCRATCH) {
    return D3DERR_INVALIDCALL;
  }
  const int bytes = BytesPerPixel(format);
  if (bytes == 0) return D3DERR_INVALIDCALL;
  std::vector<BYTE> pixels;
  try {
    pixels.resize(std::size_t(width) * height * bytes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  *surface = Surface::Plain(this, width, height, format, pool, bytes, std::move(pixels));
  return D3D_OK;
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* sourceTexture,
                              IDirect3DBaseTexture9* destinationTexture) {
  ReportCall(Call::UpdateTexture);
  BaseTexture* source = BaseTexture::From(sourceTexture);
  BaseTexture* dest = BaseTexture::From(destinationTexture);
  if (!source || !dest || source->images().pool() != D3DPOOL_SYSTEMMEM ||
      dest->images().pool() != D3DPOOL_DEFAULT) {
    return D3DERR_INVALIDCALL;
  }
  return dest->images().CopyFrom(source->images()) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                    IDirect3DSurface9* destSurface) {
  ReportCall(Call::GetRenderTargetData);
  auto* source = static_cast<Surface*>(renderTarget);
  auto* dest = static_cast<Surface*>(destSurface);
  if (!source || !dest || source != backBuffer_.get() || !dest->isPlain() ||
      dest->desc().Pool != D3DPOOL_SYSTEMMEM || dest->desc().Width != source->desc().Width ||
      dest->desc().Height != source->desc().Height ||
      (dest->desc().Format != D3DFMT_A8R8G8B8 && dest->desc().Format != D3DFMT_X8R8G8B8)) {
    return D3DERR_INVALIDCALL;
  }
  std::vector<std::uint32_t> pixels;
  if (!renderer_->swapChain().ReadBackBuffer(pixels)) return D3DERR_DEVICELOST;
  std::memcpy(dest->pixels().data(), pixels.data(), pixels.size() * 4);
  return D3D_OK;
}

HRESULT Device::BeginScene() {
  ReportCall(Call::BeginScene);
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  ReportCall(Call::EndScene);
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil) {
  ReportCall(Call::Clear);
  if ((count > 0 && !rects) ||
      (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0) {
    return D3DERR_INVALIDCALL;
  }
  // Depth and stencil can be cleared only when the device has them.
  const bool depth = parameters_.EnableAutoDepthStencil != FALSE;
  int bits = 0;
  bool hasStencil = false;
  if (depth) DepthFormat(parameters_.AutoDepthStencilFormat, bits, hasStencil);
  if (((flags & D3DCLEAR_ZBUFFER) && !depth) || ((flags & D3DCLEAR_STENCIL) && !hasStencil)) {
    return D3DERR_INVALIDCALL;
  }
  // A lost device draws nothing and says nothing, as rendering calls of the real runtime do.
  renderer_->Clear(state_, count, rects, flags, color, z, stencil);
  return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  ReportCall(Call::SetTransform);
  const int index = TransformIndex(state);
  if (index < 0 || !matrix) return D3DERR_INVALIDCALL;
  state_.transform[index] = *matrix;
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  ReportCall(Call::GetTransform);
  const int index = TransformIndex(state);
  if (index < 0 || !matrix) return D3DERR_INVALIDCALL;
  *matrix = state_.transform[index];
  return D3D_OK;
}

HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  ReportCall(Call::MultiplyTransform);
  const int index = TransformIndex(state);
  if (index < 0 || !matrix) return D3DERR_INVALIDCALL;
  // The new matrix is the given one times the current one.
  state_.transform[index] = Multiply(*matrix, state_.transform[index]);
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport) {
  ReportCall(Call::SetViewport);
  if (!viewport || viewport->Width == 0 || viewport->Height == 0 ||
      viewport->X + viewport->Width > parameters_.BackBufferWidth ||
      viewport->Y + viewport->Height > parameters_.BackBufferHeight ||
      !(viewport->MinZ >= 0.0f && viewport->MinZ <= 1.0f) ||
      !(viewport->MaxZ >= 0.0f && viewport->MaxZ <= 1.0f)) {
    return D3DERR_INVALIDCALL;
  }
  state_.viewport = *viewport;
  renderer_->MarkDirty(gl::kViewportGroup);
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport) {
  ReportCall(Call::GetViewport);
  if (!viewport) return D3DERR_INVALIDCALL;
  *viewport = state_.viewport;
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  ReportCall(Call::SetRenderState);
  if (static_cast<DWORD>(state) >= kRenderStateCount) return D3DERR_INVALIDCALL;
  state_.render[state] = value;
  renderer_->MarkDirty(gl::GroupOfRenderState(state));
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  ReportCall(Call::GetRenderState);
  if (static_cast<DWORD>(state) >= kRenderStateCount || !value) return D3DERR_INVALIDCALL;
  *value = state_.render[state];
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
  ReportCall(Call::GetTexture);
  const int slot = SamplerSlot(stage);
  if (slot < 0) return D3DERR_INVALIDCALL;
  return HandOut(textures_[slot] ? textures_[slot]->interface() : nullptr, texture);
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  ReportCall(Call::SetTexture);
  const int slot = SamplerSlot(stage);
  if (slot < 0) return D3DERR_INVALIDCALL;
  BaseTexture* ours = BaseTexture::From(texture);
  if (ours && ours->images().pool() == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  textures_[slot].Reset(ours);
  renderer_->MarkDirty(gl::kTextureGroup);
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  ReportCall(Call::GetTextureStageState);
  if (stage >= kTextureStageCount || static_cast<DWORD>(type) >= kTextureStageStateCount ||
      !value) {
    return D3DERR_INVALIDCALL;
  }
  *value = state_.stage[stage][type];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  ReportCall(Call::SetTextureStageState);
  if (stage >= kTextureStageCount || static_cast<DWORD>(type) >= kTextureStageStateCount) {
    return D3DERR_INVALIDCALL;
  }
  state_.stage[stage][type] = value;
  renderer_->MarkDirty(gl::kStageGroup);
  return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  ReportCall(Call::GetSamplerState);
  const int slot = SamplerSlot(sampler);
  if (slot < 0 || static_cast<DWORD>(type) >= kSamplerStateCount || !value) {
    return D3DERR_INVALIDCALL;
  }
  *value = state_.sampler[slot][type];
  return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  ReportCall(Call::SetSamplerState);
  const int slot = SamplerSlot(sampler);
  if (slot < 0 || static_cast<DWORD>(type) >= kSamplerStateCount) {
    return D3DERR_INVALIDCALL;
  }
  state_.sampler[slot][type] = value;
  renderer_->MarkDirty(gl::kSamplerGroup);
  return D3D_OK;
}

bool Device::StreamsHold(std::int64_t first, UINT count, bool userStream) const {
  if (first < 0) return false;
  for (const D3DVERTEXELEMENT9& e : declaration_->elements()) {
    const Stream& s = streams_[e.Stream];
    if (!s.buffer || (userStream && e.Stream == 0)) continue;
    const std::uint64_t last = std::uint64_t(first) + count - 1;
    const std::uint64_t end = s.offset + last * s.stride + e.Offset + DeclTypeSize(e.Type);
    if (end > s.buffer->size()) return false;
  }
  return true;
}

HRESULT Device::Draw(const DrawRange& range) {
  if (!inScene_ || !declaration_) return D3DERR_INVALIDCALL;
  if (!renderer_->MakeCurrent()) return D3D_OK;  // lost: nothing is drawn, silently
  const bool userStream = range.userVertices != nullptr;
  gl::DrawCall call;
  if (range.indexed) {
    if (!StreamsHold(std::int64_t(range.baseVertex) + range.minVertex, range.numVertices,
                     userStream)) {
      return D3DERR_INVALIDCALL;
    }
    if (range.userIndices) {
      const std::size_t bytes = range.userIndices32 ? 4 : 2;
      renderer_->UploadUserIndices(call, range.userIndices,
                                   (std::size_t(range.first) + range.count) * bytes,
                                   range.userIndices32);
    } else {
      if (!indices_) return D3DERR_INVALIDCALL;
      const bool wide = indices_->desc().Format == D3DFMT_INDEX32;
      if ((std::uint64_t(range.first) + range.count) * (wide ? 4 : 2) > indices_->size()) {
        return D3DERR_INVALIDCALL;
      }
      call.SetIndices(indices_->glBuffer().name, wide);
    }
    call.baseVertex = range.baseVertex;
  } else if (!StreamsHold(range.first, range.count, userStream)) {
    return D3DERR_INVALIDCALL;
  }
  call.state = &state_;
  call.elements = &declaration_->elements();
  call.layoutId = declaration_->layoutId();
  call.vertex = vertexShader_ ? &vertexShader_->stage() : nullptr;
  call.pixel = pixelShader_ ? &pixelShader_->stage() : nullptr;
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    const Stream& s = streams_[i];
    if (s.buffer) call.SetStream(i, s.buffer->glBuffer().name, s.offset, s.stride);
  }
  if (userStream) {
    const std::size_t vertices = range.indexed ? std::size_t(range.minVertex) + range.numVertices
                                               : std::size_t(range.first) + range.count;
    renderer_->UploadUserVertices(call, range.userVertices, vertices * range.userStride,
                                  range.userStride);
  }
  for (std::size_t i = 0; i < textures_.size(); ++i) {
    call.textures[i] = textures_[i] ? &textures_[i]->images().glTexture() : nullptr;
  }
  call.vertexConstantsGeneration = vertexConstantsGeneration_;
  call.pixelConstantsGeneration = pixelConstantsGeneration_;
  call.primitive = range.primitive;
  call.first = range.first;
  call.count = range.count;
  std::string error;
  if (!renderer_->Draw(call, error)) {
    SetLastShaderError(error);
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex,
                              UINT primitiveCount) {
  ReportCall(Call::DrawPrimitive);
  DrawRange range;
  range.primitive = primitiveType;
  range.first = startVertex;
  if (!VertexCount(primitiveType, primitiveCount, range.count) ||
      primitiveCount > kMaxPrimitiveCount) {
    return D3DERR_INVALIDCALL;
  }
  if (primitiveCount == 0) return inScene_ ? D3D_OK : D3DERR_INVALIDCALL;
  return Draw(range);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount,
                                const void* vertexStreamZeroData, UINT vertexStreamZeroStride) {
  ReportCall(Call::DrawPrimitiveUP);
  DrawRange range;
  range.primitive = primitiveType;
  range.userVertices = vertexStreamZeroData;
  range.userStride = vertexStreamZeroStride;
  if (!VertexCount(primitiveType, primitiveCount, range.count) || !vertexStreamZeroData ||
      primitiveCount > kMaxPrimitiveCount || vertexStreamZeroStride == 0 || !inScene_) {
    return D3DERR_INVALIDCALL;
  }
  // Stream 0 is unbound afterwards, as on the real runtime.
  streams_[0].buffer.Reset(nullptr);
  streams_[0].offset = 0;
  streams_[0].stride = 0;
  if (primitiveCount == 0) return D3D_OK;
  return Draw(range);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex,
                                     UINT minVertexIndex, UINT numVertices, UINT startIndex,
                                     UINT primitiveCount) {
  ReportCall(Call::DrawIndexedPrimitive);
  DrawRange range;
  range.primitive = primitiveType;
  range.first = startIndex;
  range.indexed = true;
  range.baseVertex = baseVertexIndex;
  range.minVertex = minVertexIndex;
  range.numVertices = numVertices;
  if (!VertexCount(primitiveType, primitiveCount, range.count) ||
      primitiveCount > kMaxPrimitiveCount || numVertices == 0) {
    return D3DERR_INVALIDCALL;
  }
  if (primitiveCount == 0) return inScene_ ? D3D_OK : D3DERR_INVALIDCALL;
  return Draw(range);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex,
                                       UINT numVertices, UINT primitiveCount, const void* indexData,
                                       D3DFORMAT indexDataFormat, const void* vertexStreamZeroData,
                                       UINT vertexStreamZeroStride) {
  ReportCall(Call::DrawIndexedPrimitiveUP);
  DrawRange range;
  range.primitive = primitiveType;
  range.indexed = true;
  range.minVertex = minVertexIndex;
  range.numVertices = numVertices;
  range.userVertices = vertexStreamZeroData;
  range.userStride = vertexStreamZeroStride;
  range.userIndices = indexData;
  range.userIndices32 = indexDataFormat == D3DFMT_INDEX32;
  if (!VertexCount(primitiveType, primitiveCount, range.count) || !indexData ||
      !vertexStreamZeroData || vertexStreamZeroStride == 0 || numVertices == 0 ||
      primitiveCount > kMaxPrimitiveCount || !inScene_ ||
      (indexDataFormat != D3DFMT_INDEX16 && indexDataFormat != D3DFMT_INDEX32)) {
    return D3DERR_INVALIDCALL;
  }
  // Stream 0 and the indices are unbound afterwards, as on the real runtime.
  streams_[0].buffer.Reset(nullptr);
  streams_[0].offset = 0;
  streams_[0].stride = 0;
  indices_.Reset(nullptr);
  if (primitiveCount == 0) return D3D_OK;
  return Draw(range);
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* vertexElements,
                                        IDirect3DVertexDeclaration9** decl) {
  ReportCall(Call::CreateVertexDeclaration);
  if (!vertexElements || !decl) return D3DERR_INVALIDCALL;
  std::vector<D3DVERTEXELEMENT9> elements;
  if (!ReadDeclaration(vertexElements, elements)) return D3DERR_INVALIDCALL;
  const std::uint64_t id = renderer_->LayoutId(elements);
  *decl = new VertexDeclaration(this, std::move(elements), id);
  return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) {
  ReportCall(Call::SetVertexDeclaration);
  declaration_.Reset(static_cast<VertexDeclaration*>(decl));
  fvf_ = 0;
  return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) {
  ReportCall(Call::GetVertexDeclaration);
  return HandOut(declaration_.get(), decl);
}

HRESULT Device::SetFVF(DWORD fvf) {
  ReportCall(Call::SetFVF);
  if (fvf == 0) {  // names no layout; the current declaration stays
    fvf_ = 0;
    return D3D_OK;
  }
  auto found = fvfDeclarations_.find(fvf);
  if (found == fvfDeclarations_.end()) {
    std::vector<D3DVERTEXELEMENT9> elements;
    if (!DeclarationFromFvf(fvf, elements)) return D3DERR_INVALIDCALL;
    if (fvfDeclarations_.size() >= kMaxFvfDeclarations) fvfDeclarations_.clear();
    const std::uint64_t id = renderer_->LayoutId(elements);
    auto* created = new VertexDeclaration(this, std::move(elements), id);
    found = fvfDeclarations_.try_emplace(fvf).first;
    found->second.Reset(created);
    created->Release();  // the table's binding keeps it
  }
  declaration_.Reset(found->second.get());
  fvf_ = fvf;
  return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
  ReportCall(Call::GetFVF);
  if (!fvf) return D3DERR_INVALIDCALL;
  *fvf = fvf_;
  return D3D_OK;
}

HRESULT Device::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) {
  ReportCall(Call::CreateVertexShader);
  return CreateShader<VertexShader>(function, shader);
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader) {
  ReportCall(Call::SetVertexShader);
  vertexShader_.Reset(static_cast<VertexShader*>(shader));
  return D3D_OK;
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** shader) {
  ReportCall(Call::GetVertexShader);
  return HandOut(vertexShader_.get(), shader);
}

HRESULT Device::SetVertexShaderConstantF(UINT startRegister, const float* constantData,
                                         UINT vector4fCount) {
  ReportCall(Call::SetVertexShaderConstantF);
  return SetConstants(ShaderStage::Vertex, startRegister, constantData, vector4fCount);
}

HRESULT Device::GetVertexShaderConstantF(UINT startRegister, float* constantData,
                                         UINT vector4fCount) {
  ReportCall(Call::GetVertexShaderConstantF);
  return GetConstants(ShaderStage::Vertex, startRegister, constantData, vector4fCount);
}

HRESULT Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData,
                                UINT offsetInBytes, UINT stride) {
  ReportCall(Call::SetStreamSource);
  if (streamNumber >= streams_.size()) return D3DERR_INVALIDCALL;
  Stream& stream = streams_[streamNumber];
  stream.buffer.Reset(static_cast<VertexBuffer*>(streamData));
  stream.offset = offsetInBytes;
  stream.stride = stride;
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9** streamData,
                                UINT* offsetInBytes, UINT* stride) {
  ReportCall(Call::GetStreamSource);
  if (streamNumber >= streams_.size() || !offsetInBytes || !stride) return D3DERR_INVALIDCALL;
  const Stream& stream = streams_[streamNumber];
  *offsetInBytes = stream.offset;
  *stride = stream.stride;
  return HandOut(stream.buffer.get(), streamData);
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* indexData) {
  ReportCall(Call::SetIndices);
  indices_.Reset(static_cast<IndexBuffer*>(indexData));
  return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** indexData) {
  ReportCall(Call::GetIndices);
  return HandOut(indices_.get(), indexData);
}

HRESULT Device::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
  ReportCall(Call::CreatePixelShader);
  return CreateShader<PixelShader>(function, shader);
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader) {
  ReportCall(Call::SetPixelShader);
  pixelShader_.Reset(static_cast<PixelShader*>(shader));
  return D3D_OK;
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** shader) {
  ReportCall(Call::GetPixelShader);
  return HandOut(pixelShader_.get(), shader);
}

HRESULT Device::SetPixelShaderConstantF(UINT startRegister, const float* constantData,
                                        UINT vector4fCount) {
  ReportCall(Call::SetPixelShaderConstantF);
  return SetConstants(ShaderStage::Pixel, startRegister, constantData, vector4fCount);
}

HRESULT Device::GetPixelShaderConstantF(UINT startRegister, float* constantData,
                                        UINT vector4fCount) {
  ReportCall(Call::GetPixelShaderConstantF);
  return GetConstants(ShaderStage::Pixel, startRegister, constantData, vector4fCount);
}

Device::ConstantBank Device::Bank(ShaderStage stage) {
  if (stage == ShaderStage::Vertex) {
    return {state_.vertexConstants.data(), kVertexConstantRegisters, vertexConstantsGeneration_};
  }
  return {state_.pixelConstants.data(), kPixelConstantRegisters, pixelConstantsGeneration_};
}

HRESULT Device::SetConstants(ShaderStage stage, UINT start, const float* data, UINT count) {
  ConstantBank bank = Bank(stage);
  if (!data || !FitsRegisters(start, count, bank.registers)) return D3DERR_INVALIDCALL;
  std::memcpy(bank.values + std::size_t(start) * 4, data, std::size_t(count) * 16);
  ++bank.generation;
  return D3D_OK;
}

HRESULT Device::GetConstants(ShaderStage stage, UINT start, float* data, UINT count) {
  const ConstantBank bank = Bank(stage);
  if (!data || !FitsRegisters(start, count, bank.registers)) return D3DERR_INVALIDCALL;
  std::memcpy(data, bank.values + std::size_t(start) * 4, std::size_t(count) * 16);
  return D3D_OK;
}

template <class ShaderType, class Interface>
HRESULT Device::CreateShader(const DWORD* function, Interface** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  // The GL shader of a code that drops out of the cache goes with it.
  const bool current = renderer_->MakeCurrent();
  std::shared_ptr<const ShaderCode> code = shaderCodes_->Find(function, ShaderType::kStage);
  if (!code) {
    auto made = std::make_shared<ShaderCode>();
    const HRESULT result =
        MakeStage(*this, function, ShaderType::kStage, made->stage, made->tokens);
    if (FAILED(result)) return result;
    code = std::move(made);
    if (current) shaderCodes_->Add(code);  // a lost device compiled nothing worth keeping
  }
  *shader = new ShaderType(this, std::move(code));
  return D3D_OK;
}

bool ReadBackBuffer(IDirect3DDevice9* device, Image& image) {
  image = {};
  auto* ours = dynamic_cast<Device*>(device);
  if (!ours) return false;
  gl::SwapChain& chain = ours->renderer().swapChain();
  if (!chain.ReadBackBuffer(image.pixels)) return false;
  image.width = static_cast<UINT>(chain.width());
  image.height = static_cast<UINT>(chain.height());
  return true;
}

bool UsesClipControl(IDirect3DDevice9* device) {
  auto* ours = dynamic_cast<Device*>(device);
  return ours && ours->renderer().context().clipControl();
}

}  // namespace quenvail::d3d9
