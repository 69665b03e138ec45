// Reference counting shared by every object of the runtime.
//
// An object has two kinds of references: the caller's (AddRef/Release, the count the API
// reports) and the device's bindings (a bound stream buffer, declaration, shader or texture).
// It is freed when both reach zero, so releasing a bound object does not pull it from under a
// draw. Objects made by a device hold a caller-side reference on that device while they have
// caller references of their own, as on the real runtime.
#pragma once

#include <cstring>

#include <d3d9.h>

#include "runtime_diagnostics.h"

namespace quenvail::d3d9 {

// Releasing without a trace entry: the reference a child holds on its device.
class OwnerReference {
 public:
  virtual ULONG ReleaseUntraced() = 0;

 protected:
  ~OwnerReference() = default;
};

template <class Interface, ObjectKind Kind>
class Object : public Interface, public OwnerReference {
 public:
  Object() { CountCreated(Kind); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  HRESULT WINAPI QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (std::memcmp(&riid, &IID_IUnknown, sizeof(IID)) != 0) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<IUnknown*>(this);
    return S_OK;
  }

  ULONG WINAPI AddRef() override {
    if (refs_++ == 0) OnFirstReference();
    return refs_;
  }

  ULONG WINAPI Release() override {
    const ULONG left = ReleaseUntraced();
    TraceRelease(Kind, left);
    return left;
  }

  ULONG ReleaseUntraced() override {
    if (refs_ == 0) return 0;
    if (--refs_ != 0) return refs_;
    OwnerReference* owner = TakeOwnerReference();
    if (bindings_ == 0) delete this;
    if (owner) owner->ReleaseUntraced();  // may end the device, which drops its bindings of us
    return 0;
  }

  void AddBinding() { ++bindings_; }
  void ReleaseBinding() {
    if (--bindings_ == 0 && refs_ == 0) delete this;
  }

 protected:
  virtual ~Object() { CountDestroyed(Kind); }
  // A device's child takes a reference on its device again (a released but bound object
  // handed back out by a Get* call).
  virtual void OnFirstReference() {}
  // The reference to drop once the caller's count reaches zero; null when none.
  virtual OwnerReference* TakeOwnerReference() { return nullptr; }

 private:
  ULONG refs_ = 1;
  ULONG bindings_ = 0;
};

// Holds one binding of an object, like a smart pointer: the device's slots use it.
template <class T>
class Binding {
 public:
  Binding() = default;
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;
  ~Binding() { Reset(nullptr); }
  void Reset(T* object) {
    if (object == object_) return;
    if (object) object->AddBinding();
    T* old = object_;
    object_ = object;
    if (old) old->ReleaseBinding();
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace quenvail::d3d9
