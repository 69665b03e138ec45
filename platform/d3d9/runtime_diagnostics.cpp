#include "runtime_diagnostics.h"

#include <array>

namespace quenvail::d3d9 {
namespace {

std::array<int, static_cast<int>(ObjectKind::Count)> g_live{};
std::string g_lastShaderError;
bool g_clipControlAllowed = true;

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
    case ObjectKind::CubeTexture: return "CubeTexture";
    case ObjectKind::VolumeTexture: return "VolumeTexture";
    case ObjectKind::Volume: return "Volume";
    case ObjectKind::Count: break;
  }
  return "?";
}

}  // namespace

void CountCreated(ObjectKind kind) { ++g_live[static_cast<int>(kind)]; }
void CountDestroyed(ObjectKind kind) { --g_live[static_cast<int>(kind)]; }

void SetLastShaderError(std::string message) { g_lastShaderError = std::move(message); }

void TraceRelease(ObjectKind kind, ULONG referencesLeft) {
  ReportCall({.call = Call::Release, .text = KindName(kind), .number = referencesLeft});
}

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
WorkCounters Counters() {
  return {.shaderCompiles = CallCount(Call::GlShaderCompile),
          .programLinks = CallCount(Call::GlProgramLink),
          .bufferAllocations = CallCount(Call::GlBufferAllocation),
          .vertexArraySetups = CallCount(Call::GlVertexArraySetup),
          .draws = CallCount(Call::GlDraw),
          .framesShown = CallCount(Call::GlFrameShown),
          .contextRenewals = CallCount(Call::GlContextRenewal)};
}

void SetClipControlAllowed(bool allowed) { g_clipControlAllowed = allowed; }
bool ClipControlAllowed() { return g_clipControlAllowed; }

}  // namespace quenvail::d3d9
