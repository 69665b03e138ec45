// The scene: the built-in model, its per-frame vertex stream with flat normals, and the
// per-frame transforms driven by the animation angle.
#pragma once

#include <d3dx9math.h>

#include <cstddef>

// The model: triangles as a flat list of positions, three (x, y, z) per corner.
constexpr UINT kModelFloatCount = 9216;
constexpr UINT kModelTriangleCount = kModelFloatCount / 9;
constexpr UINT kModelVertexCount = 3 * kModelTriangleCount;
extern const float my_modelData[kModelFloatCount];

// One record of the vertex stream, as the device reads it.
struct ModelVertex {
  D3DXVECTOR3 position;
  D3DXVECTOR3 normal;
  D3DCOLOR colour;
};
static_assert(sizeof(ModelVertex) == 28, "ModelVertex must be 28 tightly packed bytes");
static_assert(offsetof(ModelVertex, position) == 0);
static_assert(offsetof(ModelVertex, normal) == 12);
static_assert(offsetof(ModelVertex, colour) == 24);

constexpr UINT kVertexStreamBytes = kModelVertexCount * sizeof(ModelVertex);
constexpr D3DCOLOR kModelColour = 0xFF0000FF;  // opaque pure blue

// Writes kModelVertexCount records (kVertexStreamBytes bytes) at destination, and nothing
// beyond: every corner gets its triangle's face normal and kModelColour.
void BuildVertexStream(void* destination);

// The animation angle, carried from frame to frame.
extern float my_angle;

struct FrameTransforms {
  D3DXMATRIX projection;
  D3DXMATRIX world;
  D3DXMATRIX view;
  D3DXMATRIX worldViewProj;  // transposed
  D3DXMATRIX worldViewInv;   // not transposed
  D3DXVECTOR3 eye;
  D3DXVECTOR3 light;
};

// The perspective projection, the same in every frame.
D3DXMATRIX ComputeProjection();
// Advances my_angle by one step and computes the rest of this frame's matrices and vectors
// around the given projection.
FrameTransforms CompleteFrameTransforms(const D3DXMATRIX& projection);
// Both in turn: the whole of one frame's transforms.
FrameTransforms ComputeFrameTransforms();
