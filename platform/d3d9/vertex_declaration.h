// Vertex declarations: the elements up to D3DDECL_END, validated, with the layout id the
// GL side caches vertex arrays by.
#pragma once

#include <vector>

#include "device_child.h"

namespace quenvail::d3d9 {

class VertexDeclaration final
    : public DeviceChild<IDirect3DVertexDeclaration9, ObjectKind::VertexDeclaration> {
 public:
  VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements,
                    std::uint64_t layoutId);

  HRESULT WINAPI GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* numElements) override;

  const std::vector<D3DVERTEXELEMENT9>& elements() const { return elements_; }
  std::uint64_t layoutId() const { return layoutId_; }

 private:
  std::vector<D3DVERTEXELEMENT9> elements_;  // without the end marker
  std::uint64_t layoutId_;
};

// Reads elements up to the end marker; false for a missing marker or an element the runtime
// cannot feed (unknown type, method other than default, stream or usage out of range,
// offset not a multiple of 4, a usage and index given twice).
bool ReadDeclaration(const D3DVERTEXELEMENT9* elements, std::vector<D3DVERTEXELEMENT9>& out);

// The elements a flexible vertex format describes, in stream 0; false for an invalid code.
bool DeclarationFromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& out);

}  // namespace quenvail::d3d9
