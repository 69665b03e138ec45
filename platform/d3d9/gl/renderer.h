// Everything a device does in OpenGL, behind one object: the context, the swap chain, the
// shader and program caches, vertex arrays, the buffer pool, state translation, clears and
// draws. The device hands it plain values and the GL objects it made; it holds no Direct3D
// objects. Once the context is lost (the window went first) nothing reaches the driver:
// uploads, deletions and clears are skipped, and Draw and Present answer false.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <d3d9types.h>

#include "gl/buffer_pool.h"
#include "gl/context.h"
#include "gl/gl_name.h"
#include "gl/gl_texture.h"
#include "gl/program.h"
#include "gl/state_groups.h"
#include "gl/swap_chain.h"
#include "gl/vertex_array.h"
#include "state.h"

namespace quenvail::d3d9::gl {

class PipelineState;

struct DrawCall {
  const DeviceState* state = nullptr;
  const std::vector<D3DVERTEXELEMENT9>* elements = nullptr;
  std::uint64_t layoutId = 0;
  const Stage* vertex = nullptr;  // null: the fixed-function vertex stage
  const Stage* pixel = nullptr;   // null: the fixed-function texture stages
  std::array<StreamBinding, kVertexStreams> streams{};
  std::array<const TextureObject*, kSamplerSlotCount>
      textures{};  // by unit (SamplerSlot); null: none
  std::uint64_t vertexConstantsGeneration = 0;
  std::uint64_t pixelConstantsGeneration = 0;
  D3DPRIMITIVETYPE primitive = D3DPT_TRIANGLELIST;
  UINT first = 0;  // first vertex, or first index when indexed
  UINT count = 0;  // vertices, or indices when indexed
  // Indexed draws: the GL buffer of the indices, their size and the vertex added to each.
  ObjectName indexBuffer = 0;
  bool indices32 = false;
  int baseVertex = 0;

  void SetStream(std::size_t stream, const BufferName& buffer, UINT offset, UINT stride) {
    streams[stream] = {buffer.get(), offset, stride};
  }
  void SetIndices(const BufferName& buffer, bool wide) {
    indexBuffer = buffer.get();
    indices32 = wide;
  }
};

class Renderer {
 public:
  static std::unique_ptr<Renderer> Create(HWND window, const BackBufferDesc& desc, bool opaque,
                                          std::string& error);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  Context& context() { return *context_; }
  SwapChain& swapChain() { return *swapChain_; }
  // Makes the context current for work that does not touch the back buffer; false once lost.
  bool MakeCurrent() { return context_->MakeCurrent(); }
  ProgramCache& programs() { return programs_; }

  PooledBuffer AcquireBuffer(std::size_t size);
  void ReleaseBuffer(PooledBuffer&& buffer);
  // Null when the buffer cannot be mapped (a lost context); the caller then writes elsewhere.
  // A buffer never written is mapped as discarded, and mode says so then.
  void* MapBuffer(PooledBuffer& buffer, MapMode& mode);
  void UnmapBuffer(const PooledBuffer& buffer, MapMode mode, std::size_t offset,
                   std::size_t length);
  // Caller memory for one draw, in buffers of the renderer's own: the call's stream 0, or its
  // indices.
  void UploadUserVertices(DrawCall& call, const void* data, std::size_t size, UINT stride);
  void UploadUserIndices(DrawCall& call, const void* data, std::size_t size, bool wide);

  std::uint64_t LayoutId(const std::vector<D3DVERTEXELEMENT9>& elements);

  // The device's Set* calls mark the state groups (gl/pipeline_state.h) they change; the next
  // draw applies them.
  void MarkDirty(std::uint32_t groups) { dirty_ |= groups; }

  // No name once the context is lost.
  TextureObject CreateTexture(TextureKind kind, const TextureFormat& format, Extent size,
                              UINT levels);
  void UploadTextureLevel(const TextureObject& texture, const TextureFormat& format, UINT face,
                          UINT level, Extent size, const void* pixels);
  void DeleteTexture(TextureObject&& texture);

  // rects: null or count D3DRECTs (top-down), clipped to the viewport.
  void Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags,
             D3DCOLOR colour, float z, DWORD stencil);
  // False with the driver's message when the shaders do not link; nothing is drawn then.
  bool Draw(const DrawCall& call, std::string& error);
  bool Present() { return swapChain_->Present(); }

 private:
  Renderer() = default;
  // The fixed-function stages for the call, made again only when what they depend on changed.
  const Stage* FixedVertex(const DrawCall& call, std::string& error);
  const Stage* FixedPixel(const DrawCall& call, std::string& error);
  std::shared_ptr<const Stage> CacheFixed(const std::string& key,
                                          CompiledShader (*make)(const DrawCall&),
                                          const DrawCall& call, std::string& error);
  void SetUniforms(const DrawCall& call, bool programChanged);
  // The one guard of the GL work outside draws and clears: the work runs with the context
  // current and the GL errors are checked after it. Once the context is lost the work is
  // skipped, and the answer is made of `lost` (nothing, for work that answers nothing).
  template <class Work, class... Lost>
  auto InContext(Work work, Lost... lost) {
    using Result = decltype(work());
    if (!context_->MakeCurrent()) return Result(std::move(lost)...);
    if constexpr (std::is_void_v<Result>) {
      work();
      CheckErrors();
    } else {
      Result result = work();
      CheckErrors();
      return result;
    }
  }
  // Replaces the context by a fresh one sharing its objects (kLinksPerContext, renderer.cpp);
  // the next draw sets up everything the old context held of its own.
  void RenewContext();

  std::unique_ptr<Context> context_;  // first: outlives every GL object below
  std::unique_ptr<SwapChain> swapChain_;
  TargetTraits target_;
  // Few: what helps is the pair in use, the last good pair and a few recent texts; each linked
  // program costs the driver about a megabyte, so a shader edited every frame must not keep more.
  ProgramCache programs_{8, 4};
  std::unique_ptr<PipelineState> pipeline_;  // the state cache, made again with the context
  std::unique_ptr<VertexArrayCache> arrays_;
  std::unique_ptr<BufferPool> pool_;
  std::unordered_map<std::string, std::shared_ptr<const Stage>> fixedStages_;
  std::shared_ptr<const Stage> fixedVertex_, fixedPixel_;
  std::uint64_t fixedVertexLayout_ = 0;
  std::uint32_t dirty_ = kAllGroups;  // StateGroups changed since the last draw applied them
  std::uint32_t fixedVertexDirty_ = kAllGroups;  // changes not yet seen by fixedVertex_
  std::uint32_t fixedPixelDirty_ = kAllGroups;
  std::shared_ptr<Program> program_;
  std::uint64_t programVertexId_ = 0;
  std::uint64_t programPixelId_ = 0;
  std::uint64_t linksAtRenewal_ = 0;
  BufferName userBuffer_;
  BufferName userIndexBuffer_;
};

}  // namespace quenvail::d3d9::gl
