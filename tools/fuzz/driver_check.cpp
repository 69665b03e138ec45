// cg_driver_check: makes the whole-path fuzzer's shader pairs on the Direct3D 9 device as the demo
// does (CreateVertexShader and CreatePixelShader from the compiled tokens, a draw that links the
// pair, the device's own pairing of varyings the vertex shader does not write), on the real
// OpenGL driver, in a process of its own so that a driver that crashes takes only this process
// down. It reads requests on standard input and answers each on standard output:
//   request: the vertex shader's tokens, the pixel shader's tokens (each as a text: a
//            little-endian u32 length and the bytes of EncodeShader's tokens)
//   answer:  u8 verdict (Verdict, driver_check_protocol.h), u32 log length, the driver's log or
//            what the device refused
// It ends at the end of its input, and with its parent (a fuzzer that stops leaves no server).
#include <d3d9.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <windows.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver_check_protocol.h"
#include "quenvail/d3d9_diagnostics.h"
#include "quenvail/driver_refusal.h"

namespace {

using namespace quenvail;
using namespace quenvail::fuzz;

// What the device reported of the driver's refusal during one request.
struct Refusal {
  bool vertex = false;
  bool pixel = false;
  std::string log;
};
Refusal g_refusal;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

IDirect3DDevice9* MakeDevice() {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "cg_driver_check";
  if (!RegisterClassExA(&wc)) return nullptr;
  HWND window = CreateWindowExA(0, wc.lpszClassName, "cg_driver_check", WS_OVERLAPPEDWINDOW, 0, 0,
                                16, 16, nullptr, nullptr, wc.hInstance, nullptr);
  IDirect3D9* d3d = window ? Direct3DCreate9(D3D_SDK_VERSION) : nullptr;
  if (!d3d) return nullptr;
  D3DPRESENT_PARAMETERS pp = {};
  pp.Windowed = TRUE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  IDirect3DDevice9* device = nullptr;
  if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                               D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device))) {
    return nullptr;
  }
  return device;
}

// The tokens of a request's text; empty when its size is no whole number of tokens.
std::vector<DWORD> Tokens(const std::string& text) {
  if (text.size() % sizeof(DWORD) != 0) return {};
  std::vector<DWORD> tokens(text.size() / sizeof(DWORD));
  std::memcpy(tokens.data(), text.data(), text.size());
  return tokens;
}

// A call the device failed: the driver's refusal when it reported one, else what the device said.
Verdict Refused(Verdict driverVerdict, bool driverRefused, const char* call, std::string& log) {
  if (driverRefused) {
    log = g_refusal.log;
    return driverVerdict;
  }
  log = std::string(call) + " failed without a refusal of the driver: " + d3d9::LastShaderError();
  return Verdict::DeviceRefused;
}

// One point through the pair: enough for the device to link it, as every draw does.
Verdict Check(IDirect3DDevice9* device, IDirect3DVertexDeclaration9* declaration,
              const std::string& vertexText, const std::string& pixelText, std::string& log) {
  g_refusal = {};
  const std::vector<DWORD> vertexTokens = Tokens(vertexText), pixelTokens = Tokens(pixelText);
  IDirect3DVertexShader9* vertex = nullptr;
  if (FAILED(device->CreateVertexShader(vertexTokens.data(), &vertex)))
    return Refused(Verdict::VertexRefused, g_refusal.vertex, "CreateVertexShader", log);
  IDirect3DPixelShader9* pixel = nullptr;
  if (FAILED(device->CreatePixelShader(pixelTokens.data(), &pixel))) {
    vertex->Release();
    return Refused(Verdict::PixelRefused, g_refusal.pixel, "CreatePixelShader", log);
  }
  device->SetVertexDeclaration(declaration);
  device->SetVertexShader(vertex);
  device->SetPixelShader(pixel);
  const float point[4] = {0.0f, 0.0f, 0.5f, 1.0f};
  device->BeginScene();
  const HRESULT drawn = device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, point, sizeof point);
  device->EndScene();
  device->Present(nullptr, nullptr, nullptr, nullptr);
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  vertex->Release();
  pixel->Release();
  if (FAILED(drawn)) {
    return Refused(Verdict::LinkRefused, g_refusal.vertex && g_refusal.pixel, "DrawPrimitiveUP",
                   log);
  }
  return Verdict::Linked;
}

}  // namespace

int main() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);  // every text is compiled, none written to disk
  IDirect3DDevice9* device = MakeDevice();
  const D3DVERTEXELEMENT9 elements[] = {
      {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
  IDirect3DVertexDeclaration9* declaration = nullptr;
  if (!device || FAILED(device->CreateVertexDeclaration(elements, &declaration))) {
    std::fprintf(stderr, "cg_driver_check: no Direct3D 9 device\n");
    return 1;
  }
  SetDriverRefusalSink([](const DriverRefusal& refusal) {
    g_refusal = {refusal.vertex != nullptr, refusal.pixel != nullptr, refusal.log};
  });
  std::string vertex, pixel;
  while (ReadText(STDIN_FILENO, vertex) && ReadText(STDIN_FILENO, pixel)) {
    std::string log;
    const Verdict verdict = Check(device, declaration, vertex, pixel, log);
    if (!WriteAnswer(STDOUT_FILENO, verdict, log)) break;
  }
  return 0;
}
