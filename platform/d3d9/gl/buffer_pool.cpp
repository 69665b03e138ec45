#include "gl/buffer_pool.h"

#include <epoxy/gl.h>

#include "gl/pipeline_state.h"
#include "runtime_diagnostics.h"

namespace quenvail::d3d9::gl {
namespace {

// A write mapping that keeps what it does not overwrite: only the range written is sent.
bool KeepsContents(MapMode mode) {
  return mode == MapMode::ReadWrite || mode == MapMode::NoOverwrite;
}

}  // namespace

PooledBuffer BufferPool::Acquire(std::size_t size, PipelineState& bindings) {
  auto it = free_.find(size);
  if (it != free_.end() && !it->second.empty()) {
    PooledBuffer buffer = std::move(it->second.back());
    it->second.pop_back();
    --freeBuffers_;
    freeBytes_ -= size;
    return buffer;
  }
  PooledBuffer buffer;
  buffer.size = size;
  buffer.name = BufferName::Generate();
  bindings.BindArrayBuffer(buffer.name.get());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_DRAW);
  CountBufferAllocation();
  return buffer;
}

GLuint BufferPool::Return(PooledBuffer&& buffer, PipelineState& bindings) {
  const std::size_t size = buffer.size;
  buffer.written = false;  // the next owner knows nothing of what this one wrote
  if (freeBuffers_ + 1 > maxFreeBuffers_ || freeBytes_ + size > maxFreeBytes_) {
    const GLuint deleted = buffer.name.get();
    bindings.ForgetBuffer(deleted);
    buffer.name.Reset();
    return deleted;
  }
  ++freeBuffers_;
  freeBytes_ += size;
  free_[size].push_back(std::move(buffer));
  return 0;
}

void* BufferPool::Map(const PooledBuffer& buffer, MapMode mode, PipelineState& bindings) {
  GLbitfield access = 0;
  switch (mode) {
    case MapMode::Read: access = GL_MAP_READ_BIT; break;
    case MapMode::ReadWrite: access = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT; break;
    case MapMode::Discard: access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT; break;
    case MapMode::NoOverwrite: access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT; break;
  }
  if (KeepsContents(mode)) access |= GL_MAP_FLUSH_EXPLICIT_BIT;
  bindings.BindArrayBuffer(buffer.name.get());
  return glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(buffer.size), access);
}

void BufferPool::Unmap(const PooledBuffer& buffer, MapMode mode, std::size_t offset,
                       std::size_t length, PipelineState& bindings) {
  bindings.BindArrayBuffer(buffer.name.get());
  if (KeepsContents(mode) && length > 0) {
    glFlushMappedBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset),
                             static_cast<GLsizeiptr>(length));
  }
  glUnmapBuffer(GL_ARRAY_BUFFER);
}

}  // namespace quenvail::d3d9::gl
