#include "gl/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "gl/fixed_function.h"
#include "gl/gl_texture.h"
#include "gl/pipeline_state.h"
#include "quenvail/driver_refusal.h"
#include "runtime_diagnostics.h"

namespace quenvail::d3d9::gl {
namespace {

constexpr std::size_t kMaxFixedStages = 64;
// llvmpipe keeps memory for every program a context has drawn with, deleted or not, until the
// context goes: a shader given a new text every frame would grow the process without end.
// After this many links the renderer moves to a fresh context sharing the old one's objects,
// which gives that memory back. A steady scene links nothing and never renews; for a shader
// edited every frame the renewal is lost among the compiles before it.
constexpr std::uint64_t kLinksPerContext = 256;

GLenum PrimitiveMode(D3DPRIMITIVETYPE primitive) {
  switch (primitive) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// WORLD * VIEW * PROJECTION, for row vectors.
D3DMATRIX WorldViewProjection(const DeviceState& state) {
  return Multiply(
      Multiply(state.transform[TransformIndex(D3DTS_WORLD)], state.transform[D3DTS_VIEW]),
      state.transform[D3DTS_PROJECTION]);
}

// Which of the fixed-function stages have a texture bound: they sample 2D textures only.
std::array<bool, 8> Textured(const DrawCall& call) {
  std::array<bool, 8> textured{};
  for (std::size_t s = 0; s < textured.size(); ++s) {
    textured[s] = call.textures[s] && call.textures[s]->kind == TextureKind::Flat;
  }
  return textured;
}

}  // namespace

std::unique_ptr<Renderer> Renderer::Create(HWND window, const BackBufferDesc& desc, bool opaque,
                                           std::string& error) {
  std::unique_ptr<Renderer> renderer(new Renderer);
  renderer->context_ = Context::Create(window, desc.immediate, error);
  if (!renderer->context_) return nullptr;
  BackBufferDesc chain = desc;
  chain.opaque = opaque;
  renderer->swapChain_ = SwapChain::Create(*renderer->context_, chain, error);
  if (!renderer->swapChain_) return nullptr;
  renderer->target_ = {opaque, desc.stencil ? 24 : desc.depthBits, desc.height};
  renderer->pipeline_ = std::make_unique<PipelineState>();
  renderer->arrays_ = std::make_unique<VertexArrayCache>(64);
  renderer->pool_ = std::make_unique<BufferPool>(32, std::size_t(64) << 20);
  renderer->userBuffer_ = BufferName::Generate();
  renderer->userIndexBuffer_ = BufferName::Generate();
  CheckErrors();
  return renderer;
}

Renderer::~Renderer() {
  if (!context_) return;
  swapChain_.reset();
  // Lost, nothing is current and the objects below skip their deletion.
  InContext([this] {
    pipeline_->UseProgram(0);
    pipeline_->BindVertexArray(0);
  });
  userBuffer_.Reset();
  userIndexBuffer_.Reset();
  program_.reset();
  fixedVertex_.reset();
  fixedPixel_.reset();
  fixedStages_.clear();
  programs_.Clear();
  arrays_.reset();
  pool_.reset();
  pipeline_.reset();
}

PooledBuffer Renderer::AcquireBuffer(std::size_t size) {
  return InContext([&] { return pool_->Acquire(size, *pipeline_); }, PooledBuffer{{}, size});
}

void Renderer::ReleaseBuffer(PooledBuffer&& buffer) {
  InContext([&] {
    if (const GLuint deleted = pool_->Return(std::move(buffer), *pipeline_)) {
      arrays_->ForgetBuffer(deleted, *pipeline_);
    }
  });
}

void* Renderer::MapBuffer(PooledBuffer& buffer, MapMode& mode) {
  if (!buffer.name) return nullptr;
  return InContext(
      [&]() -> void* {
        if (!buffer.written && mode == MapMode::ReadWrite) mode = MapMode::Discard;
        void* mapped = BufferPool::Map(buffer, mode, *pipeline_);
        if (mode != MapMode::Read) buffer.written = true;
        return mapped;
      },
      nullptr);
}

void Renderer::UnmapBuffer(const PooledBuffer& buffer, MapMode mode, std::size_t offset,
                           std::size_t length) {
  if (!buffer.name) return;
  InContext([&] { BufferPool::Unmap(buffer, mode, offset, length, *pipeline_); });
}

void Renderer::UploadUserVertices(DrawCall& call, const void* data, std::size_t size, UINT stride) {
  InContext([&] {
    pipeline_->BindArrayBuffer(userBuffer_.get());
    // Fresh storage every time, so no earlier draw is waited for.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), data, GL_STREAM_DRAW);
    call.SetStream(0, userBuffer_, 0, stride);
  });
}

void Renderer::UploadUserIndices(DrawCall& call, const void* data, std::size_t size, bool wide) {
  InContext([&] {
    // Filled through the array target: the element binding belongs to the vertex array.
    pipeline_->BindArrayBuffer(userIndexBuffer_.get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), data, GL_STREAM_DRAW);
    call.SetIndices(userIndexBuffer_, wide);
  });
}

std::uint64_t Renderer::LayoutId(const std::vector<D3DVERTEXELEMENT9>& elements) {
  return arrays_->LayoutId(elements);
}

TextureObject Renderer::CreateTexture(TextureKind kind, const TextureFormat& format, Extent size,
                                      UINT levels) {
  return InContext([&] { return gl::CreateTexture(kind, format, size, levels, *pipeline_); },
                   TextureObject{TextureName(), kind});
}

void Renderer::UploadTextureLevel(const TextureObject& texture, const TextureFormat& format,
                                  UINT face, UINT level, Extent size, const void* pixels) {
  InContext([&] { gl::UploadLevel(texture, format, face, level, size, pixels, *pipeline_); });
}

void Renderer::DeleteTexture(TextureObject&& texture) {
  InContext([&] {
    pipeline_->ForgetTexture(texture.name.get());
    texture.name.Reset();
  });
}

void Renderer::Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags,
                     D3DCOLOR colour, float z, DWORD stencil) {
  if (!swapChain_->BeginDrawing()) return;
  GLbitfield bits = 0;
  if (flags & D3DCLEAR_TARGET) {
    bits |= GL_COLOR_BUFFER_BIT;
    // All four channels: a clear under a partial colour mask is no fast clear for the driver.
    pipeline_->ColorMask(true, true, true, true);
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    bits |= GL_DEPTH_BUFFER_BIT;
    pipeline_->DepthMask(true);
  }
  if (flags & D3DCLEAR_STENCIL) {
    bits |= GL_STENCIL_BUFFER_BIT;
    pipeline_->StencilMask(0xFF);
  }
  const float alpha = target_.opaque ? 1.0f : (colour >> 24) / 255.0f;
  pipeline_->ClearValues(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                         (colour & 0xFF) / 255.0f, alpha, std::clamp(z, 0.0f, 1.0f),
                         static_cast<GLint>(stencil & 0xFF));
  // The viewport bounds every clear; rectangles narrow it further.
  const D3DVIEWPORT9& vp = state.viewport;
  const LONG vx1 = static_cast<LONG>(vp.X), vy1 = static_cast<LONG>(vp.Y);
  const LONG vx2 = vx1 + static_cast<LONG>(vp.Width), vy2 = vy1 + static_cast<LONG>(vp.Height);
  const D3DRECT whole = {vx1, vy1, vx2, vy2};
  if (!rects || count == 0) {
    rects = &whole;
    count = 1;
  }
  const LONG targetWidth = swapChain_->width(), targetHeight = swapChain_->height();
  for (DWORD i = 0; i < count; ++i) {
    const LONG x1 = std::max(rects[i].x1, vx1), y1 = std::max(rects[i].y1, vy1);
    const LONG x2 = std::min(rects[i].x2, vx2), y2 = std::min(rects[i].y2, vy2);
    if (x2 <= x1 || y2 <= y1) continue;
    // A rectangle covering the whole target needs no scissor (the driver's fast clear).
    const bool everything = x1 == 0 && y1 == 0 && x2 == targetWidth && y2 == targetHeight;
    pipeline_->Scissor(!everything, x1, targetHeight - y2, x2 - x1, y2 - y1);
    glClear(bits);
  }
  pipeline_->Scissor(false);                   // draws and presents are never scissored
  dirty_ |= kDepthStencilGroup | kBlendGroup;  // the write masks the clear set
  CheckErrors();
}

std::shared_ptr<const Stage> Renderer::CacheFixed(const std::string& key,
                                                  CompiledShader (*make)(const DrawCall&),
                                                  const DrawCall& call, std::string& error) {
  auto found = fixedStages_.find(key);
  if (found != fixedStages_.end()) return found->second;
  auto stage = std::make_shared<Stage>(Stage{make(call), nullptr});
  stage->object = programs_.Compile(stage->signature.stage, stage->signature.glsl, error);
  if (!stage->object) return nullptr;
  if (fixedStages_.size() >= kMaxFixedStages) fixedStages_.clear();
  fixedStages_.emplace(key, stage);
  return stage;
}

const Stage* Renderer::FixedVertex(const DrawCall& call, std::string& error) {
  if (!fixedVertex_ || fixedVertexLayout_ != call.layoutId ||
      (fixedVertexDirty_ & kLightingGroup)) {
    const bool lighting = call.state->render[D3DRS_LIGHTING] != FALSE;
    std::string key = lighting ? "vl" : "vu";
    key += std::to_string(call.layoutId);
    fixedVertex_ = CacheFixed(
        key,
        [](const DrawCall& c) {
          return FixedVertexShader(*c.elements, c.state->render[D3DRS_LIGHTING] != FALSE);
        },
        call, error);
    fixedVertexLayout_ = call.layoutId;
    fixedVertexDirty_ = 0;
  }
  return fixedVertex_.get();
}

const Stage* Renderer::FixedPixel(const DrawCall& call, std::string& error) {
  if (!fixedPixel_ || (fixedPixelDirty_ & (kStageGroup | kTextureGroup))) {
    std::string key = "p";
    key += FixedPixelKey(*call.state, Textured(call));
    fixedPixel_ = CacheFixed(
        key, [](const DrawCall& c) { return FixedPixelShader(*c.state, Textured(c)); }, call,
        error);
    fixedPixelDirty_ = 0;
  }
  return fixedPixel_.get();
}

void Renderer::SetUniforms(const DrawCall& call, bool programChanged) {
  const DeviceState& state = *call.state;
  Program& p = *program_;
  const D3DVIEWPORT9& vp = state.viewport;
  const float width = static_cast<float>(std::max<DWORD>(vp.Width, 1));
  const float height = static_cast<float>(std::max<DWORD>(vp.Height, 1));
  // Direct3D 9 puts pixel centres at integer coordinates, half a pixel left of and above
  // GL's; shifting the geometry right and down by half a pixel lands it on the same pixels.
  // The shift stops 1/128 pixel short, so an edge lying exactly on a pixel centre keeps the
  // pixel on its top and left sides and drops it on its bottom and right, as Direct3D's
  // fill rule does (an exact half pixel would leave such ties to GL's own rule).
  constexpr float kHalfPixel = 63.0f / 64.0f;  // in NDC units of 2/size
  const bool clipControl = context_->clipControl();
  p.setPosFixup(glUniform4f, p.posFixup, kHalfPixel / width, -kHalfPixel / height,
                clipControl ? 1.0f : 2.0f, clipControl ? 0.0f : -1.0f);
  const auto& rs = state.render;
  const float alphaFunc = rs[D3DRS_ALPHATESTENABLE] ? static_cast<float>(rs[D3DRS_ALPHAFUNC])
                                                    : static_cast<float>(D3DCMP_ALWAYS);
  p.setAlphaTest(glUniform4f, p.alphaTest, alphaFunc, (rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f, 0.0f,
                 0.0f);
  const float targetWidth = static_cast<float>(swapChain_->width());
  const float targetHeight = static_cast<float>(swapChain_->height());
  p.setTarget(glUniform4f, p.target, targetWidth, targetHeight, 1.0f / targetWidth,
              1.0f / targetHeight);

  if (p.vertexRegisters > 0 &&
      (programChanged || p.vertexConstantsGeneration != call.vertexConstantsGeneration)) {
    glUniform4fv(p.vertexConstants, p.vertexRegisters, state.vertexConstants.data());
    p.vertexConstantsGeneration = call.vertexConstantsGeneration;
  }
  if (p.pixelRegisters > 0 &&
      (programChanged || p.pixelConstantsGeneration != call.pixelConstantsGeneration)) {
    glUniform4fv(p.pixelConstants, p.pixelRegisters, state.pixelConstants.data());
    p.pixelConstantsGeneration = call.pixelConstantsGeneration;
  }
  if (p.ffWorldViewProj >= 0) {
    const D3DMATRIX m = WorldViewProjection(state);
    // Row-major rows read as GL columns: (M * v) in GLSL is Direct3D's v * M.
    glUniformMatrix4fv(p.ffWorldViewProj, 1, GL_FALSE, &m.m[0][0]);
  }
  if (p.ffScreenToClip >= 0) {
    p.setScreenToClip(glUniform4f, p.ffScreenToClip, 2.0f / width, -2.0f / height,
                      -1.0f - 2.0f * static_cast<float>(vp.X) / width,
                      1.0f + 2.0f * static_cast<float>(vp.Y) / height);
  }
  if (p.ffTextureFactor >= 0) {
    const D3DCOLOR f = rs[D3DRS_TEXTUREFACTOR];
    p.setTextureFactor(glUniform4f, p.ffTextureFactor, ((f >> 16) & 0xFF) / 255.0f,
                       ((f >> 8) & 0xFF) / 255.0f, (f & 0xFF) / 255.0f, (f >> 24) / 255.0f);
  }
}

void Renderer::RenewContext() {
  linksAtRenewal_ = programs_.links();
  // Vertex arrays and the shadowed bindings and states belong to the old context; textures,
  // buffers, shaders and programs (with their uniforms) are shared and stay. The pipeline state
  // is made anew, its sampler objects with it.
  arrays_->Clear();
  pipeline_.reset();
  swapChain_->RenewContext();
  pipeline_ = std::make_unique<PipelineState>();
  dirty_ = kAllGroups;
  program_.reset();
  programVertexId_ = programPixelId_ = 0;
}

bool Renderer::Draw(const DrawCall& call, std::string& error) {
  if (!swapChain_->BeginDrawing()) {
    error = "the device is lost";
    return false;
  }
  fixedVertexDirty_ |= dirty_;  // seen even by draws that use shaders of their own
  fixedPixelDirty_ |= dirty_;
  const Stage* vertex = call.vertex ? call.vertex : FixedVertex(call, error);
  const Stage* pixel = call.pixel ? call.pixel : FixedPixel(call, error);
  if (!vertex || !pixel) return false;

  if (programs_.links() - linksAtRenewal_ >= kLinksPerContext) RenewContext();
  bool programChanged = false;
  if (!program_ || vertex->object->id != programVertexId_ || pixel->object->id != programPixelId_) {
    program_ = programs_.Link(*vertex, *pixel, *pipeline_, error);
    programVertexId_ = program_ ? vertex->object->id : 0;
    programPixelId_ = program_ ? pixel->object->id : 0;
    if (!program_) {
      ReportDriverRefusal({&vertex->signature, &pixel->signature, error});
      return false;
    }
    pipeline_->UseProgram(program_->name.get());
    programChanged = true;
  }
  pipeline_->Apply(dirty_, *call.state, target_);
  dirty_ = 0;
  for (GLuint unit = 0; unit < call.textures.size(); ++unit) {
    const TextureObject* texture = call.textures[unit];
    if (texture) {
      pipeline_->BindTexture(unit, TargetOf(texture->kind), texture->name.get());
    } else {
      pipeline_->BindTexture(unit, GL_TEXTURE_2D, 0);
    }
  }
  SetUniforms(call, programChanged);

  arrays_->Bind(call.layoutId, *call.elements, vertex->object->id, vertex->signature.inputs,
                call.streams, call.indexBuffer, *pipeline_);
  const GLenum mode = PrimitiveMode(call.primitive);
  if (call.indexBuffer) {
    const std::uintptr_t offset = std::uintptr_t(call.first) * (call.indices32 ? 4 : 2);
    glDrawElementsBaseVertex(mode, static_cast<GLsizei>(call.count),
                             call.indices32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(offset), call.baseVertex);
  } else {
    glDrawArrays(mode, static_cast<GLint>(call.first), static_cast<GLsizei>(call.count));
  }
  CountDraw();
  CheckErrors();
  return true;
}

}  // namespace quenvail::d3d9::gl
