// Texture formats and GL texture objects. Level rows go up in Direct3D's order (top row
// first), so texture coordinate v = 0 samples the image's top row, as on the real runtime.
#pragma once

#include <epoxy/gl.h>

#include <d3d9types.h>

namespace quenvail::d3d9::gl {

struct TextureFormat {
  GLenum internalFormat = 0;  // 0: not a texture format the runtime supports
  GLenum format = 0;
  GLenum type = 0;
  int bytesPerPixel = 0;
  GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};

TextureFormat TextureFormatOf(D3DFORMAT format);

// The width or height of a mip level: halved per level, never below 1.
inline UINT LevelExtent(UINT size, UINT level) {
  const UINT extent = level < 32 ? size >> level : 0;
  return extent > 0 ? extent : 1;
}

// A 2D texture of `levels` levels, contents undefined.
GLuint CreateTexture(const TextureFormat& format, UINT width, UINT height, UINT levels);
// Replaces one whole level from tightly packed rows.
void UploadLevel(GLuint texture, const TextureFormat& format, UINT level, UINT width,
                 UINT height, const void* pixels);
void DeleteTexture(GLuint texture);

}  // namespace quenvail::d3d9::gl
