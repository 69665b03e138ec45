// Vertex and index buffers: Lock maps the GL buffer and hands out the driver's own storage,
// Unlock ends the mapping, so nothing is copied. Both come from the device's pool and go back
// to it when the buffer is freed.
#pragma once

#include <vector>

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

  const gl::PooledBuffer& glBuffer() const { return buffer_; }
  UINT size() const { return desc_.Size; }
  const Desc& desc() const { return desc_; }

 private:
  ~Buffer() override;

  Desc desc_;
  void EndMapping();

  gl::PooledBuffer buffer_;
  int locks_ = 0;
  // While locked: the mapping of the first lock, which nested locks share, and its mode.
  std::uint8_t* mapped_ = nullptr;
  gl::MapMode mode_ = gl::MapMode::Read;
  std::vector<std::uint8_t> unmapped_;  // what a lock hands out when the driver maps nothing
  std::size_t dirtyBegin_ = 0;
  std::size_t dirtyEnd_ = 0;  // empty range: nothing written
};

// VertexBuffer and IndexBuffer are named in device.h.

}  // namespace quenvail::d3d9
