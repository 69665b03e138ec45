// GL texture formats and texture objects. Level rows go up in Direct3D's order (top row
// first), so texture coordinate v = 0 samples the image's top row, as on the real runtime.
#pragma once

#include <epoxy/gl.h>

#include <d3d9types.h>

#include "gl/gl_name.h"
#include "gl/pipeline_state.h"

namespace quenvail::d3d9::gl {

// The GL reading of a supported texture format (quenvail/d3d9_format.h says which are supported).
struct TextureFormat {
  GLenum internalFormat = 0;  // 0: none
  GLenum format = 0;
  GLenum type = 0;
  GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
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
