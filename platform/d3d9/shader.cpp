#include "shader.h"

#include <algorithm>
#include <cstring>

#include "gl/renderer.h"
#include "quenvail/driver_refusal.h"

namespace quenvail::d3d9 {
namespace {

// No token stream of ours comes near this; it bounds the scan for the end token.
constexpr std::size_t kMaxTokens = std::size_t(1) << 26;

// Enough for the programs in use and the last good ones of a file being edited.
constexpr std::size_t kMaxShaderCodes = 8;

}  // namespace

std::shared_ptr<const ShaderCode> ShaderCodes::Find(const DWORD* function, ShaderStage stage) {
  if (!function) return nullptr;
  const std::size_t count = ShaderTokenCount(function, kMaxTokens);
  for (auto it = codes_.begin(); it != codes_.end(); ++it) {
    const std::vector<DWORD>& tokens = (*it)->tokens;
    if (tokens.size() != count || (*it)->stage.signature.stage != stage ||
        std::memcmp(tokens.data(), function, count * sizeof(DWORD)) != 0) {
      continue;
    }
    std::rotate(codes_.begin(), it, it + 1);
    return codes_.front();
  }
  return nullptr;
}

void ShaderCodes::Add(std::shared_ptr<const ShaderCode> code) {
  if (codes_.size() >= kMaxShaderCodes) codes_.pop_back();
  codes_.insert(codes_.begin(), std::move(code));
}

HRESULT MakeStage(Device& device, const DWORD* function, ShaderStage expected, gl::Stage& stage,
                  std::vector<DWORD>& tokens) {
  if (!function) return D3DERR_INVALIDCALL;
  const std::size_t count = ShaderTokenCount(function, kMaxTokens);
  if (!DecodeShader(function, count, stage.signature) || stage.signature.stage != expected) {
    SetLastShaderError(expected == ShaderStage::Vertex
                           ? "not a vertex shader token stream of this runtime"
                           : "not a pixel shader token stream of this runtime");
    return D3DERR_INVALIDCALL;
  }
  std::string error;
  tokens.assign(function, function + count);
  // A lost device takes the shader without compiling it: it draws nothing anyway.
  if (!device.renderer().MakeCurrent()) return D3D_OK;
  stage.object = device.renderer().programs().Compile(expected, stage.signature.glsl, error);
  if (!stage.object) {
    ReportDriverRefusal({expected == ShaderStage::Vertex ? &stage.signature : nullptr,
                         expected == ShaderStage::Pixel ? &stage.signature : nullptr, error});
    SetLastShaderError(error);
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

}  // namespace quenvail::d3d9
