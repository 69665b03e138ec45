#include "runtime_diagnostics.h"

#include <array>

namespace quenvail::d3d9 {
namespace {

std::array<int, static_cast<int>(ObjectKind::Count)> g_live{};
WorkCounters g_counters;
std::string g_lastShaderError;
bool g_traceEnabled = false;
std::vector<std::string> g_trace;
DeviceCallSink g_callSink;
bool g_releaseTraceEnabled = false;
bool g_clipControlAllowed = true;
std::vector<std::string> g_releaseTrace;

const char* KindName(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Direct3D: return "Direct3D";
    case ObjectKind::Device: return "Device";
    case ObjectKind::VertexBuffer: return "VertexBuffer";
    case ObjectKind::VertexDeclaration: return "VertexDeclaration";
    case ObjectKind::VertexShader: return "VertexShader";
    case ObjectKind::PixelShader: return "PixelShader";
    case ObjectKind::Texture: return "Texture";
    case ObjectKind::Surface: return "Surface";
    case ObjectKind::IndexBuffer: return "IndexBuffer";
    case ObjectKind::Count: break;
  }
  return "?";
}

}  // namespace

void CountCreated(ObjectKind kind) { ++g_live[static_cast<int>(kind)]; }
void CountDestroyed(ObjectKind kind) { --g_live[static_cast<int>(kind)]; }

void TraceCall(const char* name) {
  if (g_traceEnabled) g_trace.emplace_back(name);
  if (g_callSink) g_callSink(name);
}

void SetLastShaderError(std::string message) { g_lastShaderError = std::move(message); }

void TraceRelease(ObjectKind kind, ULONG referencesLeft) {
  if (g_releaseTraceEnabled) {
    g_releaseTrace.push_back(std::string(KindName(kind)) + " " + std::to_string(referencesLeft));
  }
}

void CountShaderCompile() { ++g_counters.shaderCompiles; }
void CountProgramLink() { ++g_counters.programLinks; }
void CountBufferAllocation() { ++g_counters.bufferAllocations; }
void CountVertexArraySetup() { ++g_counters.vertexArraySetups; }
void CountDraw() { ++g_counters.draws; }
void CountFrameShown() { ++g_counters.framesShown; }
void CountContextRenewal() { ++g_counters.contextRenewals; }

int LiveObjects(ObjectKind kind) {
  const int index = static_cast<int>(kind);
  return index >= 0 && index < static_cast<int>(ObjectKind::Count) ? g_live[index] : 0;
}

int TotalLiveObjects() {
  int total = 0;
  for (int n : g_live) total += n;
  return total;
}

std::string LastShaderError() { return g_lastShaderError; }
WorkCounters Counters() { return g_counters; }

void SetCallTraceEnabled(bool enabled) { g_traceEnabled = enabled; }
std::vector<std::string> CallTrace() { return g_trace; }
void ClearCallTrace() { g_trace.clear(); }
void SetDeviceCallSink(DeviceCallSink sink) { g_callSink = std::move(sink); }

void SetClipControlAllowed(bool allowed) { g_clipControlAllowed = allowed; }
bool ClipControlAllowed() { return g_clipControlAllowed; }

void SetReleaseTraceEnabled(bool enabled) { g_releaseTraceEnabled = enabled; }
std::vector<std::string> ReleaseTrace() { return g_releaseTrace; }
void ClearReleaseTrace() { g_releaseTrace.clear(); }

}  // namespace quenvail::d3d9
