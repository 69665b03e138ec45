// Vertex and index buffers: staging memory that Lock hands out, sent to the GL buffer at
// Unlock. Both come from the device's pool and go back to it when the buffer is freed.
#pragma once

#include "device_child.h"
#include "gl/buffer_pool.h"

namespace quenvail::d3d9 {

template <class Interface, ObjectKind Kind, D3DRESOURCETYPE Type, class Desc>
class Buffer final : public Resource<Interface, Kind, Type> {
 public:
  Buffer(Device* device, const Desc& desc, gl::PooledBuffer buffer);

  HRESULT WINAPI Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) override;
  HRESULT WINAPI Unlock() override;
  HRESULT WINAPI GetDesc(Desc* desc) override;

  GLuint glName() const { return buffer_.name; }
  UINT size() const { return desc_.Size; }
  const Desc& desc() const { return desc_; }

 private:
  ~Buffer() override;

  Desc desc_;
  gl::PooledBuffer buffer_;
  int locks_ = 0;
  std::size_t dirtyBegin_ = 0;
  std::size_t dirtyEnd_ = 0;  // empty range: nothing to send
};

// VertexBuffer and IndexBuffer are named in device.h.

}  // namespace quenvail::d3d9
