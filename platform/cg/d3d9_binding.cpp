// The binding's device, profiles and options, and loading and binding programs.
#include "d3d9_binding.h"

#include <algorithm>
#include <array>
#include <deque>

#include "listing_log.h"
#include "quenvail/cg_diagnostics.h"
#include "quenvail/driver_refusal.h"

namespace quenvail::cg {
namespace {

IDirect3DDevice9* g_device = nullptr;
HRESULT g_lastError = D3D_OK;

// The driver's refusals: the log of the shader being created, while it is; the compiles it
// refused, most recent first (a few; the expired go); and how many refusals there were.
std::optional<std::string> g_createRefusal;
std::deque<std::weak_ptr<const cgc::CompileResult>> g_refused;
constexpr std::size_t kRefusedRemembered = 64;
std::uint64_t g_driverRefusals = 0;

void NoteDriverVerdict(const std::shared_ptr<const cgc::CompileResult>& result, bool refused) {
  std::erase_if(g_refused, [&](const auto& earlier) {
    const auto held = earlier.lock();
    return !held || held == result;
  });
  if (!refused) return;
  g_refused.push_front(result);
  if (g_refused.size() > kRefusedRemembered) g_refused.pop_back();
}

// A refusal is a failed compile of ours, listed as one: "<file> : internal error: ...".
std::string RefusalListing(const std::string& names, const char* what, const std::string& log) {
  return names + " : internal error: the GL driver refused " + what + ": " + log;
}

std::string ListingName(const Program& program) {
  return program.fileName.empty() ? "(memory)" : program.fileName;
}

void SetContextListing(const Program& program, const std::string& listing) {
  if (Context* context = FindContext(reinterpret_cast<CGcontext>(program.context), Lookup::Quiet))
    context->lastListing = listing;
}

// The loaded program whose shader the device was given, if one is.
const Program* LoadedProgramWith(const CompiledShader& shader) {
  for (const Program* program : AllPrograms()) {
    if (program->device && program->shader().stage == shader.stage &&
        program->shader().glsl == shader.glsl) {
      return program;
    }
  }
  return nullptr;
}

// A pair that does not link is listed once per pair, under both programs' names.
void ListLinkRefusal(const CompiledShader& vertex, const CompiledShader& pixel,
                     const std::string& log) {
  const Program* programs[2] = {LoadedProgramWith(vertex), LoadedProgramWith(pixel)};
  std::string names;
  for (const Program* program : programs) {
    if (!names.empty()) names += ", ";
    names += program ? ListingName(*program) : "(a shader not loaded by the Cg runtime)";
  }
  const std::string listing = RefusalListing(names, "to link the generated GLSL", log);
  for (const Program* program : programs)
    if (program) SetContextListing(*program, listing);
  ReportFailedCompile("", vertex.glsl + pixel.glsl, listing);
}

void OnDriverRefusal(const DriverRefusal& refusal) {
  ++g_driverRefusals;
  if (refusal.vertex && refusal.pixel) {
    ListLinkRefusal(*refusal.vertex, *refusal.pixel, refusal.log);
  } else {
    g_createRefusal = refusal.log;
  }
}

// Makes the program's device shader; a shader the driver refuses is listed as the program's
// failed compile.
HRESULT CreateShader(Program& program, DeviceProgram& loaded) {
  // Encoded once with the compile: a program made again every frame hands over the same tokens.
  const auto* function = reinterpret_cast<const DWORD*>(program.compiled->tokens.data());
  g_createRefusal.reset();
  HRESULT hr = loaded.stage == ShaderStage::Vertex
                   ? g_device->CreateVertexShader(function, &loaded.vertexShader)
                   : g_device->CreatePixelShader(function, &loaded.pixelShader);
  NoteDriverVerdict(program.compiled, g_createRefusal.has_value());
  if (g_createRefusal) {
    const std::string listing =
        RefusalListing(ListingName(program), "the generated GLSL", *g_createRefusal);
    SetContextListing(program, listing);
    ReportFailedCompile(program.fileName, program.source, listing);
  }
  if (hr < 0) return hr;
  ++Counts().deviceShaders;
  return D3D_OK;
}

// Sends the runs of shadowed registers that were set; the first failing device call's result.
HRESULT SendConstants(const DeviceProgram& loaded) {
  const auto count = static_cast<UINT>(loaded.constants.size());
  for (UINT start = 0; start < count;) {
    if (!loaded.constantSet[start]) {
      ++start;
      continue;
    }
    UINT end = start;
    while (end < count && loaded.constantSet[end]) ++end;
    const float* data = loaded.constants[start].data();
    const HRESULT hr = SetConstants(g_device, loaded, start, data, end - start);
    if (hr < 0) return hr;
    start = end;
  }
  return D3D_OK;
}

// Sets the shadowed textures on their sampler stages; the first failing device call's result.
HRESULT SendTextures(const DeviceProgram& loaded) {
  for (int i = 0; i < static_cast<int>(kPixelSamplerRegisters); ++i) {
    if (!loaded.textureSet[i]) continue;
    const HRESULT hr = g_device->SetTexture(SamplerStage(loaded, i), loaded.textures[i]);
    if (hr < 0) return hr;
  }
  return D3D_OK;
}

// The newest of a stage's 3.0, 2.0 and 1.1 profiles (given in that order) that the device's
// shader version reaches; unknown without a device.
CGprofile LatestProfile(ShaderStage stage, const std::array<CGprofile, 3>& newestFirst) {
  D3DCAPS9 caps{};
  if (!g_device || g_device->GetDeviceCaps(&caps) < 0) return CG_PROFILE_UNKNOWN;
  const bool vertex = stage == ShaderStage::Vertex;
  const DWORD version = vertex ? caps.VertexShaderVersion : caps.PixelShaderVersion;
  const DWORD versions[3][2] = {{3, 0}, {2, 0}, {1, 1}};
  for (std::size_t i = 0; i < newestFirst.size(); ++i) {
    const DWORD major = versions[i][0], minor = versions[i][1];
    if (version >= (vertex ? D3DVS_VERSION(major, minor) : D3DPS_VERSION(major, minor))) {
      return newestFirst[i];
    }
  }
  return CG_PROFILE_UNKNOWN;
}

}  // namespace

bool RefusedByDriver(const cgc::CompileResult& result) {
  return std::any_of(g_refused.begin(), g_refused.end(),
                     [&](const auto& refused) { return refused.lock().get() == &result; });
}

std::uint64_t DriverRefusals() { return g_driverRefusals; }

namespace {

// Unloaded programs' bookkeeping, kept for the next loads (programs loaded in every frame).
std::vector<std::unique_ptr<DeviceProgram>>& SpareDevicePrograms() {
  static std::vector<std::unique_ptr<DeviceProgram>> spare;
  return spare;
}

std::unique_ptr<DeviceProgram, DeviceProgramDeleter> NewDeviceProgram() {
  auto& spare = SpareDevicePrograms();
  if (spare.empty()) return std::unique_ptr<DeviceProgram, DeviceProgramDeleter>(new DeviceProgram);
  std::unique_ptr<DeviceProgram, DeviceProgramDeleter> program(spare.back().release());
  spare.pop_back();
  return program;
}

// cgD3D9LoadProgram's work, between the reports of its call and its result.
HRESULT LoadProgram(CGprogram handle, CGbool paramShadowing) {
  Program* program = FindProgram(handle);
  if (!program) return Fail(CGD3D9ERR_INVALIDPROGRAM, CG_NO_ERROR);
  if (!g_device) return Fail(CGD3D9ERR_NODEVICE, CG_PROGRAM_LOAD_ERROR);
  std::unique_ptr<DeviceProgram, DeviceProgramDeleter> loaded = NewDeviceProgram();
  loaded->stage = program->shader().stage;
  loaded->shadowing = paramShadowing != CG_FALSE;
  loaded->constants.assign(program->shader().constantRegisterCount, {0, 0, 0, 0});
  loaded->constantSet.assign(program->shader().constantRegisterCount, false);
  HRESULT hr = CreateShader(*program, *loaded);
  if (hr < 0) return Fail(hr, CG_PROGRAM_LOAD_ERROR);
  program->device = std::move(loaded);  // a program loaded again gives up its old shader
  return Succeed();
}

}  // namespace

void DeviceProgramDeleter::operator()(DeviceProgram* program) const {
  constexpr std::size_t kSpare = 4;
  std::unique_ptr<DeviceProgram> owned(program);
  owned->ReleaseShader();
  owned->ReleaseTextures();
  if (SpareDevicePrograms().size() < kSpare) SpareDevicePrograms().push_back(std::move(owned));
}

DeviceProgram::~DeviceProgram() {
  ReleaseShader();
  ReleaseTextures();
}

void DeviceProgram::ReleaseShader() {
  if (vertexShader) vertexShader->Release();
  if (pixelShader) pixelShader->Release();
  if (vertexShader || pixelShader) --Counts().deviceShaders;
  vertexShader = nullptr;
  pixelShader = nullptr;
}

void DeviceProgram::ReleaseTextures() {
  for (int i = 0; i < static_cast<int>(kPixelSamplerRegisters); ++i) {
    if (textures[i]) {
      textures[i]->Release();
      --Counts().textureReferences;
    }
    textures[i] = nullptr;
    textureSet[i] = false;
  }
}

IDirect3DDevice9* CurrentDevice() { return g_device; }

HRESULT SetConstants(IDirect3DDevice9* device, const DeviceProgram& loaded, UINT start,
                     const float* data, UINT count) {
  return loaded.stage == ShaderStage::Vertex ? device->SetVertexShaderConstantF(start, data, count)
                                             : device->SetPixelShaderConstantF(start, data, count);
}

DWORD SamplerStage(const DeviceProgram& loaded, int sampler) {
  const DWORD first = loaded.stage == ShaderStage::Vertex ? D3DVERTEXTEXTURESAMPLER0 : 0;
  return first + static_cast<DWORD>(sampler);
}

HRESULT Fail(HRESULT hr, CGerror error) {
  g_lastError = hr;
  if (error != CG_NO_ERROR) SetError(error);
  return hr;
}

HRESULT Succeed() {
  g_lastError = D3D_OK;
  return D3D_OK;
}

DeviceProgram* LoadedProgramOf(Parameter& parameter) {
  Program* program = FindProgram(reinterpret_cast<CGprogram>(parameter.program));
  if (!program || !program->device) {
    Fail(CGD3D9ERR_NOTLOADED, CG_PROGRAM_NOT_LOADED_ERROR);
    return nullptr;
  }
  return program->device.get();
}

}  // namespace quenvail::cg

using namespace quenvail;
using namespace quenvail::cg;

extern "C" {

HRESULT cgD3D9SetDevice(IDirect3DDevice9* device) {
  ReportCall({.call = Call::cgD3D9SetDevice, .object = device});
  if (device) device->AddRef();  // first, in case it is the device already held
  const std::vector<Program*> programs = AllPrograms();
  for (Program* program : programs) {
    if (!program->device) continue;
    program->device->ReleaseShader();
    program->device->ReleaseTextures();  // textures belong to the old device
  }
  if (g_device) {
    g_device->Release();
    --Counts().deviceReferences;
  }
  g_device = device;
  if (!device) return Succeed();
  SetDriverRefusalSink(OnDriverRefusal);
  ++Counts().deviceReferences;
  for (Program* program : programs) {
    if (!program->device) continue;
    HRESULT hr = CreateShader(*program, *program->device);
    if (hr < 0) return Fail(hr, CG_PROGRAM_LOAD_ERROR);
  }
  return Succeed();
}

IDirect3DDevice9* cgD3D9GetDevice(void) { return g_device; }

CGprofile cgD3D9GetLatestVertexProfile(void) {
  ReportCall(Call::cgD3D9GetLatestVertexProfile);
  return LatestProfile(ShaderStage::Vertex,
                       {CG_PROFILE_VS_3_0, CG_PROFILE_VS_2_0, CG_PROFILE_VS_1_1});
}

CGprofile cgD3D9GetLatestPixelProfile(void) {
  ReportCall(Call::cgD3D9GetLatestPixelProfile);
  return LatestProfile(ShaderStage::Pixel,
                       {CG_PROFILE_PS_3_0, CG_PROFILE_PS_2_0, CG_PROFILE_PS_1_1});
}

// Our compiler needs no profile options for this device: the list is empty for every Direct3D 9
// profile.
const char** cgD3D9GetOptimalOptions(CGprofile profile) {
  ReportCall({.call = Call::cgD3D9GetOptimalOptions, .text = cgGetProfileString(profile)});
  static const char* none[] = {nullptr};
  if (std::string_view(cgGetProfileString(profile)) == "unknown") {
    SetError(CG_INVALID_PROFILE_ERROR);
    return nullptr;
  }
  return none;
}

HRESULT cgD3D9LoadProgram(CGprogram handle, CGbool paramShadowing, DWORD assemFlags) {
  const CallEvent call{.call = Call::cgD3D9LoadProgram,
                       .object = handle,
                       .number = static_cast<std::uint32_t>(paramShadowing),
                       .flags = assemFlags};
  ReportCall(call);
  return ReportResult(call, LoadProgram(handle, paramShadowing));
}

HRESULT cgD3D9UnloadProgram(CGprogram handle) {
  ReportCall(Call::cgD3D9UnloadProgram);
  Program* program = FindProgram(handle);
  if (!program) return Fail(CGD3D9ERR_INVALIDPROGRAM, CG_NO_ERROR);
  program->device.reset();
  return Succeed();
}

CGbool cgD3D9IsProgramLoaded(CGprogram handle) {
  Program* program = FindProgram(handle);
  return program && program->device ? CG_TRUE : CG_FALSE;
}

CGbool cgD3D9IsParameterShadowingEnabled(CGprogram handle) {
  Program* program = FindProgram(handle);
  return program && program->device && program->device->shadowing ? CG_TRUE : CG_FALSE;
}

HRESULT cgD3D9BindProgram(CGprogram handle) {
  ReportCall({.call = Call::cgD3D9BindProgram, .object = handle});
  Program* program = FindProgram(handle);
  if (!program) return Fail(CGD3D9ERR_INVALIDPROGRAM, CG_NO_ERROR);
  DeviceProgram* loaded = program->device.get();
  if (!loaded) return Fail(CGD3D9ERR_NOTLOADED, CG_PROGRAM_NOT_LOADED_ERROR);
  if (!g_device || (!loaded->vertexShader && !loaded->pixelShader))
    return Fail(CGD3D9ERR_NODEVICE, CG_PROGRAM_BIND_ERROR);
  HRESULT hr = loaded->stage == ShaderStage::Vertex
                   ? g_device->SetVertexShader(loaded->vertexShader)
                   : g_device->SetPixelShader(loaded->pixelShader);
  if (hr < 0) return Fail(hr, CG_PROGRAM_BIND_ERROR);
  if (loaded->shadowing) {
    hr = SendConstants(*loaded);
    if (hr >= 0) hr = SendTextures(*loaded);
    if (hr < 0) return Fail(hr, CG_PROGRAM_BIND_ERROR);
  }
  return Succeed();
}

HRESULT cgD3D9GetLastError(void) { return g_lastError; }

const char* cgD3D9TranslateHRESULT(HRESULT hr) {
  switch (hr) {
    case D3D_OK: return "D3D_OK";
    case CGD3D9ERR_NOTLOADED: return "CGD3D9ERR_NOTLOADED: the program is not loaded";
    case CGD3D9ERR_NODEVICE: return "CGD3D9ERR_NODEVICE: no device is set";
    case CGD3D9ERR_NOTSAMPLER: return "CGD3D9ERR_NOTSAMPLER: the parameter is not a sampler";
    case CGD3D9ERR_INVALIDPROFILE: return "CGD3D9ERR_INVALIDPROFILE: the profile is not valid";
    case CGD3D9ERR_NULLVALUE: return "CGD3D9ERR_NULLVALUE: no value was given";
    case CGD3D9ERR_OUTOFRANGE: return "CGD3D9ERR_OUTOFRANGE: the value is out of range";
    case CGD3D9ERR_NOTUNIFORM: return "CGD3D9ERR_NOTUNIFORM: the parameter is not uniform";
    case CGD3D9ERR_NOTMATRIX: return "CGD3D9ERR_NOTMATRIX: the parameter is not a matrix";
    case CGD3D9ERR_INVALIDPARAM: return "CGD3D9ERR_INVALIDPARAM: the parameter is not valid";
    case CGD3D9ERR_INVALIDPROGRAM: return "CGD3D9ERR_INVALIDPROGRAM: the program is not valid";
    default: return "a Direct3D failure";
  }
}

}  // extern "C"
