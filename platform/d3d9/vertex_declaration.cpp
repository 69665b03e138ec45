#include "vertex_declaration.h"

#include "quenvail/compiled_shader.h"
#include "quenvail/d3d9_format.h"

namespace quenvail::d3d9 {

VertexDeclaration::VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements,
                                     std::uint64_t layoutId)
    : DeviceChild(device), elements_(std::move(elements)), layoutId_(layoutId) {}

HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* numElements) {
  if (!numElements) return D3DERR_INVALIDCALL;
  const UINT count = static_cast<UINT>(elements_.size() + 1);
  if (elements) {
    std::copy(elements_.begin(), elements_.end(), elements);
    elements[elements_.size()] = D3DVERTEXELEMENT9 D3DDECL_END();
  }
  *numElements = count;
  return D3D_OK;
}

bool ReadDeclaration(const D3DVERTEXELEMENT9* elements, std::vector<D3DVERTEXELEMENT9>& out) {
  out.clear();
  UINT count = 0;  // up to the end marker, so the elements take one allocation
  while (count <= MAXD3DDECLLENGTH &&
         !(elements[count].Stream == 0xFF && elements[count].Type == D3DDECLTYPE_UNUSED)) {
    ++count;
  }
  out.reserve(count);
  for (UINT i = 0; i <= MAXD3DDECLLENGTH; ++i) {
    const D3DVERTEXELEMENT9& e = elements[i];
    if (e.Stream == 0xFF && e.Type == D3DDECLTYPE_UNUSED) return true;
    if (e.Stream >= kVertexStreams || !IsSupportedDeclType(e.Type) ||
        e.Method != D3DDECLMETHOD_DEFAULT || e.Usage > D3DDECLUSAGE_SAMPLE ||
        e.UsageIndex > MAXD3DDECLUSAGEINDEX || e.Offset % 4 != 0) {
      return false;
    }
    for (const D3DVERTEXELEMENT9& seen : out) {
      if (seen.Usage == e.Usage && seen.UsageIndex == e.UsageIndex) return false;
    }
    out.push_back(e);
  }
  return false;  // no end marker within the longest declaration
}

bool DeclarationFromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& out) {
  out.clear();
  WORD offset = 0;
  auto add = [&](BYTE type, BYTE usage, BYTE index, WORD size) {
    out.push_back({0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
    offset = static_cast<WORD>(offset + size);
  };
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  switch (position) {
    case 0: break;
    case D3DFVF_XYZ: add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12); break;
    case D3DFVF_XYZRHW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0, 16); break;
    case D3DFVF_XYZW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0, 16); break;
    default: {
      if (position < D3DFVF_XYZB1 || position > D3DFVF_XYZB5) return false;
      add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
      int betas = static_cast<int>((position - D3DFVF_XYZB1) / 2 + 1);
      const bool lastIsIndices = fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
      const int weights = lastIsIndices ? betas - 1 : betas;
      if (weights > 0) {
        add(static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0,
            static_cast<WORD>(4 * weights));
      }
      if (lastIsIndices) {
        add(fvf & D3DFVF_LASTBETA_UBYTE4 ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR,
            D3DDECLUSAGE_BLENDINDICES, 0, 4);
      }
      break;
    }
  }
  if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
  if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0, 4);
  if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
  if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
  const DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (sets > 8) return false;
  for (DWORD set = 0; set < sets; ++set) {
    // Per set, two bits from bit 16: 0 two floats, 1 three, 2 four, 3 one.
    static constexpr BYTE kTypes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                                       D3DDECLTYPE_FLOAT1};
    static constexpr WORD kSizes[4] = {8, 12, 16, 4};
    const DWORD format = (fvf >> (16 + set * 2)) & 3;
    add(kTypes[format], D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(set), kSizes[format]);
  }
  return true;
}

}  // namespace quenvail::d3d9
