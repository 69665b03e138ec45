// The one owner of a GL object name: it deletes the object when it goes, unless no context is
// current (a lost context took its objects with it). Names move, never copy.
#pragma once

#include <utility>

#include "gl/gl_types.h"

namespace quenvail::d3d9::gl {

enum class NameKind {
  Buffer,
  Texture,
  VertexArray,
  Sampler,
  Framebuffer,
  Renderbuffer,
  Shader,
  Program
};

template <NameKind Kind>
class Name {
 public:
  Name() = default;
  explicit Name(ObjectName name) : name_(name) {}
  // A new name from glGen* (every kind but shaders and programs, which glCreate* makes).
  static Name Generate();
  ~Name() { Reset(); }
  Name(Name&& other) noexcept : name_(std::exchange(other.name_, 0)) {}
  Name& operator=(Name&& other) noexcept {
    if (this != &other) {
      Reset();
      name_ = std::exchange(other.name_, 0);
    }
    return *this;
  }

  ObjectName get() const { return name_; }
  explicit operator bool() const { return name_ != 0; }
  // Deletes the object now (if a context is current); the name holds nothing afterwards.
  void Reset();

 private:
  ObjectName name_ = 0;
};

using BufferName = Name<NameKind::Buffer>;
using TextureName = Name<NameKind::Texture>;
using VertexArrayName = Name<NameKind::VertexArray>;
using SamplerName = Name<NameKind::Sampler>;
using FramebufferName = Name<NameKind::Framebuffer>;
using RenderbufferName = Name<NameKind::Renderbuffer>;
using ShaderName = Name<NameKind::Shader>;
using ProgramName = Name<NameKind::Program>;

}  // namespace quenvail::d3d9::gl
