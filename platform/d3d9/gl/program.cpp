/*
 * Turns GLSL text into shader objects and pairs of those into linked programs, keeping refusals in
 * the caches as well as successes. Compiling gives each stage object an id, and linking looks a
 * pair up by its two ids, so the shader cache feeds the key of the program cache. Linking may go
 * back to the compile step for a variant of the pixel text before it links, then records the
 * uniform locations and assigns the sampler units. The GL context must be current throughout.
 */
#include "gl/program.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "gl/context.h"
#include "gl/pipeline_state.h"
#include "runtime_diagnostics.h"
#include "state.h"

namespace quenvail::d3d9::gl {
namespace {

// Starts at 1, so 0 stays free: the renderer uses it for "no program chosen".
std::uint64_t g_nextStageId = 1;

// The info log of a shader or program object, read through that kind's pair of GL calls
// (glGetShaderiv and glGetShaderInfoLog, or glGetProgramiv and glGetProgramInfoLog).
std::string InfoLog(GLuint object, PFNGLGETSHADERIVPROC getParameter,
                    PFNGLGETSHADERINFOLOGPROC getLog) {
  GLint length = 0;
  getParameter(object, GL_INFO_LOG_LENGTH, &length);
  // At least one byte, so an object with no log yields an empty string.
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  getLog(object, length, nullptr, log.data());
  // GL's length counts the terminating null, which is cut here: a reported 4 for "abc" leaves 3
  // characters.
  log.resize(std::strlen(log.c_str()));
  return log;
}

// Both ids at fixed width, vertex first, so no separator is needed: 1 and 23 cannot read as 12 and
// 3.
std::string ProgramKey(std::uint64_t vertexId, std::uint64_t pixelId) {
  std::string key(16, '\0');
  std::memcpy(key.data(), &vertexId, 8);
  std::memcpy(key.data() + 8, &pixelId, 8);
  return key;
}

void FindUniforms(Program& program, const Stage& vertex, const Stage& pixel,
                  PipelineState& bindings) {
  const GLuint p = program.name.get();
  program.posFixup = glGetUniformLocation(p, "qv_posFixup");
  program.alphaTest = glGetUniformLocation(p, "qv_alphaTest");
  program.target = glGetUniformLocation(p, "qv_target");
  program.vertexConstants = glGetUniformLocation(p, kVertexConstantsName);
  program.pixelConstants = glGetUniformLocation(p, kPixelConstantsName);
  program.ffWorldViewProj = glGetUniformLocation(p, "qv_ffWorldViewProj");
  program.ffTextureFactor = glGetUniformLocation(p, "qv_ffTextureFactor");
  program.ffScreenToClip = glGetUniformLocation(p, "qv_ffScreenToClip");
  // SetUniforms uploads this many registers, and none at 0; the cap keeps the count within the
  // register limit.
  program.vertexRegisters = static_cast<GLsizei>(
      std::min(vertex.signature.constantRegisterCount, kVertexConstantRegisters));
  program.pixelRegisters = static_cast<GLsizei>(
      std::min(pixel.signature.constantRegisterCount, kPixelConstantRegisters));
  // glUniform1i writes to the program in use, so this must precede the loop.
  bindings.UseProgram(p);
  // Pixel sampler register i reads unit i, vertex sampler register i unit 16 + i.
  for (GLint unit = 0; unit < static_cast<GLint>(kSamplerSlotCount); ++unit) {
    const bool vertexSampler = unit >= static_cast<GLint>(kPixelSamplerRegisters);
    const std::string name =
        vertexSampler ? kVertexSamplerPrefix + std::to_string(unit - kPixelSamplerRegisters)
                      : kPixelSamplerPrefix + std::to_string(unit);
    const GLint location = glGetUniformLocation(p, name.c_str());
    if (location >= 0) glUniform1i(location, unit);
  }
}

}  // namespace

std::string InsertAfterVersion(const std::string& glsl, const std::string& lines) {
  const std::size_t end = glsl.find('\n');
  // The added newline keeps the lines from running on into a text of a single line.
  if (end == std::string::npos) return glsl + "\n" + lines;
  std::string out = glsl.substr(0, end + 1);
  out += lines;
  out.append(glsl, end + 1, std::string::npos);
  return out;
}

std::shared_ptr<StageObject> ProgramCache::Compile(ShaderStage stage, const std::string& glsl,
                                                   std::string& error) {
  std::string key = glsl;
  // The same text may be asked for as either stage, and each needs its own object.
  key.push_back(stage == ShaderStage::Vertex ? 'v' : 'p');
  if (auto* found = shaders_.Find(key)) {
    if ((*found)->name) return *found;
    error = (*found)->compileError;  // rejected before: rejected again without compiling
    return nullptr;
  }

  ShaderName shader(
      glCreateShader(stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER));
  const char* text = glsl.c_str();
  glShaderSource(shader.get(), 1, &text, nullptr);
  glCompileShader(shader.get());
  CountShaderCompile();
  GLint ok = GL_FALSE;
  glGetShaderiv(shader.get(), GL_COMPILE_STATUS, &ok);
  if (!ok) {
    error = InfoLog(shader.get(), glGetShaderiv, glGetShaderInfoLog);
    if (error.empty()) error = "the shader did not compile";
    auto rejected = std::make_shared<StageObject>(ShaderName(), g_nextStageId++);
    rejected->compileError = error;
    shaders_.Insert(key, rejected);
    return nullptr;
  }
  // A text compiled again after eviction gets a new id, so its pairs are linked afresh.
  auto object = std::make_shared<StageObject>(std::move(shader), g_nextStageId++);
  shaders_.Insert(key, object);
  CheckErrors();
  return object;
}

std::shared_ptr<Program> ProgramCache::Link(const Stage& vertex, const Stage& pixel,
                                            PipelineState& bindings, std::string& error) {
  // Keyed by the pixel object as passed in, not the variant made below, which follows from the two
  // signatures.
  const std::string key = ProgramKey(vertex.object->id, pixel.object->id);
  if (auto* found = programs_.Find(key)) {
    if ((*found)->name) return *found;
    error = (*found)->linkError;  // a pair that failed before fails again without relinking
    return nullptr;
  }

  // Pixel inputs the vertex shader leaves unwritten read as zero.
  std::string defines;
  for (const std::string& input : UnwrittenVaryings(vertex.signature, pixel.signature))
    defines += "#define QV_UNWRITTEN_" + input + "\n";
  std::shared_ptr<StageObject> pixelObject = pixel.object;
  if (!defines.empty()) {
    pixelObject =
        Compile(ShaderStage::Pixel, InsertAfterVersion(pixel.signature.glsl, defines), error);
    // The pair itself is not recorded here; Compile remembers the refused variant by its text.
    if (!pixelObject) return nullptr;
  }

  auto program = std::make_shared<Program>();
  program->name = ProgramName(glCreateProgram());
  const GLuint name = program->name.get();
  glAttachShader(name, vertex.object->name.get());
  glAttachShader(name, pixelObject->name.get());
  glLinkProgram(name);
  CountProgramLink();
  // Counted before the status is known, so failed links also bring the renderer's context renewal
  // nearer.
  ++links_;
  GLint ok = GL_FALSE;
  glGetProgramiv(name, GL_LINK_STATUS, &ok);
  // A linked program no longer needs its shaders, and an attached one could not be freed by GL.
  glDetachShader(name, vertex.object->name.get());
  glDetachShader(name, pixelObject->name.get());
  if (!ok) {
    error = InfoLog(name, glGetProgramiv, glGetProgramInfoLog);
    if (error.empty()) error = "the shaders did not link";
    // The log has to be read before this; the empty name then marks the entry as a refusal.
    program->name.Reset();
    program->linkError = error;
    programs_.Insert(key, program);
    return nullptr;
  }
  FindUniforms(*program, vertex, pixel, bindings);
  programs_.Insert(key, program);
  CheckErrors();
  return program;
}

// Neither the link count nor the ids restart. Objects that callers still share live on until
// released.
void ProgramCache::Clear() {
  programs_.Clear();
  shaders_.Clear();
}

}  // namespace quenvail::d3d9::gl
