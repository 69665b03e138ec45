// A window, a device, a vertex and a pixel program from strings, one triangle, the message loop.
// `triangle N` quits after N frames; with no argument it runs until the window is closed.
#include <Cg/cgD3D9.h>
#include <Windows.h>
#include <d3d9.h>

#include <cstdlib>

const char* kVertexProgram =
    "void main(float4 position : POSITION, float4 color : COLOR,\n"
    "          out float4 outPosition : POSITION, out float4 outColor : COLOR) {\n"
    "  outPosition = position; outColor = color; }\n";
const char* kPixelProgram = "float4 main(float4 color : COLOR) : COLOR { return color; }\n";

struct Vertex {
  float x, y, z;
  D3DCOLOR color;
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(window, message, wparam, lparam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
  const long frameLimit = std::atol(commandLine);  // 0: no limit
  WNDCLASSEX windowClass = {};
  windowClass.cbSize = sizeof(WNDCLASSEX);
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = TEXT("triangle");
  if (!RegisterClassEx(&windowClass)) return E_FAIL;
  HWND window = CreateWindowEx(0, TEXT("triangle"), TEXT("Triangle"), WS_OVERLAPPEDWINDOW, 0, 0,
                               320, 240, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return E_FAIL;
  ShowWindow(window, showCommand);

  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS present = {};
  present.Windowed = TRUE;
  present.SwapEffect = D3DSWAPEFFECT_DISCARD;
  IDirect3DDevice9* device = nullptr;
  if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                               D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present, &device)))
    return 1;

  CGcontext context = cgCreateContext();
  cgD3D9SetDevice(device);
  CGprogram vertex = cgCreateProgram(context, CG_SOURCE, kVertexProgram,
                                     cgD3D9GetLatestVertexProfile(), "main", nullptr);
  CGprogram pixel = cgCreateProgram(context, CG_SOURCE, kPixelProgram,
                                    cgD3D9GetLatestPixelProfile(), "main", nullptr);
  if (vertex == nullptr || pixel == nullptr || FAILED(cgD3D9LoadProgram(vertex, CG_FALSE, 0)) ||
      FAILED(cgD3D9LoadProgram(pixel, CG_FALSE, 0)))
    return 1;

  const D3DVERTEXELEMENT9 elements[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
      {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
      D3DDECL_END(),
  };
  IDirect3DVertexDeclaration9* declaration = nullptr;
  device->CreateVertexDeclaration(elements, &declaration);
  const Vertex triangle[] = {{-0.8f, -0.8f, 0.5f, D3DCOLOR_XRGB(255, 0, 0)},
                             {0.0f, 0.8f, 0.5f, D3DCOLOR_XRGB(0, 255, 0)},
                             {0.8f, -0.8f, 0.5f, D3DCOLOR_XRGB(0, 0, 255)}};

  cgD3D9BindProgram(vertex);
  cgD3D9BindProgram(pixel);
  device->SetVertexDeclaration(declaration);

  MSG message = {};
  long frames = 0;
  HRESULT result = S_OK;
  while (message.message != WM_QUIT) {
    if (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessage(&message);
      continue;
    }
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 76, 76), 1.0f, 0);
    device->BeginScene();
    result = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex));
    device->EndScene();
    if (FAILED(result) || FAILED(result = device->Present(nullptr, nullptr, nullptr, nullptr)) ||
        ++frames == frameLimit)
      DestroyWindow(window);
  }

  declaration->Release();
  cgDestroyContext(context);
  cgD3D9SetDevice(nullptr);
  device->Release();
  d3d->Release();
  return FAILED(result) ? 1 : int(message.wParam);
}
