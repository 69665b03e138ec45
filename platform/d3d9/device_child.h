// Base classes of the objects a device makes: they hold a caller-side reference on their
// device while they have caller references of their own (see object.h), and resources answer
// the IDirect3DResource9 queries.
#pragma once

#include "d3d9_device.h"
#include "object.h"

namespace quenvail::d3d9 {

template <class Interface, ObjectKind Kind>
class DeviceChild : public Object<Interface, Kind> {
 public:
  explicit DeviceChild(Device* device) : device_(device) { device_->AddRef(); }

  HRESULT WINAPI GetDevice(IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
  }

 protected:
  void OnFirstReference() override { device_->AddRef(); }
  OwnerReference* TakeOwnerReference() override { return device_; }

  Device* device_;
};

template <class Interface, ObjectKind Kind, D3DRESOURCETYPE Type>
class Resource : public DeviceChild<Interface, Kind> {
 public:
  using DeviceChild<Interface, Kind>::DeviceChild;

  DWORD WINAPI SetPriority(DWORD priority) override {
    const DWORD old = priority_;
    priority_ = priority;
    return old;
  }
  DWORD WINAPI GetPriority() override { return priority_; }
  void WINAPI PreLoad() override {}
  D3DRESOURCETYPE WINAPI GetType() override { return Type; }

 private:
  DWORD priority_ = 0;
};

}  // namespace quenvail::d3d9
