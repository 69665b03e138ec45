// GL texture formats and texture objects. Level rows go up in Direct3D's order (top row
// first), so texture coordinate v = 0 samples the image's top row, as on the real runtime.
#pragma once

#include <d3d9types.h>

#include "gl/gl_name.h"

namespace quenvail::d3d9::gl {

class PipelineState;

// The GL reading of a supported texture format (quenvail/d3d9_format.h says which are supported).
struct TextureFormat {
  Enum internalFormat = 0;  // 0: none
  Enum format = 0;
  Enum type = 0;
  int swizzle[4] = {0x1903, 0x1904, 0x1905, 0x1906};  // GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA
};

TextureFormat TextureFormatOf(D3DFORMAT format);

// A 2D texture of `levels` levels, contents undefined. Both bind the texture on unit 0 through
// the state cache.
TextureName CreateTexture(const TextureFormat& format, UINT width, UINT height, UINT levels,
                          PipelineState& bindings);
// Replaces one whole level from tightly packed rows.
void UploadLevel(const TextureName& texture, const TextureFormat& format, UINT level, UINT width,
                 UINT height, const void* pixels, PipelineState& bindings);

}  // namespace quenvail::d3d9::gl
