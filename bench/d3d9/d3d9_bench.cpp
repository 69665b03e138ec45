// Run with SDL_VIDEODRIVER=offscreen when there is no display. After the benchmarks it prints
// the vertex buffer frame's cost as a ratio to the memcpy of the same 86016 bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include <d3d9.h>
#include <windows.h>

#include "quenvail/compiled_shader.h"
#include "test_device.h"

namespace {

// Position, normal and colour take 12 + 12 + 4 = 28 bytes, and BM_DemoLikeFrame writes 1024
// triangles * 3 corners * 28 = 86016 bytes, so its last corner ends exactly at the buffer's end.
// Size, stride, triangle count and declaration offsets have to change together.
constexpr UINT kBufferBytes = 86016;  // 3072 vertices of 28 bytes
constexpr UINT kStride = 28;

// One device for the whole run, on a 640x480 window as the demo's.
struct Setup {
  Setup() : made(qvtest::MakeTestDevice({.windowWidth = 640, .windowHeight = 480})) {
    source.resize(kBufferBytes);
    // The cast keeps i * 7 modulo 256: byte 37 is 259 - 256 = 3.
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 7);
  }
  qvtest::TestDevice made;
  std::vector<unsigned char> source;
};

// Built on the first call, before that caller's timed loop, and kept until main passes `made` to
// ReleaseTestDevice.
Setup& Shared() {
  static Setup setup;
  return setup;
}

// The shared device, or null with the benchmark marked skipped when there is none.
IDirect3DDevice9* DeviceOrSkip(benchmark::State& state) {
  IDirect3DDevice9* device = Shared().made.device;
  // SkipWithError marks the run but does not leave the benchmark function, so each caller must
  // return on null itself.
  if (!device) state.SkipWithError("no device");
  return device;
}

void BM_Memcpy86016(benchmark::State& state) {
  Setup& s = Shared();
  std::vector<unsigned char> destination(kBufferBytes);
  for (auto _ : state) {
    std::memcpy(destination.data(), s.source.data(), kBufferBytes);
    // Nothing reads the copy, so without this pair the compiler could drop the memcpy and the loop
    // would time nothing.
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
}
// main looks this benchmark and BM_VertexBufferFrame up by their exact names. Adding an argument
// here would append a suffix to the name, and the ratio would no longer be printed.
BENCHMARK(BM_Memcpy86016);

// Create, lock, fill, unlock and release, as every frame of the demo does.
void BM_VertexBufferFrame(benchmark::State& state) {
  IDirect3DDevice9* d = DeviceOrSkip(state);
  if (!d) return;
  const unsigned char* source = Shared().source.data();
  for (auto _ : state) {
    IDirect3DVertexBuffer9* vb = nullptr;
    d->CreateVertexBuffer(kBufferBytes, D3DUSAGE_WRITEONLY, 0x52, D3DPOOL_DEFAULT, &vb, nullptr);
    void* data = nullptr;
    vb->Lock(0, kBufferBytes, &data, 0);
    std::memcpy(data, source, kBufferBytes);
    vb->Unlock();
    vb->Release();
  }
}
BENCHMARK(BM_VertexBufferFrame);

quenvail::CompiledShader VertexShader() {
  quenvail::CompiledShader shader;
  shader.stage = quenvail::ShaderStage::Vertex;
  // Listed in the order of the GLSL's locations 0, 1 and 2. The register count below likewise
  // repeats the size of qv_vc, and the varying's name returns in qv_v_COLOR0 here and in
  // PixelShader.
  shader.inputs = {{D3DDECLUSAGE_POSITION, 0}, {D3DDECLUSAGE_NORMAL, 0}, {D3DDECLUSAGE_COLOR, 0}};
  shader.varyings = {"COLOR0"};
  shader.constantRegisterCount = 8;
  // GLSL wants #version ahead of all other code, so the prelude goes after it and before the main
  // that calls qv_finishPosition.
  shader.glsl = std::string("#version 330 core\n") + quenvail::kVertexPrelude +
                "uniform vec4 qv_vc[8];\n"
                "layout(location = 0) in vec4 position;\n"
                "layout(location = 1) in vec4 normal;\n"
                "layout(location = 2) in vec4 colour;\n"
                "out vec4 qv_v_COLOR0;\n"
                "void main() {\n"
                "  vec4 p = vec4(position.xyz, 1.0);\n"
                "  gl_Position = qv_finishPosition(vec4(dot(p, qv_vc[0]), dot(p, qv_vc[1]),\n"
                "                                       dot(p, qv_vc[2]), dot(p, qv_vc[3])));\n"
                "  qv_v_COLOR0 = colour * max(dot(normal.xyz, qv_vc[4].xyz), 0.2);\n"
                "}\n";
  return shader;
}

quenvail::CompiledShader PixelShader() {
  quenvail::CompiledShader shader;
  shader.stage = quenvail::ShaderStage::Pixel;
  shader.varyings = {"COLOR0"};
  shader.samplers[0] = quenvail::SamplerKind::Sampler2D;
  shader.glsl = std::string("#version 330 core\n") + quenvail::kPixelPrelude +
                "uniform vec4 qv_pc[1];\nuniform sampler2D qv_s0;\n"
                "in vec4 qv_v_COLOR0;\n"
                "layout(location = 0) out vec4 qv_oC0;\n"
                "void main() {\n"
                "  vec4 c = qv_v_COLOR0 * (0.5 + 0.5 * texture(qv_s0, vec2(0.5)));\n"
                "  qv_applyAlphaTest(c.a);\n"
                "  qv_oC0 = c;\n"
                "}\n";
  return shader;
}

// CreateVertexShader and CreatePixelShader of texts created before, then Release: the
// driver's compile is cached, so this is the decode and the cache lookup.
void BM_CreateShadersSeenBefore(benchmark::State& state) {
  IDirect3DDevice9* d = DeviceOrSkip(state);
  if (!d) return;
  // Encoded once outside the loop, so the encoding is not timed and every iteration hands over the
  // same tokens.
  const auto vsTokens = quenvail::EncodeShader(VertexShader());
  const auto psTokens = quenvail::EncodeShader(PixelShader());
  for (auto _ : state) {
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    d->CreateVertexShader(vsTokens.data(), &vs);
    d->CreatePixelShader(psTokens.data(), &ps);
    vs->Release();
    ps->Release();
  }
}
BENCHMARK(BM_CreateShadersSeenBefore);

// A whole frame of the demo's shape: shaders, declaration and buffer re-created, 1024
// triangles drawn to a 640x480 back buffer, presented, everything released.
void BM_DemoLikeFrame(benchmark::State& state) {
  IDirect3DDevice9* d = DeviceOrSkip(state);
  if (!d) return;
  const auto vsTokens = quenvail::EncodeShader(VertexShader());
  const auto psTokens = quenvail::EncodeShader(PixelShader());
  // The offsets 0, 12 and 24 must match the three memcpys that fill each vertex below.
  const D3DVERTEXELEMENT9 elements[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
      {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
      {0, 24, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
      D3DDECL_END(),
  };
  // 1024 small triangles across the screen.
  std::vector<unsigned char> vertices(kBufferBytes);
  for (int t = 0; t < 1024; ++t) {
    // A grid of 32 by 32 cells, each 2 / 32 = 0.0625 wide: t = 33 is column 1, row 1, at (-0.9375,
    // -0.9375). The triangles' legs of 0.06 are shorter than a cell, so neighbours do not overlap
    // and the last one ends at 0.9975, still on screen.
    const float x = -1.0f + 2.0f * static_cast<float>(t % 32) / 32.0f;
    const float y = -1.0f + 2.0f * static_cast<float>(t / 32) / 32.0f;
    // Lower left, upper left, lower right runs clockwise on screen, which Direct3D's default
    // culling keeps.
    const float corners[3][3] = {{x, y, 0.5f}, {x, y + 0.06f, 0.5f}, {x + 0.06f, y, 0.5f}};
    for (int c = 0; c < 3; ++c) {
      unsigned char* v = &vertices[static_cast<std::size_t>(t * 3 + c) * kStride];
      const float normal[3] = {0, 0, 1};
      const DWORD colour = 0xFF0000FF;
      std::memcpy(v, corners[c], 12);
      std::memcpy(v + 12, normal, 12);
      std::memcpy(v + 24, &colour, 4);
    }
  }
  // Rows 0 to 3 are the identity, so positions pass through unchanged. Row 4 is the light: its dot
  // product with the normal (0, 0, 1) is 1, which leaves the colour as it is. Rows 5 to 7 are not
  // listed and are zero.
  const float constants[8][4] = {
      {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}};
  for (auto _ : state) {
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    IDirect3DVertexDeclaration9* decl = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    d->CreateVertexShader(vsTokens.data(), &vs);
    d->CreatePixelShader(psTokens.data(), &ps);
    d->CreateVertexDeclaration(elements, &decl);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF004C4C, 1.0f, 0);
    d->BeginScene();
    d->SetVertexShaderConstantF(0, &constants[0][0], 8);
    d->SetVertexShader(vs);
    d->SetPixelShader(ps);
    // The FVF and the declaration set the same device state, so the declaration has to come second
    // to be the one the draw uses.
    d->SetFVF(0);
    d->SetVertexDeclaration(decl);
    d->CreateVertexBuffer(kBufferBytes, D3DUSAGE_WRITEONLY, 0x52, D3DPOOL_DEFAULT, &vb, nullptr);
    void* data = nullptr;
    vb->Lock(0, kBufferBytes, &data, 0);
    std::memcpy(data, vertices.data(), kBufferBytes);
    // The buffer must be unlocked before the draw reads it.
    vb->Unlock();
    d->SetStreamSource(0, vb, 0, kStride);
    d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1024);
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
    // These drop the references the Create calls returned. Under Direct3D's rules the device holds
    // its own on whatever is still bound, until the next frame binds replacements.
    vb->Release();
    decl->Release();
    vs->Release();
    ps->Release();
  }
}
BENCHMARK(BM_DemoLikeFrame)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // A benchmark skipped before its loop has no iterations. The test avoids dividing by zero
      // and keeps it out of the map, which main relies on.
      if (run.iterations > 0) {
        // The accumulated time covers all iterations and does not depend on the display unit: 0.5
        // s over 100000 iterations is stored as 0.000005. A later run of the same name replaces
        // the earlier value.
        perIteration[run.benchmark_name()] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    // The base class prints the usual table; without this call the results would not appear.
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> perIteration;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& t = reporter.perIteration;
  // A filter or a missing device can leave either entry out, and at() would then throw, so the
  // ratio is printed only when both ran.
  if (t.count("BM_VertexBufferFrame") && t.count("BM_Memcpy86016")) {
    std::printf("vertex buffer frame / memcpy of %u bytes: %.2f\n", kBufferBytes,
                t.at("BM_VertexBufferFrame") / t.at("BM_Memcpy86016"));
  }
  // Only after the last benchmark, since they all share this one device.
  qvtest::ReleaseTestDevice(Shared().made);
  benchmark::Shutdown();
  return 0;
}
