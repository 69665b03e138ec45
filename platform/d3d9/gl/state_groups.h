// What the bookkeeping tells the state translation (gl/pipeline_state.h): which groups of the
// device's state changed, and what the target is like.
#pragma once

#include <cstdint>

#include <d3d9types.h>

namespace quenvail::d3d9::gl {

// The groups the device's Set* calls mark dirty and the next draw applies.
enum StateGroup : std::uint32_t {
  kDepthStencilGroup = 1u << 0,
  kBlendGroup = 1u << 1,
  kRasterGroup = 1u << 2,
  kLightingGroup = 1u << 3,  // what the fixed-function vertex stage is made from
  kSamplerGroup = 1u << 4,
  kTextureGroup = 1u << 5,  // which stages have a texture
  kStageGroup = 1u << 6,    // texture stage states
  kViewportGroup = 1u << 7,
  kAllGroups = 0xFFFFFFFFu,
};

// The group a render state belongs to; 0 for states no group applies (the alpha test and the
// texture factor are uniforms, sent with every draw; others have no effect here).
std::uint32_t GroupOfRenderState(D3DRENDERSTATETYPE state);

struct TargetTraits {
  bool opaque = true;  // X8R8G8B8: alpha is not written and reads as 1
  int depthBits = 16;
  int height = 0;  // of the back buffer: GL's viewport counts from the bottom
};

}  // namespace quenvail::d3d9::gl
