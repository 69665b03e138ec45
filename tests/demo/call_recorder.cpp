/*
 * Turns the Direct3D and Cg calls a demo makes into a list of readable strings while the real
 * runtime still carries them out. Two routes feed the list: wrapper objects write a call's text
 * and then forward it, and platform events add Cg calls and releases. Wrappers reach the recorder
 * through one shared pointer, so a recorder has to exist before Direct3DCreate9 runs and for as
 * long as its wrappers are called. Handles get their names as they are created, which lets later
 * calls show them by role. Take hands the finished list to the test.
 */
#include "call_recorder.h"

#include <cstdio>

#include "device.h"
#include "main.h"

namespace demo_test {
namespace {

// Set by the CallRecorder constructor and cleared by its destructor. The wrappers and the helpers
// below dereference it without a null check, so they may run only while a recorder is alive. There
// is room for one recorder at a time: a second would take the pointer over.
CallRecorder* g_active = nullptr;

// Integers and enums arrive converted to double, so one format serves them and floats alike: 640
// gives "640" and 1.0f gives "1". %g keeps six significant digits, so larger values are rounded,
// 1234567 becoming "1.23457e+06". Values whose exact bits matter go through Hex instead.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Pointer arguments the callee writes through, and those it reads from.
std::string Out(const void* pointer) { return pointer ? "out" : "null"; }
// The word "data" says only that something was passed. Addresses differ from run to run, so
// writing them would make recorded text impossible to compare.
std::string In(const void* pointer) { return pointer ? "data" : "null"; }

// Copies the numbers at once, because the caller may reuse or free its memory after the call. A
// null pointer gives an empty vector; otherwise count floats must be readable.
std::vector<float> Floats(const float* values, std::size_t count) {
  return values ? std::vector<float>(values, values + count) : std::vector<float>{};
}

// Shared by the vertex and pixel shader setters. The count is in registers of four floats, as
// Direct3D defines it, so a 4x4 matrix at register 0 reads "(0, data, 4)" after the call's name.
// The floats themselves are not kept.
void RecordConstants(const char* call, UINT start, const float* data, UINT count) {
  g_active->Record(CallText(call, {Number(start), In(data), Number(count)}));
}

// Names what a successful Create* call made.
template <typename Object>
HRESULT Named(HRESULT result, Object** object, const char* name) {
  // The real call is this function's first argument, so it has finished by the time *object is
  // read. A non-negative HRESULT means success; after a failure the pointer is left unread, as it
  // may hold nothing meaningful.
  if (result >= 0 && object) g_active->Name(*object, name);
  return result;
}

// Writes every field with its name, so a mismatch in a long text can be located. The window
// appears by role, which needs it named before CreateDevice is called; otherwise it reads "?".
// Flags and the interval are in hex because they are bit values.
std::string PresentParameters(const D3DPRESENT_PARAMETERS* p) {
  if (!p) return "null";
  return "{BackBufferWidth " + Number(p->BackBufferWidth) + ", BackBufferHeight " +
         Number(p->BackBufferHeight) + ", BackBufferFormat " + Number(p->BackBufferFormat) +
         ", BackBufferCount " + Number(p->BackBufferCount) + ", MultiSampleType " +
         Number(p->MultiSampleType) + ", MultiSampleQuality " + Number(p->MultiSampleQuality) +
         ", SwapEffect " + Number(p->SwapEffect) + ", hDeviceWindow " +
         g_active->NameOf(p->hDeviceWindow) + ", Windowed " + Number(p->Windowed) +
         ", EnableAutoDepthStencil " + Number(p->EnableAutoDepthStencil) +
         ", AutoDepthStencilFormat " + Number(p->AutoDepthStencilFormat) + ", Flags " +
         Hex(p->Flags) + ", FullScreen_RefreshRateInHz " + Number(p->FullScreen_RefreshRateInHz) +
         ", PresentationInterval " + Hex(p->PresentationInterval) + "}";
}

}  // namespace

// Digits are not padded, so 0 gives "0x0" and 0xff004c4c gives "0xff004c4c". The longest result is
// ten characters and a terminator, well within the buffer.
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// Each element is written by CallText with an empty name, and nothing separates one from the next.
// A declaration with a single float3 position gives "{(0, 0, 2, 0, 0, 0)(255, 0, 17, 0, 0, 0)}",
// the second group being D3DDECL_END.
std::string Elements(const D3DVERTEXELEMENT9* elements) {
  if (!elements) return "null";
  std::string text = "{";
  for (const D3DVERTEXELEMENT9* e = elements;; ++e) {
    text += CallText("", {Number(e->Stream), Number(e->Offset), Number(e->Type), Number(e->Method),
                          Number(e->Usage), Number(e->UsageIndex)});
    // Tested after the element is appended, so the end marker, stream 0xFF, is part of the text.
    // The length limit stops the walk over an array that has no marker: it ends after index
    // MAXD3DDECLLENGTH, leaving room for a full declaration and its marker.
    if (e->Stream == 0xFF || e - elements >= MAXD3DDECLLENGTH) break;
  }
  return text + "}";
}

// An empty argument list still gets its parentheses, and the separator goes before each argument
// but the first: "SetFVF" with {"0x142"} gives "SetFVF(0x142)". Arguments are inserted as they
// are, so callers format them first.
std::string CallText(std::string_view name, const std::vector<std::string>& arguments) {
  std::string text(name);
  text += "(";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i) text += ", ";
    text += arguments[i];
  }
  return text + ")";
}

// The recording objects: each method records its call (by name alone where the program never
// makes it) and forwards it unchanged to the real object. Reference counts are the real
// object's, so the runtime's release trace stays as it is; the recorder owns the wrappers.
#define QV_FORWARD(Result, Method, Parameters, Arguments) \
  Result WINAPI Method Parameters override {              \
    g_active->Record(#Method);                            \
    return real_->Method Arguments;                       \
  }
// If the runtime answers QueryInterface with the wrapped object itself, the caller gets the
// wrapper back, so its later calls are still recorded. A pointer to anything else passes through
// untouched. None of the three methods records: releases reach the list through OnCall. A count of
// zero does not delete the wrapper. The class using this needs a real_ member.
#define QV_FORWARD_UNKNOWN(Interface)                                                       \
  HRESULT WINAPI QueryInterface(REFIID riid, void** object) override {                      \
    HRESULT result = real_->QueryInterface(riid, object);                                   \
    if (result >= 0 && object && *object == real_) *object = static_cast<Interface*>(this); \
    return result;                                                                          \
  }                                                                                         \
  ULONG WINAPI AddRef() override { return real_->AddRef(); }                                \
  ULONG WINAPI Release() override { return real_->Release(); }

// The program holds this wrapper's address as its buffer, and the name is stored under that
// address. The real device knows nothing of it, so the pointer has to go through
// CallRecorder::Unwrap before it is passed on.
class RecordingVertexBuffer : public IDirect3DVertexBuffer9 {
 public:
  explicit RecordingVertexBuffer(IDirect3DVertexBuffer9* real) : real_(real) {}
  ~RecordingVertexBuffer() override = default;
  IDirect3DVertexBuffer9* real() const { return real_; }

  QV_FORWARD_UNKNOWN(IDirect3DVertexBuffer9)
  QV_FORWARD(HRESULT, GetDevice, (IDirect3DDevice9 * *device), (device))
  QV_FORWARD(DWORD, SetPriority, (DWORD priority), (priority))
  QV_FORWARD(DWORD, GetPriority, (), ())
  QV_FORWARD(void, PreLoad, (), ())
  QV_FORWARD(D3DRESOURCETYPE, GetType, (), ())
  QV_FORWARD(HRESULT, GetDesc, (D3DVERTEXBUFFER_DESC * desc), (desc))

  HRESULT WINAPI Lock(UINT offset, UINT size, void** data, DWORD flags) override {
    g_active->Record(CallText("Lock", {Number(offset), Number(size), Out(data), Hex(flags)}));
    return real_->Lock(offset, size, data, flags);
  }
  HRESULT WINAPI Unlock() override {
    g_active->Record("Unlock()");
    return real_->Unlock();
  }

 private:
  // Borrowed: the wrapper takes no reference of its own. Once the caller's last Release frees the
  // real buffer, the wrapper still exists in the recorder, but no method may be called through it.
  IDirect3DVertexBuffer9* real_;
};

// Methods written out in full record their arguments; those made by QV_FORWARD record a bare name
// with no parentheses. To record arguments for one of the latter, replace its macro line with a
// full override that calls Record before forwarding.
class RecordingDevice : public IDirect3DDevice9 {
 public:
  explicit RecordingDevice(IDirect3DDevice9* real) : real_(real) {}
  ~RecordingDevice() override = default;
  IDirect3DDevice9* real() const { return real_; }

  QV_FORWARD_UNKNOWN(IDirect3DDevice9)
  QV_FORWARD(HRESULT, TestCooperativeLevel, (), ())
  QV_FORWARD(UINT, GetAvailableTextureMem, (), ())
  QV_FORWARD(HRESULT, EvictManagedResources, (), ())
  QV_FORWARD(HRESULT, GetDirect3D, (IDirect3D9 * *direct3D), (direct3D))
  QV_FORWARD(HRESULT, GetDisplayMode, (UINT swapChain, D3DDISPLAYMODE* mode), (swapChain, mode))
  QV_FORWARD(HRESULT, GetCreationParameters, (D3DDEVICE_CREATION_PARAMETERS * parameters),
             (parameters))
  QV_FORWARD(HRESULT, GetBackBuffer,
             (UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
              IDirect3DSurface9** surface),
             (swapChain, backBuffer, type, surface))
  QV_FORWARD(HRESULT, CreateTexture,
             (UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
              IDirect3DTexture9** texture, HANDLE* sharedHandle),
             (width, height, levels, usage, format, pool, texture, sharedHandle))
  QV_FORWARD(HRESULT, CreateVolumeTexture,
             (UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
              D3DPOOL pool, IDirect3DVolumeTexture9** texture, HANDLE* sharedHandle),
             (width, height, depth, levels, usage, format, pool, texture, sharedHandle))
  QV_FORWARD(HRESULT, CreateCubeTexture,
             (UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
              IDirect3DCubeTexture9** texture, HANDLE* sharedHandle),
             (edgeLength, levels, usage, format, pool, texture, sharedHandle))
  QV_FORWARD(HRESULT, CreateIndexBuffer,
             (UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
              IDirect3DIndexBuffer9** indexBuffer, HANDLE* sharedHandle),
             (length, usage, format, pool, indexBuffer, sharedHandle))
  QV_FORWARD(HRESULT, CreateOffscreenPlainSurface,
             (UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** surface,
              HANDLE* sharedHandle),
             (width, height, format, pool, surface, sharedHandle))
  QV_FORWARD(HRESULT, UpdateTexture,
             (IDirect3DBaseTexture9 * source, IDirect3DBaseTexture9* destination),
             (source, destination))
  QV_FORWARD(HRESULT, GetRenderTargetData,
             (IDirect3DSurface9 * renderTarget, IDirect3DSurface9* destination),
             (renderTarget, destination))
  QV_FORWARD(HRESULT, GetRenderTarget, (DWORD index, IDirect3DSurface9** renderTarget),
             (index, renderTarget))
  QV_FORWARD(HRESULT, GetTransform, (D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix),
             (state, matrix))
  QV_FORWARD(HRESULT, MultiplyTransform, (D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix),
             (state, matrix))
  QV_FORWARD(HRESULT, SetViewport, (const D3DVIEWPORT9* viewport), (viewport))
  QV_FORWARD(HRESULT, GetViewport, (D3DVIEWPORT9 * viewport), (viewport))
  QV_FORWARD(HRESULT, GetRenderState, (D3DRENDERSTATETYPE state, DWORD* value), (state, value))
  QV_FORWARD(HRESULT, GetTexture, (DWORD stage, IDirect3DBaseTexture9** texture), (stage, texture))
  QV_FORWARD(HRESULT, GetTextureStageState,
             (DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value), (stage, type, value))
  QV_FORWARD(HRESULT, GetSamplerState, (DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value),
             (sampler, type, value))
  QV_FORWARD(HRESULT, SetSamplerState, (DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value),
             (sampler, type, value))
  QV_FORWARD(HRESULT, DrawIndexedPrimitive,
             (D3DPRIMITIVETYPE type, INT baseVertex, UINT minVertex, UINT vertices, UINT startIndex,
              UINT count),
             (type, baseVertex, minVertex, vertices, startIndex, count))
  QV_FORWARD(HRESULT, DrawPrimitiveUP,
             (D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride),
             (type, count, data, stride))
  QV_FORWARD(HRESULT, DrawIndexedPrimitiveUP,
             (D3DPRIMITIVETYPE type, UINT minVertex, UINT vertices, UINT count,
              const void* indexData, D3DFORMAT indexFormat, const void* data, UINT stride),
             (type, minVertex, vertices, count, indexData, indexFormat, data, stride))
  QV_FORWARD(HRESULT, GetVertexDeclaration, (IDirect3DVertexDeclaration9 * *decl), (decl))
  QV_FORWARD(HRESULT, GetFVF, (DWORD * fvf), (fvf))
  QV_FORWARD(HRESULT, GetVertexShader, (IDirect3DVertexShader9 * *shader), (shader))
  QV_FORWARD(HRESULT, GetVertexShaderConstantF, (UINT start, float* data, UINT count),
             (start, data, count))
  QV_FORWARD(HRESULT, GetStreamSource,
             (UINT stream, IDirect3DVertexBuffer9** data, UINT* offset, UINT* stride),
             (stream, data, offset, stride))
  QV_FORWARD(HRESULT, SetIndices, (IDirect3DIndexBuffer9 * indexData), (indexData))
  QV_FORWARD(HRESULT, GetIndices, (IDirect3DIndexBuffer9 * *indexData), (indexData))
  QV_FORWARD(HRESULT, GetPixelShader, (IDirect3DPixelShader9 * *shader), (shader))
  QV_FORWARD(HRESULT, GetPixelShaderConstantF, (UINT start, float* data, UINT count),
             (start, data, count))

  HRESULT WINAPI GetDeviceCaps(D3DCAPS9* caps) override {
    g_active->Record(CallText("GetDeviceCaps", {Out(caps)}));
    return real_->GetDeviceCaps(caps);
  }
  HRESULT WINAPI Present(const RECT* source, const RECT* destination, HWND window,
                         const RGNDATA* dirty) override {
    // Rectangles and the dirty region go through NameOf as well. They are plain addresses, so one
    // that was never named shows as "?", which still tells it apart from "null".
    g_active->Record(CallText("Present", {g_active->NameOf(source), g_active->NameOf(destination),
                                          g_active->NameOf(window), g_active->NameOf(dirty)}));
    return real_->Present(source, destination, window, dirty);
  }
  HRESULT WINAPI CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                    IDirect3DVertexBuffer9** buffer, HANDLE* shared) override {
    g_active->Record(
        CallText("CreateVertexBuffer", {Number(length), Hex(usage), Hex(fvf), Number(pool),
                                        Out(buffer), g_active->NameOf(shared)}));
    HRESULT result = real_->CreateVertexBuffer(length, usage, fvf, pool, buffer, shared);
    // The swap happens only after success, so on failure the caller sees exactly what the runtime
    // left. From here on the program holds the wrapper, and its Lock and Unlock calls are
    // recorded.
    if (result >= 0 && buffer && *buffer) *buffer = g_active->Wrap(*buffer);
    return result;
  }
  HRESULT WINAPI BeginScene() override {
    g_active->Record("BeginScene()");
    return real_->BeginScene();
  }
  HRESULT WINAPI EndScene() override {
    g_active->Record("EndScene()");
    return real_->EndScene();
  }
  HRESULT WINAPI Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                       DWORD stencil) override {
    g_active->Record(CallText("Clear", {Number(count), g_active->NameOf(rects), Hex(flags),
                                        Hex(colour), Number(z), Number(stencil)}));
    return real_->Clear(count, rects, flags, colour, z, stencil);
  }
  HRESULT WINAPI SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
    // The sixteen floats are contiguous from _11, row by row, so _41 is values[12]. For a null
    // matrix the text says "null" and values stays empty; the check keeps a member address from
    // being formed through a null pointer.
    g_active->Record(CallText("SetTransform", {Number(state), In(matrix)}),
                     Floats(matrix ? &matrix->_11 : nullptr, 16));
    return real_->SetTransform(state, matrix);
  }
  HRESULT WINAPI SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    g_active->Record(CallText("SetRenderState", {Number(state), Number(value)}));
    return real_->SetRenderState(state, value);
  }
  HRESULT WINAPI SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override {
    // Textures are not wrapped, so the same pointer serves for the name lookup and for the real
    // call.
    g_active->Record(CallText("SetTexture", {Number(stage), g_active->NameOf(texture)}));
    return real_->SetTexture(stage, texture);
  }
  HRESULT WINAPI SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                      DWORD value) override {
    g_active->Record(
        CallText("SetTextureStageState", {Number(stage), Number(type), Number(value)}));
    return real_->SetTextureStageState(stage, type, value);
  }
  HRESULT WINAPI DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
    g_active->Record(CallText("DrawPrimitive", {Number(type), Number(start), Number(count)}));
    return real_->DrawPrimitive(type, start, count);
  }
  HRESULT WINAPI CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                         IDirect3DVertexDeclaration9** decl) override {
    g_active->Record(CallText("CreateVertexDeclaration", {Elements(elements), Out(decl)}));
    return Named(real_->CreateVertexDeclaration(elements, decl), decl, "declaration object");
  }
  HRESULT WINAPI SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override {
    g_active->Record(CallText("SetVertexDeclaration", {g_active->NameOf(decl)}));
    return real_->SetVertexDeclaration(decl);
  }
  HRESULT WINAPI SetFVF(DWORD fvf) override {
    g_active->Record(CallText("SetFVF", {Hex(fvf)}));
    return real_->SetFVF(fvf);
  }
  HRESULT WINAPI CreateVertexShader(const DWORD* function,
                                    IDirect3DVertexShader9** shader) override {
    g_active->Record(CallText("CreateVertexShader", {In(function), Out(shader)}));
    return Named(real_->CreateVertexShader(function, shader), shader, "vertex shader");
  }
  HRESULT WINAPI SetVertexShader(IDirect3DVertexShader9* shader) override {
    g_active->Record(CallText("SetVertexShader", {g_active->NameOf(shader)}));
    return real_->SetVertexShader(shader);
  }
  HRESULT WINAPI SetVertexShaderConstantF(UINT start, const float* data, UINT count) override {
    RecordConstants("SetVertexShaderConstantF", start, data, count);
    return real_->SetVertexShaderConstantF(start, data, count);
  }
  HRESULT WINAPI SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                 UINT stride) override {
    // The name is looked up under the wrapper's address and the real pointer is taken out only for
    // the forwarded call. Unwrapping first would make the text show "?". A null buffer reads
    // "null" and is forwarded as null.
    g_active->Record(CallText("SetStreamSource", {Number(stream), g_active->NameOf(buffer),
                                                  Number(offset), Number(stride)}));
    return real_->SetStreamSource(stream, g_active->Unwrap(buffer), offset, stride);
  }
  HRESULT WINAPI CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override {
    g_active->Record(CallText("CreatePixelShader", {In(function), Out(shader)}));
    return Named(real_->CreatePixelShader(function, shader), shader, "pixel shader");
  }
  HRESULT WINAPI SetPixelShader(IDirect3DPixelShader9* shader) override {
    g_active->Record(CallText("SetPixelShader", {g_active->NameOf(shader)}));
    return real_->SetPixelShader(shader);
  }
  HRESULT WINAPI SetPixelShaderConstantF(UINT start, const float* data, UINT count) override {
    RecordConstants("SetPixelShaderConstantF", start, data, count);
    return real_->SetPixelShaderConstantF(start, data, count);
  }

 private:
  IDirect3DDevice9* real_;
};

// First link of the chain: the program gets this object from Direct3DCreate9 and obtains its
// recording device through CreateDevice. Only that method and GetAdapterDisplayMode write their
// arguments.
class RecordingDirect3D : public IDirect3D9 {
 public:
  explicit RecordingDirect3D(IDirect3D9* real) : real_(real) {}
  ~RecordingDirect3D() override = default;
  IDirect3D9* real() const { return real_; }

  QV_FORWARD_UNKNOWN(IDirect3D9)
  QV_FORWARD(UINT, GetAdapterCount, (), ())
  QV_FORWARD(UINT, GetAdapterModeCount, (UINT adapter, D3DFORMAT format), (adapter, format))
  QV_FORWARD(HRESULT, EnumAdapterModes,
             (UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode),
             (adapter, format, mode, displayMode))
  QV_FORWARD(HRESULT, CheckDeviceType,
             (UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
              BOOL windowed),
             (adapter, type, adapterFormat, backBufferFormat, windowed))
  QV_FORWARD(HRESULT, CheckDeviceFormat,
             (UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat),
             (adapter, type, adapterFormat, usage, resourceType, checkFormat))
  QV_FORWARD(HRESULT, GetDeviceCaps, (UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps),
             (adapter, type, caps))

  HRESULT WINAPI GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    g_active->Record(CallText("GetAdapterDisplayMode", {Number(adapter), Out(mode)}));
    return real_->GetAdapterDisplayMode(adapter, mode);
  }
  // The presentation parameters are written as they arrive, before the runtime fills any in.
  HRESULT WINAPI CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
                              D3DPRESENT_PARAMETERS* parameters,
                              IDirect3DDevice9** device) override {
    g_active->Record(
        CallText("CreateDevice", {Number(adapter), Number(type), g_active->NameOf(focusWindow),
                                  Hex(behaviour), PresentParameters(parameters), Out(device)}));
    HRESULT result = real_->CreateDevice(adapter, type, focusWindow, behaviour, parameters, device);
    // Without this swap the program would talk to the real device directly and nothing it drew
    // would be recorded. Wrap replaces the device wrapper held before, so a pointer to an earlier
    // one must no longer be in use.
    if (result >= 0 && device && *device) *device = g_active->Wrap(*device);
    return result;
  }

 private:
  IDirect3D9* real_;
};

#undef QV_FORWARD
#undef QV_FORWARD_UNKNOWN

// Both the shared pointer and the observer list now hold this object's address, which is why
// copying is deleted.
CallRecorder::CallRecorder() {
  g_active = this;
  quenvail::AddObserver(this);
}

// Unregisters first, so no event arrives while the recorder is being taken apart. The members go
// after this body and take the wrappers with them, so the program must be done with its recording
// pointers by then. Destroying a wrapper releases nothing on the real object.
CallRecorder::~CallRecorder() {
  quenvail::RemoveObserver(this);
  g_active = nullptr;
}

CallRecorder* CallRecorder::Active() { return g_active; }

void CallRecorder::Record(std::string text, std::vector<float> values) {
  // Runs before the call is stored and before it is forwarded, so the hook sees the state earlier
  // calls left, and Take inside it does not yet include this one. The hook should read through
  // RealDevice: a call on the recording device would enter Record again and run the hook anew.
  if (beforeCall) beforeCall(text);
  calls_.push_back({std::move(text), std::move(values)});
}

// Receives the platform's own reports, which is how calls that pass through no wrapper get into
// the list. Releases are appended directly, so beforeCall does not run for them; Cg calls go
// through Record and do trigger it. An empty text means the call is left out.
void CallRecorder::OnCall(const quenvail::CallEvent& event) {
  if (event.call == quenvail::Call::Release) {
    const std::string references = std::to_string(event.number);
    calls_.push_back({"Release " + std::string(event.text) + " " + references, {}});
  } else if (std::string text = ReportedCgCallText(event, *this); !text.empty()) {
    Record(std::move(text));
  }
}

// Names a handle as soon as the call returning it has finished, so the next call that uses it
// already shows its role. A null result is ignored by Name.
void CallRecorder::OnResult(const quenvail::CallEvent& event) {
  if (std::string name = ResultName(event); !name.empty()) Name(event.result, std::move(name));
}

// Names and wrappers are kept, so a test can take the start-up calls, run a frame and take again,
// with handles still shown by role.
std::vector<RecordedCall> CallRecorder::Take() {
  std::vector<RecordedCall> calls = std::move(calls_);
  // A moved-from vector is valid but its contents are unspecified; clearing makes the fresh start
  // certain.
  calls_.clear();
  return calls;
}

// Names are stored by address and a new one replaces the old, so an object created where a freed
// one stood gets its own name. Null is skipped, as NameOf has a fixed word for it.
void CallRecorder::Name(const void* handle, std::string name) {
  if (handle) names_[handle] = std::move(name);
}

std::string CallRecorder::NameOf(const void* handle) const {
  if (!handle) return "null";
  auto found = names_.find(handle);
  return found == names_.end() ? "?" : found->second;
}

// These pointers come without an added reference, so callers must not release them.
IDirect3D9* CallRecorder::RealDirect3D() const { return direct3D_ ? direct3D_->real() : nullptr; }
IDirect3DDevice9* CallRecorder::RealDevice() const { return device_ ? device_->real() : nullptr; }

// Expects a non-null object, since the wrapper's methods dereference it unchecked; callers test
// that first. The earlier wrapper, if there was one, is destroyed here. The caller's reference on
// the real object carries over, to be dropped by Release through the wrapper.
IDirect3D9* CallRecorder::Wrap(IDirect3D9* real) {
  direct3D_ = std::make_unique<RecordingDirect3D>(real);
  Name(direct3D_.get(), "my_D3D");
  return direct3D_.get();
}

IDirect3DDevice9* CallRecorder::Wrap(IDirect3DDevice9* real) {
  device_ = std::make_unique<RecordingDevice>(real);
  Name(device_.get(), "my_D3Ddevice");
  return device_.get();
}

// Wrappers accumulate until the recorder is destroyed, as several buffers may be in use together.
// Holding them by unique_ptr keeps their addresses fixed when the vector grows, which matters
// because the program holds those addresses. All of them share one name, so the text does not tell
// two buffers apart.
IDirect3DVertexBuffer9* CallRecorder::Wrap(IDirect3DVertexBuffer9* real) {
  buffers_.push_back(std::make_unique<RecordingVertexBuffer>(real));
  Name(buffers_.back().get(), "my_vertexBuffer");
  return buffers_.back().get();
}

// Compares against each wrapper handed out. A pointer that matches none, null included, comes back
// unchanged.
IDirect3DVertexBuffer9* CallRecorder::Unwrap(IDirect3DVertexBuffer9* buffer) const {
  for (const auto& wrapper : buffers_)
    if (wrapper.get() == buffer) return wrapper->real();
  return buffer;
}

// The order matters because names are looked up when a call is recorded and text already stored is
// not rewritten. The window is named before StartDevice, so CreateDevice can show "my_hWnd" rather
// than "?". The texture is named afterwards, in time for the calls the test itself makes.
void RecordedDemoTest::SetUp() {
  DemoTest::SetUp();
  recorder_.Name(my_hWnd, "my_hWnd");
  StartDevice();
  recorder_.Name(my_texture, "my_texture");
}

}  // namespace demo_test

// Direct3DCreate9, linked as a wrapper: while a recorder exists, the program's Direct3D object
// is a recording one.
extern "C" IDirect3D9* __real_Direct3DCreate9(UINT sdkVersion);
// The linker's wrap option sends the program's Direct3DCreate9 calls here and binds the __real_
// name to the runtime's function. With an SDK version of 32 the entry reads "Direct3DCreate9(32)",
// written before the real call so that a failed creation is listed too. With no recorder, or a
// null result, the runtime's answer is returned unchanged.
extern "C" IDirect3D9* __wrap_Direct3DCreate9(UINT sdkVersion) {
  demo_test::CallRecorder* recorder = demo_test::CallRecorder::Active();
  if (recorder)
    recorder->Record(demo_test::CallText("Direct3DCreate9", {std::to_string(sdkVersion)}));
  IDirect3D9* real = __real_Direct3DCreate9(sdkVersion);
  return recorder && real ? recorder->Wrap(real) : real;
}
