// One way to watch the platform at work: every traced Direct3D 9 and Cg runtime call, every
// Release a caller makes and the work the OpenGL side does for them, each reported as a typed
// event to the observers installed, and what the calls that make a handle or return a status
// gave back. With none installed a report costs a count and one check, a result one check.
#pragma once

#include <cstdint>
#include <string_view>

namespace quenvail {

// In this order: the device's methods, a buffer's Lock and Unlock (the last of the device's
// calls), Release, the Cg runtime's calls, then the work the OpenGL side did for them (the Gl*
// entries, whose counts quenvail::d3d9::Counters reads).
// clang-format off
#define QV_PLATFORM_CALLS(X)                                                                    \
  X(TestCooperativeLevel) X(GetAvailableTextureMem) X(EvictManagedResources) X(GetDirect3D)     \
  X(GetDeviceCaps) X(GetDisplayMode) X(GetCreationParameters) X(Present) X(GetBackBuffer)       \
  X(GetRenderTarget) X(CreateTexture) X(CreateVolumeTexture) X(CreateCubeTexture)              \
  X(CreateVertexBuffer) X(CreateIndexBuffer)                                                    \
  X(CreateOffscreenPlainSurface) X(UpdateTexture) X(GetRenderTargetData) X(BeginScene)          \
  X(EndScene) X(Clear) X(SetTransform) X(GetTransform) X(MultiplyTransform) X(SetViewport)      \
  X(GetViewport) X(SetRenderState) X(GetRenderState) X(GetTexture) X(SetTexture)                \
  X(GetTextureStageState) X(SetTextureStageState) X(GetSamplerState) X(SetSamplerState)         \
  X(DrawPrimitive) X(DrawPrimitiveUP) X(DrawIndexedPrimitive) X(DrawIndexedPrimitiveUP)         \
  X(CreateVertexDeclaration) X(SetVertexDeclaration) X(GetVertexDeclaration) X(SetFVF)          \
  X(GetFVF) X(CreateVertexShader) X(SetVertexShader) X(GetVertexShader)                         \
  X(SetVertexShaderConstantF) X(GetVertexShaderConstantF) X(SetStreamSource)                    \
  X(GetStreamSource) X(SetIndices) X(GetIndices) X(CreatePixelShader) X(SetPixelShader)         \
  X(GetPixelShader) X(SetPixelShaderConstantF) X(GetPixelShaderConstantF)                       \
  X(Lock) X(Unlock) X(Release)                                                                  \
  X(cgGetError) X(cgGetFirstError) X(cgSetErrorCallback) X(cgCreateContext) X(cgDestroyContext) \
  X(cgGetLastListing) X(cgCreateProgram) X(cgCreateProgramFromFile) X(cgDestroyProgram)         \
  X(cgGetProgramString) X(cgGetNamedParameter) X(cgGetParameterName) X(cgGetParameterType)      \
  X(cgD3D9SetDevice) X(cgD3D9GetLatestVertexProfile) X(cgD3D9GetLatestPixelProfile)             \
  X(cgD3D9GetOptimalOptions) X(cgD3D9LoadProgram) X(cgD3D9UnloadProgram) X(cgD3D9BindProgram)   \
  X(cgD3D9TypeToSize) X(cgD3D9ValidateVertexDeclaration) X(cgD3D9SetUniform)                    \
  X(cgD3D9SetUniformMatrix) X(cgD3D9SetTexture)                                                 \
  X(GlShaderCompile) X(GlProgramLink) X(GlBufferAllocation) X(GlVertexArraySetup) X(GlDraw)    \
  X(GlFrameShown) X(GlContextRenewal)

enum class Call : std::uint8_t {
#define QV_CALL_ENUM(name) name,
  QV_PLATFORM_CALLS(QV_CALL_ENUM)
#undef QV_CALL_ENUM
  Count
};
// clang-format on

// The call's name as the API spells it ("Clear", "cgD3D9BindProgram"); "?" for none.
std::string_view CallName(Call call);

// A call as the callee received it: the call, and the arguments an observer needs; in the
// report of its result, also what it returned.
struct CallEvent {
  Call call = Call::Count;
  // The handle or object a Cg call is given first: the device of cgD3D9SetDevice, the context,
  // program or parameter of the others.
  const void* object = nullptr;
  // A second pointer: the values of cgD3D9SetUniform and cgD3D9SetUniformMatrix, the texture of
  // cgD3D9SetTexture, the vertex declaration cgD3D9ValidateVertexDeclaration checks, the
  // compiler options (a null-ended `const char**`) of cgCreateProgramFromFile.
  const void* data = nullptr;
  // The file of cgCreateProgramFromFile, the name cgGetNamedParameter looks up, the profile of
  // cgD3D9GetOptimalOptions, the kind of object Release was called on ("Texture"). Valid
  // during the report only; "null" for a null string.
  std::string_view text = {};
  // The entry function cgCreateProgramFromFile compiles. As `text`.
  std::string_view entry = {};
  // Release: the references left; cgD3D9TypeToSize: the type; cgCreateProgramFromFile: the
  // profile; cgD3D9LoadProgram: parameter shadowing (a CGbool).
  std::uint32_t number = 0;
  // cgCreateProgramFromFile: the program type (CG_SOURCE); cgD3D9LoadProgram: the assembler
  // flags.
  std::uint32_t flags = 0;
  // Results (OnResult only): the handle cgCreateContext, cgCreateProgram,
  // cgCreateProgramFromFile or cgGetNamedParameter returned, null when it failed; the HRESULT
  // cgD3D9LoadProgram returned, negative when it failed.
  const void* result = nullptr;
  std::int32_t status = 0;
};

class PlatformObserver {
 public:
  virtual ~PlatformObserver() = default;
  // Called on the thread that made the call: as it is made, before its work (Release: once the
  // references are counted down; GL work: as it is done).
  virtual void OnCall(const CallEvent& event) = 0;
  // Called once the call's work is done, just before it returns to its caller, with the event
  // OnCall heard and the result filled in: after the events of the calls it made on the way.
  virtual void OnResult(const CallEvent& /*event*/) {}
};

// The owner installs its observer and removes it before it goes; observers hear each event in
// the order they were installed. Installing one twice or removing one absent does nothing; an
// observer does not install or remove observers while it hears an event.
void AddObserver(PlatformObserver* observer);
void RemoveObserver(PlatformObserver* observer);

// How many times each call was reported since the process started, observed or not.
std::uint64_t CallCount(Call call);

// For the platform's layers: reports a call to the observers and counts it.
void ReportCall(const CallEvent& event);
inline void ReportCall(Call call) { ReportCall(CallEvent{.call = call}); }
// Reports what the call of `event` returned to the observers installed now (not counted).
void ReportResult(const CallEvent& event);
// The same for the platform's calls that return a handle or an HRESULT: returns what it reports.
template <typename Object>
Object* ReportResult(CallEvent event, Object* result) {
  event.result = result;
  ReportResult(event);
  return result;
}
inline std::int32_t ReportResult(CallEvent event, std::int32_t status) {
  event.status = status;
  ReportResult(event);
  return status;
}

}  // namespace quenvail
