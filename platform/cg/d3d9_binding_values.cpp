// Uniform values and textures of loaded programs, type sizes and vertex declaration checks.
#include <algorithm>
#include <cstring>

#include "d3d9_binding.h"

namespace quenvail::cg {
namespace {

using Base = cgc::ParameterType::Base;

bool IsNumeric(Base base) {
  return base == Base::Bool || base == Base::Int || base == Base::Half || base == Base::Fixed ||
         base == Base::Float;
}

bool IsSampler(Base base) {
  return base == Base::Sampler1D || base == Base::Sampler2D || base == Base::Sampler3D ||
         base == Base::SamplerCube || base == Base::SamplerRect;
}

// The parameter's program when it is loaded and the parameter a uniform of the given kind.
DeviceProgram* UniformTarget(Parameter& parameter, bool wantSampler) {
  DeviceProgram* loaded = LoadedProgramOf(parameter);
  if (!loaded) return nullptr;
  if (parameter.info->variability != cgc::Variability::Uniform) {
    Fail(CGD3D9ERR_NOTUNIFORM, CG_INVALID_PARAMETER_ERROR);
    return nullptr;
  }
  const Base base = parameter.info->type.base;
  if (wantSampler ? !IsSampler(base) : !IsNumeric(base)) {
    Fail(wantSampler ? CGD3D9ERR_NOTSAMPLER : CGD3D9ERR_INVALIDPARAM, CG_INVALID_PARAMETER_ERROR);
    return nullptr;
  }
  return loaded;
}

// The parameter a uniform setter names and its loaded program; the failure, recorded, when the
// handle is stale, the program not loaded or the parameter no uniform of the kind.
HRESULT FindUniform(CGparameter handle, bool wantSampler, Parameter*& parameter,
                    DeviceProgram*& loaded) {
  parameter = FindParameter(handle);
  if (!parameter) return Fail(CGD3D9ERR_INVALIDPARAM, CG_NO_ERROR);
  loaded = UniformTarget(*parameter, wantSampler);
  return loaded ? D3D_OK : cgD3D9GetLastError();
}

// Writes one register row (columns floats, the rest zero), into the shadow or the device; the
// device call's result.
HRESULT WriteRegister(DeviceProgram& loaded, UINT reg, const float* values, int columns) {
  if (reg >= loaded.constants.size()) return D3D_OK;
  std::array<float, 4> row{0, 0, 0, 0};
  std::memcpy(row.data(), values, sizeof(float) * static_cast<std::size_t>(columns));
  if (loaded.shadowing) {
    loaded.constants[reg] = row;
    loaded.constantSet[reg] = true;
    return D3D_OK;
  }
  IDirect3DDevice9* device = CurrentDevice();
  if (!device) return CGD3D9ERR_NODEVICE;
  return SetConstants(device, loaded, reg, row.data(), 1);
}

// Writes the rows in turn; stops at the first failure, which is recorded.
HRESULT WriteRows(DeviceProgram& loaded, UINT first, int rows, const float* values, int stride,
                  int columns) {
  for (int row = 0; row < rows; ++row) {
    const HRESULT hr = WriteRegister(loaded, first + row, values + row * stride, columns);
    if (hr < 0) return Fail(hr, CG_INVALID_PARAMETER_ERROR);
  }
  return Succeed();
}

bool IsDataType(BYTE type) { return type < D3DDECLTYPE_UNUSED; }

}  // namespace
}  // namespace quenvail::cg

using namespace quenvail;
using namespace quenvail::cg;

extern "C" {

DWORD cgD3D9TypeToSize(CGtype type) {
  ReportCall({.call = Call::cgD3D9TypeToSize, .number = static_cast<std::uint32_t>(type)});
  std::optional<NumericShape> shape = ShapeOf(type);
  return shape ? static_cast<DWORD>(shape->rows * shape->columns) : 0;
}

CGbool cgD3D9ValidateVertexDeclaration(CGprogram handle, const D3DVERTEXELEMENT9* declaration) {
  ReportCall(
      {.call = Call::cgD3D9ValidateVertexDeclaration, .object = handle, .data = declaration});
  Program* program = FindProgram(handle);
  if (!program) return CG_FALSE;
  if (!declaration || program->shader().stage != ShaderStage::Vertex) {
    SetError(CG_INVALID_PARAMETER_ERROR);
    return CG_FALSE;
  }
  std::size_t length = 0;
  while (length <= MAXD3DDECLLENGTH && declaration[length].Stream != 0xFF) ++length;
  if (length > MAXD3DDECLLENGTH) return CG_FALSE;  // no end marker
  for (const VertexInput& input : program->shader().inputs) {
    bool fed = false;
    for (std::size_t i = 0; i < length && !fed; ++i) {
      const D3DVERTEXELEMENT9& element = declaration[i];
      fed = element.Usage == input.usage && element.UsageIndex == input.usageIndex &&
            IsDataType(element.Type);
    }
    if (!fed) return CG_FALSE;
  }
  return CG_TRUE;
}

HRESULT cgD3D9SetUniform(CGparameter handle, const void* floats) {
  ReportCall({.call = Call::cgD3D9SetUniform, .object = handle, .data = floats});
  Parameter* parameter = nullptr;
  DeviceProgram* loaded = nullptr;
  if (HRESULT hr = FindUniform(handle, false, parameter, loaded); hr != D3D_OK) return hr;
  if (!floats) return Fail(CGD3D9ERR_NULLVALUE, CG_INVALID_PARAMETER_ERROR);
  const cgc::ParameterType& type = parameter->info->type;
  if (parameter->info->registerIndex < 0) return Succeed();  // unused: it has no registers
  const int rows = type.isMatrix ? type.rows : 1;
  const int elements = type.arraySize > 0 ? type.arraySize : 1;
  const auto* values = static_cast<const float*>(floats);
  const UINT first = static_cast<UINT>(parameter->info->registerIndex);
  const UINT last = first + static_cast<UINT>(parameter->info->registerCount);
  const int count = std::min<int>(elements * rows, static_cast<int>(last - first));
  return WriteRows(*loaded, first, count, values, type.columns, type.columns);
}

HRESULT cgD3D9SetUniformMatrix(CGparameter handle, const D3DMATRIX* matrix) {
  ReportCall({.call = Call::cgD3D9SetUniformMatrix, .object = handle, .data = matrix});
  Parameter* parameter = nullptr;
  DeviceProgram* loaded = nullptr;
  if (HRESULT hr = FindUniform(handle, false, parameter, loaded); hr != D3D_OK) return hr;
  const cgc::ParameterType& type = parameter->info->type;
  if (!type.isMatrix || type.arraySize > 0)
    return Fail(CGD3D9ERR_NOTMATRIX, CG_NOT_MATRIX_PARAM_ERROR);
  if (!matrix) return Fail(CGD3D9ERR_NULLVALUE, CG_INVALID_PARAMETER_ERROR);
  if (parameter->info->registerIndex < 0) return Succeed();
  const UINT first = static_cast<UINT>(parameter->info->registerIndex);
  const int rows = std::min(type.rows, parameter->info->registerCount);
  return WriteRows(*loaded, first, rows, &matrix->m[0][0], 4, type.columns);
}

HRESULT cgD3D9SetTexture(CGparameter handle, IDirect3DBaseTexture9* texture) {
  ReportCall({.call = Call::cgD3D9SetTexture, .object = handle, .data = texture});
  Parameter* parameter = nullptr;
  DeviceProgram* loaded = nullptr;
  if (HRESULT hr = FindUniform(handle, true, parameter, loaded); hr != D3D_OK) return hr;
  const int sampler = parameter->info->registerIndex;
  if (sampler < 0) return Succeed();
  if (sampler >= static_cast<int>(kPixelSamplerRegisters))
    return Fail(CGD3D9ERR_OUTOFRANGE, CG_INVALID_PARAMETER_ERROR);
  if (!loaded->shadowing) {
    IDirect3DDevice9* device = CurrentDevice();
    if (!device) return Fail(CGD3D9ERR_NODEVICE, CG_INVALID_PARAMETER_ERROR);
    const HRESULT hr = device->SetTexture(SamplerStage(*loaded, sampler), texture);
    return hr < 0 ? Fail(hr, CG_INVALID_PARAMETER_ERROR) : Succeed();
  }
  if (texture) {
    texture->AddRef();
    ++Counts().textureReferences;
  }
  if (IDirect3DBaseTexture9* old = loaded->textures[sampler]) {
    old->Release();
    --Counts().textureReferences;
  }
  loaded->textures[sampler] = texture;
  loaded->textureSet[sampler] = true;
  return Succeed();
}

}  // extern "C"
