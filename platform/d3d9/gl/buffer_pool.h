// GL buffer objects recycled by size: a vertex buffer created and released every frame takes
// the same GL buffer again instead of allocating. Locks write straight into the driver's
// storage through a mapping.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gl/gl_name.h"

namespace quenvail::d3d9::gl {

class PipelineState;

struct PooledBuffer {
  BufferName name;  // none: made while the context was lost
  std::size_t size = 0;
  bool written = false;  // false: the contents are undefined, so a write lock may orphan them
};

// How a lock maps the buffer, from its Direct3D lock flags.
enum class MapMode {
  Read,         // D3DLOCK_READONLY: the contents as drawn so far
  ReadWrite,    // no flag: waits for draws that read the buffer, keeps the contents
  Discard,      // D3DLOCK_DISCARD (or a buffer never written): fresh storage, no waiting
  NoOverwrite,  // D3DLOCK_NOOVERWRITE: no waiting; the caller promises not to touch drawn data
};

class BufferPool {
 public:
  BufferPool(std::size_t maxFreeBuffers, std::size_t maxFreeBytes)
      : maxFreeBuffers_(maxFreeBuffers), maxFreeBytes_(maxFreeBytes) {}
  BufferPool(const BufferPool&) = delete;
  BufferPool& operator=(const BufferPool&) = delete;

  // The buffers are bound through the state cache.
  PooledBuffer Acquire(std::size_t size, PipelineState& bindings);
  // Keeps the buffer for a later Acquire of the same size while the pool has room, else
  // deletes it and answers its name (whose other users must forget it); 0 when kept.
  ObjectName Return(PooledBuffer&& buffer, PipelineState& bindings);

  // Maps the whole buffer; null when the driver cannot. Unless discarded, writes reach the
  // buffer only in the range given to Unmap.
  static void* Map(const PooledBuffer& buffer, MapMode mode, PipelineState& bindings);
  // Ends the mapping, first making [offset, offset + length) of the writes the buffer's.
  static void Unmap(const PooledBuffer& buffer, MapMode mode, std::size_t offset,
                    std::size_t length, PipelineState& bindings);

 private:
  std::size_t maxFreeBuffers_;
  std::size_t maxFreeBytes_;
  std::size_t freeBuffers_ = 0;
  std::size_t freeBytes_ = 0;
  std::unordered_map<std::size_t, std::vector<PooledBuffer>> free_;
};

}  // namespace quenvail::d3d9::gl
