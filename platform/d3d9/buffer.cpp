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
  this->device_->renderer().ReleaseBuffer(std::move(buffer_));
}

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
  if (!(flags & D3DLOCK_READONLY)) {
    if (dirtyBegin_ == dirtyEnd_) {
      dirtyBegin_ = offsetToLock;
      dirtyEnd_ = offsetToLock + size;
    } else {
      dirtyBegin_ = std::min<std::size_t>(dirtyBegin_, offsetToLock);
      dirtyEnd_ = std::max<std::size_t>(dirtyEnd_, offsetToLock + size);
    }
  }
  ++locks_;
  *data = buffer_.staging.data() + offsetToLock;
  return D3D_OK;
}

template <class Interface, ObjectKind Kind, D3DRESOURCETYPE Type, class Desc>
HRESULT Buffer<Interface, Kind, Type, Desc>::Unlock() {
  TraceCall("Unlock");
  if (locks_ == 0) return D3DERR_INVALIDCALL;
  if (--locks_ == 0 && dirtyEnd_ > dirtyBegin_) {
    this->device_->renderer().UploadBuffer(buffer_, dirtyBegin_, dirtyEnd_ - dirtyBegin_);
    dirtyBegin_ = dirtyEnd_ = 0;
  }
  return D3D_OK;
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
