#include "buffer.h"

#include <algorithm>

#include "gl/renderer.h"

namespace quenvail::d3d9 {

template <class Interface, ObjectKind Kind, D3DRESOURCETYPE Type, class Desc>
Buffer<Interface, Kind, Type, Desc>::Buffer(Device* device, const Desc& desc,
                                            gl::PooledBuffer buffer)
    : Resource<Interface, Kind, Type>(device), desc_(desc), buffer_(std::move(buffer)) {}

template <class Interface, ObjectKind Kind, D3DRESOURCETYPE Type, class Desc>
Buffer<Interface, Kind, Type, Desc>::~Buffer() {
  if (locks_ > 0) EndMapping();  // released while locked: the pool takes it unmapped
  this->device_->renderer().ReleaseBuffer(std::move(buffer_));
}

namespace {

gl::MapMode ModeOf(DWORD flags) {
  if (flags & D3DLOCK_READONLY) return gl::MapMode::Read;
  if (flags & D3DLOCK_DISCARD) return gl::MapMode::Discard;
  if (flags & D3DLOCK_NOOVERWRITE) return gl::MapMode::NoOverwrite;
  return gl::MapMode::ReadWrite;
}

}  // namespace

template <class Interface, ObjectKind Kind, D3DRESOURCETYPE Type, class Desc>
HRESULT Buffer<Interface, Kind, Type, Desc>::Lock(UINT offsetToLock, UINT sizeToLock, void** data,
                                                  DWORD flags) {
  TraceCall("Lock");
  if (!data) return D3DERR_INVALIDCALL;
  const UINT length = desc_.Size;
  // A size of 0 locks everything from the offset on.
  if (offsetToLock > length || sizeToLock > length - offsetToLock) {
    *data = nullptr;
    return D3DERR_INVALIDCALL;
  }
  const UINT size = sizeToLock == 0 ? length - offsetToLock : sizeToLock;
  if (locks_ == 0) {
    mode_ = ModeOf(flags);
    mapped_ = static_cast<std::uint8_t*>(this->device_->renderer().MapBuffer(buffer_, mode_));
    if (!mapped_) {
      unmapped_.resize(length);
      mapped_ = unmapped_.data();
    }
  }
  // Writes into a read-only mapping never reach the buffer; nested locks share the first's.
  if (!(flags & D3DLOCK_READONLY) && mode_ != gl::MapMode::Read) {
    if (dirtyBegin_ == dirtyEnd_) {
      dirtyBegin_ = offsetToLock;
      dirtyEnd_ = offsetToLock + size;
    } else {
      dirtyBegin_ = std::min<std::size_t>(dirtyBegin_, offsetToLock);
      dirtyEnd_ = std::max<std::size_t>(dirtyEnd_, offsetToLock + size);
    }
  }
  ++locks_;
  *data = mapped_ + offsetToLock;
  return D3D_OK;
}

template <class Interface, ObjectKind Kind, D3DRESOURCETYPE Type, class Desc>
HRESULT Buffer<Interface, Kind, Type, Desc>::Unlock() {
  TraceCall("Unlock");
  if (locks_ == 0) return D3DERR_INVALIDCALL;
  if (--locks_ == 0) EndMapping();
  return D3D_OK;
}

template <class Interface, ObjectKind Kind, D3DRESOURCETYPE Type, class Desc>
void Buffer<Interface, Kind, Type, Desc>::EndMapping() {
  if (mapped_ != unmapped_.data()) {
    this->device_->renderer().UnmapBuffer(buffer_, mode_, dirtyBegin_, dirtyEnd_ - dirtyBegin_);
  }
  locks_ = 0;
  mapped_ = nullptr;
  dirtyBegin_ = dirtyEnd_ = 0;
}

template <class Interface, ObjectKind Kind, D3DRESOURCETYPE Type, class Desc>
HRESULT Buffer<Interface, Kind, Type, Desc>::GetDesc(Desc* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

template class Buffer<IDirect3DVertexBuffer9, ObjectKind::VertexBuffer, D3DRTYPE_VERTEXBUFFER,
                      D3DVERTEXBUFFER_DESC>;
template class Buffer<IDirect3DIndexBuffer9, ObjectKind::IndexBuffer, D3DRTYPE_INDEXBUFFER,
                      D3DINDEXBUFFER_DESC>;

}  // namespace quenvail::d3d9
