#include "gl/gl_texture.h"

#include <epoxy/gl.h>

#include "gl/pipeline_state.h"
#include "quenvail/d3d9_format.h"

namespace quenvail::d3d9::gl {

static_assert(TextureFormat{}.swizzle[0] == GL_RED && TextureFormat{}.swizzle[1] == GL_GREEN &&
              TextureFormat{}.swizzle[2] == GL_BLUE && TextureFormat{}.swizzle[3] == GL_ALPHA);

TextureFormat TextureFormatOf(D3DFORMAT format) {
  TextureFormat f;
  switch (format) {
    case D3DFMT_A8R8G8B8:  // bytes B, G, R, A
      f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
      break;
    case D3DFMT_X8R8G8B8:
      f = {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE};
      break;
    case D3DFMT_A8B8G8R8:
      f = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
      break;
    case D3DFMT_X8B8G8R8:
      f = {GL_RGB8, GL_RGBA, GL_UNSIGNED_BYTE};
      break;
    case D3DFMT_R5G6B5:
      f = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
      break;
    case D3DFMT_A1R5G5B5:
      f = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
      break;
    case D3DFMT_X1R5G5B5:
      f = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
      break;
    case D3DFMT_A4R4G4B4:
      f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
      break;
    case D3DFMT_L8:
      f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}};
      break;
    case D3DFMT_A8:
      f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}};
      break;
    case D3DFMT_A8L8:
      f = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_GREEN}};
      break;
    default:
      break;
  }
  return f;
}

TextureName CreateTexture(const TextureFormat& format, UINT width, UINT height, UINT levels,
                          PipelineState& bindings) {
  TextureName texture = TextureName::Generate();
  bindings.BindTexture(0, texture.get());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels) - 1);
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, format.swizzle);
  for (UINT level = 0; level < levels; ++level) {
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(format.internalFormat),
                 static_cast<GLsizei>(LevelExtent(width, level)),
                 static_cast<GLsizei>(LevelExtent(height, level)), 0, format.format, format.type,
                 nullptr);
  }
  return texture;
}

void UploadLevel(const TextureName& texture, const TextureFormat& format, UINT level, UINT width,
                 UINT height, const void* pixels, PipelineState& bindings) {
  bindings.BindTexture(0, texture.get());
  glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(width),
                  static_cast<GLsizei>(height), format.format, format.type, pixels);
}

}  // namespace quenvail::d3d9::gl
