// Vertex and pixel shaders: the compiled-shader token stream, decoded and compiled by the
// driver at creation (a text compiled before is found in the device's cache).
#pragma once

#include <vector>

#include "device_child.h"
#include "gl/program.h"
#include "gl/renderer.h"

namespace quenvail::d3d9 {

template <class Interface, ObjectKind Kind>
class Shader final : public DeviceChild<Interface, Kind> {
 public:
  static constexpr ShaderStage kStage =
      Kind == ObjectKind::VertexShader ? ShaderStage::Vertex : ShaderStage::Pixel;

  Shader(Device* device, gl::Stage stage, std::vector<DWORD> tokens)
      : DeviceChild<Interface, Kind>(device), stage_(std::move(stage)), tokens_(std::move(tokens)) {}

  HRESULT WINAPI GetFunction(void* data, UINT* sizeOfData) override {
    if (!sizeOfData) return D3DERR_INVALIDCALL;
    const UINT size = static_cast<UINT>(tokens_.size() * sizeof(DWORD));
    if (data) {
      if (*sizeOfData < size) return D3DERR_INVALIDCALL;
      std::memcpy(data, tokens_.data(), size);
    }
    *sizeOfData = size;
    return D3D_OK;
  }

  const gl::Stage& stage() const { return stage_; }

 private:
  // The GL shader may go with the stage: its device's context is made current first.
  ~Shader() override { this->device_->renderer().MakeCurrent(); }

  gl::Stage stage_;
  std::vector<DWORD> tokens_;
};

// Decodes and compiles a token stream for the stage; D3DERR_INVALIDCALL with the reason kept
// as the last shader error when the tokens are not ours or the driver rejects the text.
HRESULT MakeStage(Device& device, const DWORD* function, ShaderStage expected, gl::Stage& stage,
                  std::vector<DWORD>& tokens);

}  // namespace quenvail::d3d9
