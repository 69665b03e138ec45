// GL buffer objects with their staging memory, recycled by size: a vertex buffer created and
// released every frame takes the same GL buffer and memory again instead of allocating.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace quenvail::d3d9::gl {

struct PooledBuffer {
  GLuint name = 0;
  std::vector<std::uint8_t> staging;  // what Lock hands out; Unlock sends it to the GL buffer
};

class BufferPool {
 public:
  BufferPool(std::size_t maxFreeBuffers, std::size_t maxFreeBytes)
      : maxFreeBuffers_(maxFreeBuffers), maxFreeBytes_(maxFreeBytes) {}
  ~BufferPool() { Clear(); }
  BufferPool(const BufferPool&) = delete;
  BufferPool& operator=(const BufferPool&) = delete;

  PooledBuffer Acquire(std::size_t size);
  // Keeps the buffer for a later Acquire of the same size while the pool has room, else
  // deletes it and answers its name (whose users must forget it); 0 when kept.
  GLuint Return(PooledBuffer&& buffer);
  void Clear();

  // Sends [offset, offset + length) of the staging memory to the GL buffer.
  static void Upload(const PooledBuffer& buffer, std::size_t offset, std::size_t length);

 private:
  std::size_t maxFreeBuffers_;
  std::size_t maxFreeBytes_;
  std::size_t freeBuffers_ = 0;
  std::size_t freeBytes_ = 0;
  std::unordered_map<std::size_t, std::vector<PooledBuffer>> free_;
};

}  // namespace quenvail::d3d9::gl
