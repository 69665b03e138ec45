// Extras of our Direct3D 9 runtime for tests and tools: live-object counts, reading the back
// buffer, the driver's message for a rejected shader and work counters. The device's calls and
// a caller's releases are reported to the observers of quenvail/platform_observer.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <d3d9.h>

namespace quenvail::d3d9 {

enum class ObjectKind : int {
  Direct3D,
  Device,
  VertexBuffer,
  VertexDeclaration,
  VertexShader,
  PixelShader,
  Texture,
  Surface,
  IndexBuffer,
  CubeTexture,
  VolumeTexture,
  Volume,
  Count
};

// Objects of the kind whose reference count has not yet reached zero, over all devices.
int LiveObjects(ObjectKind kind);
// The sum over every kind.
int TotalLiveObjects();

// The back buffer as top-down rows of 0xAARRGGBB pixels (row 0 is the top of the image).
struct Image {
  UINT width = 0;
  UINT height = 0;
  std::vector<std::uint32_t> pixels;  // width * height
  std::uint32_t At(UINT x, UINT y) const { return pixels[std::size_t(y) * width + x]; }
};
// False (image left empty) for a null or foreign device.
bool ReadBackBuffer(IDirect3DDevice9* device, Image& image);

// The driver's message for the last shader CreateVertexShader / CreatePixelShader rejected
// (or the reason its token stream was refused), or for the last shader pair that failed to
// link at a draw; empty when none has failed yet.
std::string LastShaderError();

// Work done by the OpenGL side, cumulative since the process started: the counts of the
// Call::Gl* reports.
struct WorkCounters {
  std::uint64_t shaderCompiles = 0;     // GL shader objects compiled
  std::uint64_t programLinks = 0;       // GL programs linked
  std::uint64_t bufferAllocations = 0;  // GL buffer objects created (not taken from the pool)
  std::uint64_t vertexArraySetups = 0;  // vertex array objects configured
  std::uint64_t draws = 0;              // draw calls issued
  std::uint64_t framesShown = 0;        // presented frames copied into their window and swapped
  std::uint64_t contextRenewals = 0;    // GL contexts replaced by a fresh one sharing their objects
};
WorkCounters Counters();

// Whether the device maps clip depth 0..w with glClipControl (else the shaders fix depth up).
bool UsesClipControl(IDirect3DDevice9* device);
// Devices created from now on use glClipControl only when allowed (the default) and the
// driver has it; tests turn it off to run the shaders' depth fix-up on any driver.
void SetClipControlAllowed(bool allowed);

}  // namespace quenvail::d3d9
