// A record of the calls the program makes on the Direct3D object, the device, its vertex
// buffers and the Cg runtime, each with its arguments as the callee receives them.
//
// While a CallRecorder exists, Direct3DCreate9 hands out a recording Direct3D object whose
// CreateDevice hands out a recording device, whose CreateVertexBuffer hands out recording
// buffers; each forwards every call to the real object. Direct3DCreate9 is linked as a wrapper
// for this (see CMakeLists.txt). The recorder observes the platform's calls
// (quenvail/platform_observer.h) for the releases callers make, for the Cg calls and for the
// handles those return. Handles are written by the role each was named for when it was made
// (my_D3Ddevice, my_CGprogram_vertex, ...), so a call given the wrong handle shows a wrong
// name; a handle never named shows as "?".
#pragma once

#include <d3d9.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "demo_support.h"
#include "quenvail/platform_observer.h"

namespace demo_test {

struct RecordedCall {
  std::string text;           // e.g. "Clear(0, null, 3, 0xff004c4c, 1, 0)"
  std::vector<float> values;  // the matrix SetTransform was given
};

class RecordingDirect3D;
class RecordingDevice;
class RecordingVertexBuffer;

class CallRecorder : public quenvail::PlatformObserver {
 public:
  CallRecorder();
  ~CallRecorder() override;
  CallRecorder(const CallRecorder&) = delete;
  CallRecorder& operator=(const CallRecorder&) = delete;

  // The recorder that exists now, or null.
  static CallRecorder* Active();

  // Appends a call. A caller's Release is appended as it is made ("Release <kind> <n>").
  void Record(std::string text, std::vector<float> values = {});
  std::vector<RecordedCall> Take();  // the calls so far; starts afresh

  // How a handle is written: its name, "null" for null, "?" for one never named.
  void Name(const void* handle, std::string name);
  std::string NameOf(const void* handle) const;

  // Runs before each call is recorded, with the call's text; for reading state mid-frame.
  std::function<void(const std::string& text)> beforeCall;

  // The objects of the real runtime behind the recording ones (null until made).
  IDirect3D9* RealDirect3D() const;
  IDirect3DDevice9* RealDevice() const;

  // Used by the recording objects and Direct3DCreate9.
  IDirect3D9* Wrap(IDirect3D9* real);
  IDirect3DDevice9* Wrap(IDirect3DDevice9* real);
  IDirect3DVertexBuffer9* Wrap(IDirect3DVertexBuffer9* real);
  IDirect3DVertexBuffer9* Unwrap(IDirect3DVertexBuffer9* buffer) const;

 private:
  void OnCall(const quenvail::CallEvent& event) override;
  void OnResult(const quenvail::CallEvent& event) override;

  std::vector<RecordedCall> calls_;
  std::map<const void*, std::string> names_;
  std::unique_ptr<RecordingDirect3D> direct3D_;
  std::unique_ptr<RecordingDevice> device_;
  std::vector<std::unique_ptr<RecordingVertexBuffer>> buffers_;
};

// How the recorder writes arguments.
std::string Hex(unsigned value);
std::string Elements(const D3DVERTEXELEMENT9* elements);  // up to and with the end marker
// "name(a, b, ...)".
std::string CallText(std::string_view name, const std::vector<std::string>& arguments);
// The text of a Cg call the program makes, as the runtime reports it (with the recorder's names
// of its handles); empty for the calls the record leaves out.
std::string ReportedCgCallText(const quenvail::CallEvent& event, const CallRecorder& recorder);
// The name of the handle a Cg call returned, for its role; empty for calls whose results are
// not named.
std::string ResultName(const quenvail::CallEvent& event);

// A demo test whose Direct3D object, device and Cg calls are recorded from InitDevice on. The
// window is my_hWnd, the texture my_texture.
class RecordedDemoTest : public DemoTest {
 protected:
  bool InitDeviceInSetUp() const override { return false; }
  void SetUp() override;

  CallRecorder recorder_;
};

}  // namespace demo_test
