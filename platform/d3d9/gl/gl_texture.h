// GL texture formats and texture objects. Level rows go up in Direct3D's order (top row
// first), so texture coordinate v = 0 samples the image's top row, as on the real runtime; a
// volume's slices go front (w = 0) first, and a cube's faces in Direct3D's face order, which is
// GL's (+X, -X, +Y, -Y, +Z, -Z), with the same per-face orientation.
#pragma once

#include <array>
#include <cstdint>

#include <d3d9types.h>

#include "gl/gl_name.h"

namespace quenvail::d3d9::gl {

class PipelineState;

// The kinds of texture a device makes, each a GL target of its own.
enum class TextureKind : std::uint8_t { Flat, Cube, Volume };  // 2D, cube map, 3D

// The GL target of a kind (GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_3D).
Enum TargetOf(TextureKind kind);

// What a sampled component reads (GL's texture swizzle).
enum class Channel : std::uint8_t { Red, Green, Blue, Alpha, Zero, One };

// The GL reading of a supported texture format (quenvail/d3d9_format.h says which are supported):
// GL enums, 0 for none.
struct TextureFormat {
  Enum internalFormat = 0;
  Enum format = 0;
  Enum type = 0;
  std::array<Channel, 4> swizzle = {Channel::Red, Channel::Green, Channel::Blue, Channel::Alpha};
};

TextureFormat TextureFormatOf(D3DFORMAT format);

// A GL texture and its kind.
struct TextureObject {
  TextureName name;
  TextureKind kind = TextureKind::Flat;
};

// The size of an image: depth 1 but for volumes.
struct Extent {
  UINT width = 1;
  UINT height = 1;
  UINT depth = 1;
};

// A texture of `levels` levels of level-0 size `size` (a cube's faces are size.width square),
// contents undefined. Both bind the texture on unit 0 through the state cache.
TextureObject CreateTexture(TextureKind kind, const TextureFormat& format, Extent size, UINT levels,
                            PipelineState& bindings);
// Replaces one whole level of one face (0 but for cubes) from tightly packed rows and slices.
void UploadLevel(const TextureObject& texture, const TextureFormat& format, UINT face, UINT level,
                 Extent size, const void* pixels, PipelineState& bindings);

}  // namespace quenvail::d3d9::gl
