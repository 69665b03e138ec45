// The compiled-shader contract between the Cg layer and the Direct3D 9 device.
//
// The Cg compiler emits, per program, GLSL 3.30 core text plus a signature; the device's
// CreateVertexShader / CreatePixelShader take it as a shader "function": a token stream in the
// shape of real Direct3D 9 shader bytecode (a version token, one comment block holding the
// serialised CompiledShader, the end token), so the device API keeps its real signature
// (const DWORD*) and GetFunction hands back the same tokens.
//
// Rules the GLSL text follows, so that the device can link and feed it:
// - The first line is "#version 330 core". The device may insert lines right after it
//   (#define lines only), and nowhere else.
// - Right after the version line comes kVertexPrelude or kPixelPrelude, verbatim. They declare
//   the uniforms the device sets on every draw and the helpers that keep the real runtime's
//   conventions (pixel centres, clip depth 0..w, top-down screen, alpha test, front faces).
// - Vertex inputs: "layout(location = i) in vec4 <name>;" where i is the element's index in
//   CompiledShader::inputs. The device feeds each from the declaration element of the same
//   usage and usage index, expanded to four components as (x, y, z, w) with defaults (0, 0, 0, 1);
//   an input with no element reads (0, 0, 0, 1).
// - The clip position is written as "gl_Position = qv_finishPosition(p);".
// - Varyings are vec4 and named "qv_v_" + semantic (qv_v_COLOR0, qv_v_TEXCOORD3, qv_v_FOG), so
//   GLSL links them by name. The pixel stage declares each input varying as
//       #ifdef QV_UNWRITTEN_<SEMANTIC>
//       const vec4 qv_v_<SEMANTIC> = vec4(0.0);
//       #else
//       in vec4 qv_v_<SEMANTIC>;
//       #endif
//   and the device defines QV_UNWRITTEN_<SEMANTIC> for the inputs the bound vertex shader does
//   not write, so they read as zero, as on the real runtime.
// - Pixel outputs: "layout(location = k) out vec4 qv_oC<k>;" for COLOR<k>; DEPTH writes
//   gl_FragDepth. Before writing COLOR0 the shader calls qv_applyAlphaTest(alpha).
// - Constant registers (one vec4 each, a matrix row per register): "uniform vec4 qv_vc[N];" in
//   the vertex stage, "uniform vec4 qv_pc[N];" in the pixel stage, N = max(1,
//   constantRegisterCount). The device uploads registers [0, constantRegisterCount) from its
//   SetVertexShaderConstantF / SetPixelShaderConstantF files.
// - Samplers: "uniform sampler2D qv_s<i>;" (sampler1D, sampler3D, samplerCube likewise) for
//   pixel sampler register i; the device binds the texture of stage i to unit i.
// - Vertex samplers: "uniform sampler2D qv_vs<i>;" (likewise) for vertex sampler register i,
//   0..3; the device binds the texture of stage D3DVERTEXTEXTURESAMPLER0 + i (257 + i) to unit
//   16 + i. A vertex shader's samplers[4..15] are always None.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quenvail {

enum class ShaderStage : std::uint8_t { Vertex, Pixel };

enum class SamplerKind : std::uint8_t { None, Sampler1D, Sampler2D, Sampler3D, SamplerCube };

// The registers and streams of the shader models this platform runs, one set for the compiler
// that allocates them, the Cg runtime that binds them and the device that keeps them.
constexpr std::size_t kPixelSamplerRegisters = 16;       // ps_3_0's s0..s15
constexpr std::size_t kVertexSamplerRegisters = 4;       // vs_3_0's s0..s3
constexpr std::uint32_t kVertexConstantRegisters = 256;  // vs_3_0's c0..c255
constexpr std::uint32_t kPixelConstantRegisters = 224;   // ps_3_0's c0..c223
constexpr std::size_t kVertexStreams = 16;               // SetStreamSource's streams 0..15

// A vertex input by its declaration usage (D3DDECLUSAGE_*) and usage index.
struct VertexInput {
  std::uint8_t usage = 0;
  std::uint8_t usageIndex = 0;
  bool operator==(const VertexInput&) const = default;
};

struct CompiledShader {
  ShaderStage stage = ShaderStage::Vertex;
  std::string glsl;
  std::vector<VertexInput> inputs;    // vertex stage only; attribute location i is inputs[i]
  std::vector<std::string> varyings;  // semantics written (vertex) or read (pixel): "TEXCOORD0"
  std::uint32_t constantRegisterCount = 0;
  std::array<SamplerKind, kPixelSamplerRegisters>
      samplers{};  // sampler registers: s0..s15 pixel, s0..s3 vertex
  bool operator==(const CompiledShader&) const = default;
};

// The GLSL names of the registers (see the rules above), for the device and for programs that
// link the generated GLSL themselves: the constant array of each stage, and the prefix of the
// sampler uniforms, followed by the register number (qv_s0, qv_vs3).
inline constexpr const char* kVertexConstantsName = "qv_vc";
inline constexpr const char* kPixelConstantsName = "qv_pc";
inline constexpr const char* kVertexSamplerPrefix = "qv_vs";
inline constexpr const char* kPixelSamplerPrefix = "qv_s";

// The semantics the pixel shader reads that the vertex shader does not write: they read as zero.
std::vector<std::string> UnwrittenVaryings(const CompiledShader& vertex,
                                           const CompiledShader& pixel);

constexpr std::uint32_t kVertexShaderVersionToken = 0xFFFE0300;  // vs_3_0
constexpr std::uint32_t kPixelShaderVersionToken = 0xFFFF0300;   // ps_3_0
constexpr std::uint32_t kShaderEndToken = 0x0000FFFF;

// The token stream for CreateVertexShader / CreatePixelShader.
std::vector<std::uint32_t> EncodeShader(const CompiledShader& shader);

// Reads a token stream made by EncodeShader; false for anything else (no crash on foreign or
// damaged tokens, as long as the stream ends with the end token or is at most maxTokens long).
bool DecodeShader(const std::uint32_t* tokens, std::size_t maxTokens, CompiledShader& out);

// Number of tokens up to and including the end token; 0 when none is found within maxTokens.
std::size_t ShaderTokenCount(const std::uint32_t* tokens, std::size_t maxTokens);

// Uniforms and helpers shared by every generated shader (see the rules above). The device sets:
//   qv_posFixup  = (x shift, y shift, z scale, z bias): pixel-centre offset in clip units per w,
//                  and the clip-depth mapping (1, 0) with glClipControl, else (2, -1);
//   qv_alphaTest = (D3DCMPFUNC, reference in 0..1, 0, 0); D3DCMP_ALWAYS (8) when disabled;
//   qv_target    = (render-target width, height, 1/width, 1/height).
// GL draws the target bottom-up; the real runtime's screen runs top-down, so ddy and VPOS are
// flipped here. The device keeps glFrontFace(GL_CW), so gl_FrontFacing is Direct3D's front face.
inline constexpr const char* kVertexPrelude =
    "uniform vec4 qv_posFixup;\n"
    "vec4 qv_finishPosition(vec4 p) {\n"
    "  p.xy += qv_posFixup.xy * p.w;\n"
    "  p.z = p.z * qv_posFixup.z + p.w * qv_posFixup.w;\n"
    "  return p;\n"
    "}\n";

inline constexpr const char* kPixelPrelude =
    "uniform vec4 qv_alphaTest;\n"
    "uniform vec4 qv_target;\n"
    "void qv_applyAlphaTest(float a) {\n"
    "  int f = int(qv_alphaTest.x);\n"
    "  float r = qv_alphaTest.y;\n"
    "  bool pass = f == 8 || (f == 2 && a < r) || (f == 3 && a == r) || (f == 4 && a <= r) ||\n"
    "              (f == 5 && a > r) || (f == 6 && a != r) || (f == 7 && a >= r);\n"
    "  if (!pass) discard;\n"
    "}\n"
    "vec2 qv_vpos() { return vec2(gl_FragCoord.x - 0.5, qv_target.y - gl_FragCoord.y - 0.5); }\n"
    "float qv_vface() { return gl_FrontFacing ? 1.0 : -1.0; }\n"
    "#define qv_ddx(v) dFdx(v)\n"
    "#define qv_ddy(v) (-dFdy(v))\n";

}  // namespace quenvail
