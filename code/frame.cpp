#include "frame.h"

#include <d3d9.h>

#include "device.h"
#include "scene.h"
#include "shaders.h"

namespace {

constexpr DWORD kClearFlags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
constexpr D3DCOLOR kClearColour = 0xFF004C4C;
constexpr UINT kStride = sizeof(ModelVertex);
constexpr DWORD kStreamFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

}  // namespace

void RenderFrame() {
  // Without a device (it could not be made) there is nothing to draw on or with.
  if (!my_D3Ddevice) return;

  CreateShaderPrograms();

  my_D3Ddevice->Clear(0, nullptr, kClearFlags, kClearColour, 1.0f, 0);
  my_D3Ddevice->BeginScene();

  // The device gets the projection before the angle advances and the rest is computed.
  const D3DXMATRIX projection = ComputeProjection();
  my_D3Ddevice->SetTransform(D3DTS_PROJECTION, &projection);
  const FrameTransforms transforms = CompleteFrameTransforms(projection);

  SetShaderParameters(transforms);

  my_D3Ddevice->SetFVF(0);
  my_D3Ddevice->SetVertexDeclaration(my_vertexDeclaration);

  IDirect3DVertexBuffer9* my_vertexBuffer = nullptr;
  my_D3Ddevice->CreateVertexBuffer(kVertexStreamBytes, D3DUSAGE_WRITEONLY, kStreamFormat,
                                   D3DPOOL_DEFAULT, &my_vertexBuffer, nullptr);
  // A buffer that cannot be made or locked gets no stream, and nothing is drawn from it.
  void* vertices = nullptr;
  if (my_vertexBuffer && my_vertexBuffer->Lock(0, kVertexStreamBytes, &vertices, 0) >= 0 &&
      vertices) {
    BuildVertexStream(vertices);
    my_vertexBuffer->Unlock();
    my_D3Ddevice->SetStreamSource(0, my_vertexBuffer, 0, kStride);
    my_D3Ddevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, kModelTriangleCount);
  }

  my_D3Ddevice->EndScene();
  my_D3Ddevice->Present(nullptr, nullptr, nullptr, nullptr);

  if (my_vertexBuffer) my_vertexBuffer->Release();
  if (my_vertexDeclaration) my_vertexDeclaration->Release();
  my_vertexDeclaration = nullptr;

  DestroyShaderPrograms();
}
