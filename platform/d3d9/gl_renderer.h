// Everything a device does in OpenGL, behind one object: the context and back buffer, the
// shader and program caches, vertex arrays, the buffer pool, state translation, clears and
// draws. The device hands it plain values; it holds no Direct3D objects.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <d3d9types.h>

#include "gl_buffer_pool.h"
#include "gl_context.h"
#include "gl_pipeline_state.h"
#include "gl_program.h"
#include "gl_texture.h"
#include "gl_vertex_array.h"
#include "state.h"

namespace quenvail::d3d9::gl {

struct DrawCall {
  const DeviceState* state = nullptr;
  std::uint32_t dirty = 0;  // DirtyBits since the last draw
  const std::vector<D3DVERTEXELEMENT9>* elements = nullptr;
  std::uint64_t layoutId = 0;
  const Stage* vertex = nullptr;  // null: the fixed-function vertex stage
  const Stage* pixel = nullptr;   // null: the fixed-function texture stages
  std::array<StreamBinding, kStreamCount> streams{};
  std::array<GLuint, kSamplerSlotCount> textures{};  // by texture unit: SamplerSlot
  std::uint64_t vertexConstantsGeneration = 0;
  std::uint64_t pixelConstantsGeneration = 0;
  D3DPRIMITIVETYPE primitive = D3DPT_TRIANGLELIST;
  UINT first = 0;  // first vertex, or first index when indexed
  UINT count = 0;  // vertices, or indices when indexed
  // Indexed draws: the GL buffer of the indices, their size and the vertex added to each.
  GLuint indexBuffer = 0;
  bool indices32 = false;
  GLint baseVertex = 0;
};

class Renderer {
 public:
  static std::unique_ptr<Renderer> Create(HWND window, const BackBufferSpec& spec,
                                          bool opaque, std::string& error);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  Context& context() { return *context_; }
  ProgramCache& programs() { return programs_; }

  PooledBuffer AcquireBuffer(std::size_t size);
  void ReleaseBuffer(PooledBuffer&& buffer);
  void UploadBuffer(const PooledBuffer& buffer, std::size_t offset, std::size_t length);
  // Caller memory for one draw, in buffers of the renderer's own.
  StreamBinding UploadUserVertices(const void* data, std::size_t size, UINT stride);
  GLuint UploadUserIndices(const void* data, std::size_t size);

  std::uint64_t LayoutId(const std::vector<D3DVERTEXELEMENT9>& elements);

  GLuint CreateTexture(const TextureFormat& format, UINT width, UINT height, UINT levels);
  void UploadTextureLevel(GLuint texture, const TextureFormat& format, UINT level, UINT width,
                          UINT height, const void* pixels);
  void DeleteTexture(GLuint texture);

  // rects: null or count D3DRECTs (top-down), clipped to the viewport.
  void Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags,
             D3DCOLOR colour, float z, DWORD stencil);
  // False with the driver's message when the shaders do not link; nothing is drawn then.
  bool Draw(const DrawCall& call, std::string& error);
  void Present() { context_->Present(); }

 private:
  Renderer() = default;
  // The fixed-function stages for the call, made again only when what they depend on changed.
  const Stage* FixedVertex(const DrawCall& call, std::string& error);
  const Stage* FixedPixel(const DrawCall& call, std::string& error);
  std::shared_ptr<const Stage> CacheFixed(const std::string& key,
                                          CompiledShader (*make)(const DrawCall&),
                                          const DrawCall& call, std::string& error);
  void SetUniforms(const DrawCall& call, bool programChanged);

  std::unique_ptr<Context> context_;  // first: outlives every GL object below
  TargetTraits target_;
  ProgramCache programs_{256, 128};
  std::unique_ptr<PipelineState> pipeline_;
  std::unique_ptr<VertexArrayCache> arrays_;
  std::unique_ptr<BufferPool> pool_;
  std::unordered_map<std::string, std::shared_ptr<const Stage>> fixedStages_;
  std::shared_ptr<const Stage> fixedVertex_, fixedPixel_;
  std::uint64_t fixedVertexLayout_ = 0;
  std::uint32_t fixedVertexDirty_ = kDirtyAll;  // changes not yet seen by fixedVertex_
  std::uint32_t fixedPixelDirty_ = kDirtyAll;
  std::shared_ptr<Program> program_;
  std::uint64_t programVertexId_ = 0;
  std::uint64_t programPixelId_ = 0;
  std::array<GLuint, kSamplerSlotCount> boundTextures_{};
  GLuint userBuffer_ = 0;
  GLuint userIndexBuffer_ = 0;
};

}  // namespace quenvail::d3d9::gl
