/*
 * Maps Direct3D texture formats to GL ones, allocates texture storage and fills it level by level.
 * TextureFormatOf supplies the GL enums and swizzle that CreateTexture uses for storage and
 * UploadLevel uses to read the pixels, so both need the same format for one texture. Both also
 * bind through the PipelineState they are given, which replaces whatever unit 0 held.
 */
#include "gl/gl_texture.h"

#include <epoxy/gl.h>

#include "gl/pipeline_state.h"
#include "quenvail/d3d9_format.h"

namespace quenvail::d3d9::gl {
namespace {

GLint SwizzleOf(Channel channel) {
  // Indexed by Channel's numeric value, so the order here must follow the enum's.
  static constexpr GLint kSwizzles[] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_ZERO, GL_ONE};
  return kSwizzles[static_cast<int>(channel)];
}

// The GL image target of a level of one face.
GLenum ImageTarget(TextureKind kind, UINT face) {
  // GL numbers the six face targets consecutively, so face 3 gives POSITIVE_X + 3, which is
  // NEGATIVE_Y.
  return kind == TextureKind::Cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : TargetOf(kind);
}

}  // namespace

Enum TargetOf(TextureKind kind) {
  switch (kind) {
    case TextureKind::Cube: return GL_TEXTURE_CUBE_MAP;
    case TextureKind::Volume: return GL_TEXTURE_3D;
    case TextureKind::Flat: break;
  }
  return GL_TEXTURE_2D;
}

TextureFormat TextureFormatOf(D3DFORMAT format) {
  using C = Channel;
  TextureFormat f;
  switch (format) {
    case D3DFMT_A8R8G8B8:  // bytes B, G, R, A
      f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
      break;
    // The X formats use storage without alpha, so the unused bits are dropped and sampling reads
    // alpha as 1.
    case D3DFMT_X8R8G8B8: f = {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE}; break;
    case D3DFMT_A8B8G8R8: f = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}; break;
    case D3DFMT_X8B8G8R8: f = {GL_RGB8, GL_RGBA, GL_UNSIGNED_BYTE}; break;
    case D3DFMT_R5G6B5: f = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; break;
    // The _REV types put the first component in the lowest bits: with GL_BGRA, blue is bits 0 to 4
    // and alpha is bit 15, as in the Direct3D word.
    case D3DFMT_A1R5G5B5: f = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; break;
    case D3DFMT_X1R5G5B5: f = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; break;
    case D3DFMT_A4R4G4B4: f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; break;
    case D3DFMT_L8: f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {C::Red, C::Red, C::Red, C::One}}; break;
    case D3DFMT_A8:
      // The single stored byte lands in GL's red channel; the swizzle moves it to alpha and makes
      // the colour black.
      f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {C::Zero, C::Zero, C::Zero, C::Red}};
      break;
    case D3DFMT_A8L8:
      f = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {C::Red, C::Red, C::Red, C::Green}};
      break;
    default: break;
  }
  return f;
}

TextureObject CreateTexture(TextureKind kind, const TextureFormat& format, Extent size, UINT levels,
                            PipelineState& bindings) {
  TextureObject texture{TextureName::Generate(), kind};
  const GLenum target = TargetOf(kind);
  // Binding through the cache keeps its record of unit 0 right. A direct glBindTexture would leave
  // the old name recorded, and a later bind of that texture would be skipped.
  bindings.BindTexture(0, target, texture.name.get());
  const GLint swizzle[4] = {SwizzleOf(format.swizzle[0]), SwizzleOf(format.swizzle[1]),
                            SwizzleOf(format.swizzle[2]), SwizzleOf(format.swizzle[3])};
  glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
  // GL treats a mipmapped texture as incomplete if levels up to this limit are missing. With 3
  // levels the limit is 2.
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels) - 1);
  glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  const auto internal = static_cast<GLint>(format.internalFormat);
  for (UINT level = 0; level < levels; ++level) {
    const auto w = static_cast<GLsizei>(LevelExtent(size.width, level));
    const auto h = static_cast<GLsizei>(LevelExtent(size.height, level));
    if (kind == TextureKind::Volume) {
      glTexImage3D(target, static_cast<GLint>(level), internal, w, h,
                   static_cast<GLsizei>(LevelExtent(size.depth, level)), 0, format.format,
                   format.type, nullptr);
      continue;
    }
    for (UINT face = 0; face < (kind == TextureKind::Cube ? 6u : 1u); ++face) {
      glTexImage2D(ImageTarget(kind, face), static_cast<GLint>(level), internal, w, h, 0,
                   format.format, format.type, nullptr);
    }
  }
  return texture;
}

// The size is that of the level being written, whereas CreateTexture takes the size of level 0.
void UploadLevel(const TextureObject& texture, const TextureFormat& format, UINT face, UINT level,
                 Extent size, const void* pixels, PipelineState& bindings) {
  bindings.BindTexture(0, TargetOf(texture.kind), texture.name.get());
  const auto w = static_cast<GLsizei>(size.width), h = static_cast<GLsizei>(size.height);
  if (texture.kind == TextureKind::Volume) {
    glTexSubImage3D(GL_TEXTURE_3D, static_cast<GLint>(level), 0, 0, 0, w, h,
                    static_cast<GLsizei>(size.depth), format.format, format.type, pixels);
  } else {
    glTexSubImage2D(ImageTarget(texture.kind, face), static_cast<GLint>(level), 0, 0, w, h,
                    format.format, format.type, pixels);
  }
}

}  // namespace quenvail::d3d9::gl
