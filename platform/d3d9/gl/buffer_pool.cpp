#include "gl/buffer_pool.h"

#include "runtime_diagnostics.h"
#include "gl/context.h"

namespace quenvail::d3d9::gl {

PooledBuffer BufferPool::Acquire(std::size_t size) {
  auto it = free_.find(size);
  if (it != free_.end() && !it->second.empty()) {
    PooledBuffer buffer = std::move(it->second.back());
    it->second.pop_back();
    --freeBuffers_;
    freeBytes_ -= size;
    return buffer;
  }
  PooledBuffer buffer;
  buffer.staging.resize(size);  // first: may throw, before any GL object exists
  glGenBuffers(1, &buffer.name);
  glBindBuffer(GL_ARRAY_BUFFER, buffer.name);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_DRAW);
  CountBufferAllocation();
  return buffer;
}

GLuint BufferPool::Return(PooledBuffer&& buffer) {
  const std::size_t size = buffer.staging.size();
  if (freeBuffers_ + 1 > maxFreeBuffers_ || freeBytes_ + size > maxFreeBytes_) {
    glDeleteBuffers(1, &buffer.name);
    return buffer.name;
  }
  ++freeBuffers_;
  freeBytes_ += size;
  free_[size].push_back(std::move(buffer));
  return 0;
}

void BufferPool::Clear() {
  // A lost context takes its objects with it (nothing is current then).
  if (HasCurrentContext()) {
    for (auto& [size, buffers] : free_) {
      for (PooledBuffer& buffer : buffers) glDeleteBuffers(1, &buffer.name);
    }
  }
  free_.clear();
  freeBuffers_ = 0;
  freeBytes_ = 0;
}

void BufferPool::Upload(const PooledBuffer& buffer, std::size_t offset, std::size_t length) {
  if (length == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer.name);
  // Into the storage the buffer already has, even for the whole buffer: new storage would
  // cost the driver fresh (unmapped, uncached) memory on every upload.
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length),
                  buffer.staging.data() + offset);
}

}  // namespace quenvail::d3d9::gl
