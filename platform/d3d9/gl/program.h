// GL shader objects cached by their source text, and programs linked from a vertex and a
// pixel shader cached by the pair; both caches are bounded (least recently used goes first).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gl/gl_name.h"
#include "gl/shadowed_call.h"
#include "quenvail/compiled_shader.h"
#include "quenvail/lru_cache.h"

namespace quenvail::d3d9::gl {

class PipelineState;

// One compiled GL shader; the id is unique for the life of the process. Name 0: the driver
// rejected the text, for the reason kept.
struct StageObject {
  StageObject(ShaderName name, std::uint64_t id) : name(std::move(name)), id(id) {}
  ShaderName name;
  std::uint64_t id;
  std::string compileError;
};

// A shader as the draw path uses it: its signature and its compiled text.
struct Stage {
  CompiledShader signature;
  std::shared_ptr<StageObject> object;
};

struct Program {
  ProgramName name;  // none: the pair failed to link, for the reason below
  std::string linkError;
  Location posFixup = -1, alphaTest = -1, target = -1;
  Location vertexConstants = -1, pixelConstants = -1;
  Location ffWorldViewProj = -1, ffTextureFactor = -1, ffScreenToClip = -1;
  int vertexRegisters = 0, pixelRegisters = 0;
  // Generations of the values last uploaded, so unchanged values are not sent again.
  std::uint64_t vertexConstantsGeneration = 0, pixelConstantsGeneration = 0;
  // The device's own vec4 uniforms as last set in this program (uniforms belong to it).
  using Uniform4f = ShadowedCall<Location, float, float, float, float>;
  Uniform4f setPosFixup, setAlphaTest, setTarget, setScreenToClip, setTextureFactor;
};

class ProgramCache {
 public:
  ProgramCache(std::size_t maxShaders, std::size_t maxPrograms)
      : shaders_(maxShaders), programs_(maxPrograms) {}

  // Compiles (or finds) the shader for a stage; null with the driver's message on failure.
  std::shared_ptr<StageObject> Compile(ShaderStage stage, const std::string& glsl,
                                       std::string& error);
  // Links the pair, defining QV_UNWRITTEN_<semantic> in the pixel shader for the inputs the
  // vertex shader does not write. Null with the driver's message on failure. A new program is
  // left in use (its sampler uniforms are set then), through the state cache.
  std::shared_ptr<Program> Link(const Stage& vertex, const Stage& pixel, PipelineState& bindings,
                                std::string& error);
  void Clear();
  // Programs linked so far (found in the cache: not counted).
  std::uint64_t links() const { return links_; }

 private:
  LruCache<std::string, std::shared_ptr<StageObject>> shaders_;
  LruCache<std::string, std::shared_ptr<Program>> programs_;
  std::uint64_t links_ = 0;
};

// The text with lines inserted right after its first (the #version) line.
std::string InsertAfterVersion(const std::string& glsl, const std::string& lines);

}  // namespace quenvail::d3d9::gl
