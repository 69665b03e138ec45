// The Direct3D 9 facts of the formats the runtime supports: texture and surface formats with
// their pixel sizes and mip chains, and vertex declaration types with their sizes. The GL side
// (gl/gl_texture.h, gl/vertex_array.h) only maps these to GL.
#pragma once

#include <d3d9types.h>

namespace quenvail::d3d9 {

// Bytes per pixel of a texture or surface format; 0 for a format the runtime does not support.
int BytesPerPixel(D3DFORMAT format);
inline bool IsSupportedTextureFormat(D3DFORMAT format) { return BytesPerPixel(format) != 0; }

// The width or height of a mip level: halved per level, never below 1.
inline UINT LevelExtent(UINT size, UINT level) {
  const UINT extent = level < 32 ? size >> level : 0;
  return extent > 0 ? extent : 1;
}
// The number of levels of a full chain down to 1x1.
UINT FullChainLength(UINT width, UINT height);

// The bytes an element of the declaration type takes in a vertex; 0 for a type the runtime
// cannot feed to a shader.
UINT DeclTypeSize(BYTE type);
inline bool IsSupportedDeclType(BYTE type) { return DeclTypeSize(type) != 0; }

}  // namespace quenvail::d3d9
