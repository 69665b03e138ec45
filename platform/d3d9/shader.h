// Vertex and pixel shaders: the compiled-shader token stream, decoded and compiled by the
// driver at creation. Shaders created from the same tokens share one ShaderCode, which the
// device keeps for a while, so tokens handed over again (a program loaded every frame) are
// found by comparing them, with no decode and no compile.
#pragma once

#include <memory>
#include <vector>

#include "device_child.h"
#include "gl/program.h"
#include "gl/renderer.h"

namespace quenvail::d3d9 {

// A token stream and the stage made of it.
struct ShaderCode {
  std::vector<DWORD> tokens;
  gl::Stage stage;
};

template <class Interface, ObjectKind Kind>
class Shader final : public DeviceChild<Interface, Kind> {
 public:
  static constexpr ShaderStage kStage =
      Kind == ObjectKind::VertexShader ? ShaderStage::Vertex : ShaderStage::Pixel;

  Shader(Device* device, std::shared_ptr<const ShaderCode> code)
      : DeviceChild<Interface, Kind>(device), code_(std::move(code)) {}

  HRESULT WINAPI GetFunction(void* data, UINT* sizeOfData) override {
    if (!sizeOfData) return D3DERR_INVALIDCALL;
    const UINT size = static_cast<UINT>(code_->tokens.size() * sizeof(DWORD));
    if (data) {
      if (*sizeOfData < size) return D3DERR_INVALIDCALL;
      std::memcpy(data, code_->tokens.data(), size);
    }
    *sizeOfData = size;
    return D3D_OK;
  }

  const gl::Stage& stage() const { return code_->stage; }

 private:
  // The GL shader may go with the stage: its device's context is made current first.
  ~Shader() override { this->device_->renderer().MakeCurrent(); }

  std::shared_ptr<const ShaderCode> code_;
};

// The shader codes a device made most recently, newest first and bounded.
class ShaderCodes {
 public:
  // The code made of exactly these tokens, for the stage; null when none is kept.
  std::shared_ptr<const ShaderCode> Find(const DWORD* function, ShaderStage stage);
  void Add(std::shared_ptr<const ShaderCode> code);
  void Clear() { codes_.clear(); }

 private:
  std::vector<std::shared_ptr<const ShaderCode>> codes_;
};

// Decodes and compiles a token stream for the stage; D3DERR_INVALIDCALL with the reason kept
// as the last shader error when the tokens are not ours or the driver rejects the text.
HRESULT MakeStage(Device& device, const DWORD* function, ShaderStage expected, gl::Stage& stage,
                  std::vector<DWORD>& tokens);

}  // namespace quenvail::d3d9
