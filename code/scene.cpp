#include "scene.h"

#include <bit>
#include <cstdint>

float my_angle = 0.0f;

namespace {

// Each constant is the nearest 32-bit float to its decimal value; the checks pin the bits.
constexpr float kAngleStep = 0.08f;
constexpr float kFieldOfView = 0.7853982f;  // pi / 4
constexpr float kAspectRatio = 1.3333334f;  // 4 : 3, whatever the window's shape
constexpr float kNearPlane = 0.1f;
constexpr float kFarPlane = 500.0f;
constexpr float kYaw = 1.57f;
constexpr float kPitch = 4.71f;
constexpr float kRollBase = 1.57f;
static_assert(std::bit_cast<std::uint32_t>(kAngleStep) == 0x3DA3D70A);
static_assert(std::bit_cast<std::uint32_t>(kFieldOfView) == 0x3F490FDB);
static_assert(std::bit_cast<std::uint32_t>(kAspectRatio) == 0x3FAAAAAB);
static_assert(std::bit_cast<std::uint32_t>(kYaw) == 0x3FC8F5C3);
static_assert(std::bit_cast<std::uint32_t>(kPitch) == 0x4096B852);
static_assert(kRollBase == kYaw);

}  // namespace

// One forward pass, one triangle at a time: its three records are written completely
// (positions, then the shared face normal, then the colour) before the next triangle's.
void BuildVertexStream(void* destination) {
  ModelVertex* vertex = static_cast<ModelVertex*>(destination);
  const float* source = my_modelData;
  for (UINT i = 0; i < kModelVertexCount; i += 3, vertex += 3, source += 9) {
    const D3DXVECTOR3 p0(source[0], source[1], source[2]);
    const D3DXVECTOR3 p1(source[3], source[4], source[5]);
    const D3DXVECTOR3 p2(source[6], source[7], source[8]);
    vertex[0].position = p0;
    vertex[1].position = p1;
    vertex[2].position = p2;

    const D3DXVECTOR3 e1 = p1 - p0;
    const D3DXVECTOR3 e2 = p2 - p0;
    D3DXVECTOR3 normal;
    D3DXVec3Cross(&normal, &e1, &e2);
    D3DXVec3Normalize(&normal, &normal);
    // The destination may be write-only memory: the copies come from the local, never
    // back from a record already written.
    vertex[2].normal = normal;
    vertex[1].normal = normal;
    vertex[0].normal = normal;

    vertex[2].colour = kModelColour;
    vertex[1].colour = kModelColour;
    vertex[0].colour = kModelColour;
  }
}

D3DXMATRIX ComputeProjection() {
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, kFieldOfView, kAspectRatio, kNearPlane, kFarPlane);
  return projection;
}

FrameTransforms CompleteFrameTransforms(const D3DXMATRIX& projection) {
  FrameTransforms frame{};
  frame.projection = projection;

  my_angle += kAngleStep;

  D3DXMATRIX translation, rotation;
  D3DXMatrixTranslation(&translation, 0.0f, -5.0f, 90.0f);
  D3DXMatrixRotationYawPitchRoll(&rotation, kYaw, kPitch, kRollBase + my_angle);
  frame.world = rotation * translation;

  const D3DXVECTOR3 eye(0.0f, 0.0f, -5.0f), target(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixIdentity(&frame.view);
  D3DXMatrixLookAtLH(&frame.view, &eye, &target, &up);

  frame.worldViewProj = frame.world * frame.view * frame.projection;
  D3DXMatrixTranspose(&frame.worldViewProj, &frame.worldViewProj);

  const D3DXMATRIX worldView = frame.world * frame.view;
  D3DXMatrixInverse(&frame.worldViewInv, nullptr, &worldView);

  frame.eye = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  frame.light = D3DXVECTOR3(0.0f, 0.0f, -1.0f);
  D3DXVec3Normalize(&frame.light, &frame.light);
  return frame;
}

FrameTransforms ComputeFrameTransforms() { return CompleteFrameTransforms(ComputeProjection()); }
