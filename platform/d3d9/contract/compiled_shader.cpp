#include "quenvail/compiled_shader.h"

#include <algorithm>
#include <cstring>

namespace quenvail {
namespace {

// A comment token: opcode 0xFFFE, length in DWORDs in bits 16..30.
constexpr std::uint32_t kCommentOpcode = 0xFFFE;
constexpr std::uint32_t kMaxCommentLength = 0x7FFF;
constexpr std::uint32_t kFourCC = 0x4C475651;  // "QVGL"

class Writer {
 public:
  void U32(std::uint32_t v) { Bytes(&v, 4); }
  void String(const std::string& s) {
    U32(static_cast<std::uint32_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  void Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

class Reader {
 public:
  Reader(const std::uint8_t* p, std::size_t n) : p_(p), end_(p + n) {}
  bool U32(std::uint32_t& v) { return Bytes(&v, 4); }
  bool U8(std::uint8_t& v) { return Bytes(&v, 1); }
  bool String(std::string& s) {
    std::uint32_t n = 0;
    if (!U32(n) || n > Left()) return false;
    s.assign(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }
  bool Bytes(void* out, std::size_t n) {
    if (n > Left()) return false;
    std::memcpy(out, p_, n);
    p_ += n;
    return true;
  }

 private:
  std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

}  // namespace

std::vector<std::uint32_t> EncodeShader(const CompiledShader& shader) {
  Writer w;
  w.U32(kFourCC);
  w.String(shader.glsl);
  w.U32(static_cast<std::uint32_t>(shader.inputs.size()));
  for (const VertexInput& in : shader.inputs) {
    w.Bytes(&in.usage, 1);
    w.Bytes(&in.usageIndex, 1);
  }
  w.U32(static_cast<std::uint32_t>(shader.varyings.size()));
  for (const std::string& v : shader.varyings) w.String(v);
  w.U32(shader.constantRegisterCount);
  w.Bytes(shader.samplers.data(), shader.samplers.size());

  // One comment token holds at most 0x7FFF DWORDs; a longer payload spans several.
  std::vector<std::uint8_t> payload = w.bytes();
  payload.resize((payload.size() + 3) / 4 * 4, 0);
  const std::size_t words = payload.size() / 4;
  std::vector<std::uint32_t> tokens;
  tokens.push_back(shader.stage == ShaderStage::Vertex ? kVertexShaderVersionToken
                                                       : kPixelShaderVersionToken);
  for (std::size_t at = 0; at < words; at += kMaxCommentLength) {
    const std::size_t n = std::min<std::size_t>(kMaxCommentLength, words - at);
    tokens.push_back(kCommentOpcode | static_cast<std::uint32_t>(n << 16));
    const std::size_t first = tokens.size();
    tokens.resize(first + n);
    std::memcpy(&tokens[first], payload.data() + at * 4, n * 4);
  }
  tokens.push_back(kShaderEndToken);
  return tokens;
}

std::size_t ShaderTokenCount(const std::uint32_t* tokens, std::size_t maxTokens) {
  if (!tokens) return 0;
  std::size_t i = 1;  // past the version token
  while (i < maxTokens) {
    const std::uint32_t t = tokens[i];
    if (t == kShaderEndToken) return i + 1;
    if ((t & 0xFFFF) != kCommentOpcode) return 0;  // we only ever write comments
    i += 1 + ((t >> 16) & kMaxCommentLength);
  }
  return 0;
}

bool DecodeShader(const std::uint32_t* tokens, std::size_t maxTokens, CompiledShader& out) {
  const std::size_t count = ShaderTokenCount(tokens, maxTokens);
  if (count < 2) return false;
  CompiledShader shader;
  if (tokens[0] == kVertexShaderVersionToken) {
    shader.stage = ShaderStage::Vertex;
  } else if (tokens[0] == kPixelShaderVersionToken) {
    shader.stage = ShaderStage::Pixel;
  } else {
    return false;
  }
  std::vector<std::uint8_t> payload;
  for (std::size_t i = 1; i + 1 < count;) {
    const std::size_t n = (tokens[i] >> 16) & kMaxCommentLength;
    const auto* b = reinterpret_cast<const std::uint8_t*>(&tokens[i + 1]);
    payload.insert(payload.end(), b, b + n * 4);
    i += 1 + n;
  }
  Reader r(payload.data(), payload.size());
  std::uint32_t fourcc = 0, inputs = 0, varyings = 0;
  if (!r.U32(fourcc) || fourcc != kFourCC || !r.String(shader.glsl) || !r.U32(inputs) ||
      inputs > payload.size()) {
    return false;
  }
  shader.inputs.resize(inputs);
  for (VertexInput& in : shader.inputs) {
    if (!r.U8(in.usage) || !r.U8(in.usageIndex)) return false;
  }
  if (!r.U32(varyings) || varyings > payload.size()) return false;
  shader.varyings.resize(varyings);
  for (std::string& v : shader.varyings) {
    if (!r.String(v)) return false;
  }
  if (!r.U32(shader.constantRegisterCount) ||
      !r.Bytes(shader.samplers.data(), shader.samplers.size())) {
    return false;
  }
  for (std::size_t i = 0; i < shader.samplers.size(); ++i) {
    const SamplerKind k = shader.samplers[i];
    if (k > SamplerKind::SamplerCube) return false;
    const bool vertexRegister = i < kVertexSamplerRegisters;
    if (shader.stage == ShaderStage::Vertex && !vertexRegister && k != SamplerKind::None)
      return false;
  }
  out = std::move(shader);
  return true;
}

}  // namespace quenvail

namespace quenvail {

std::vector<std::string> UnwrittenVaryings(const CompiledShader& vertex,
                                           const CompiledShader& pixel) {
  std::vector<std::string> unwritten;
  for (const std::string& input : pixel.varyings) {
    if (std::find(vertex.varyings.begin(), vertex.varyings.end(), input) == vertex.varyings.end())
      unwritten.push_back(input);
  }
  return unwritten;
}

}  // namespace quenvail
