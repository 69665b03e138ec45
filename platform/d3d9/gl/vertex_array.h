// Vertex array objects set up from a declaration, the shader's inputs and the bound streams,
// cached by all three (bounded), so a declaration re-created every frame costs no setup.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <d3d9types.h>

#include "gl/gl_name.h"
#include "quenvail/compiled_shader.h"
#include "quenvail/lru_cache.h"

namespace quenvail::d3d9::gl {

class PipelineState;

struct StreamBinding {
  ObjectName buffer = 0;
  UINT offset = 0;
  UINT stride = 0;
};

// The number of components GL reads for a declaration type; 0 for none (quenvail/d3d9_format.h
// says which types are supported).
int AttributeSizeOf(BYTE type);

class VertexArrayCache {
 public:
  explicit VertexArrayCache(std::size_t max) : arrays_(max) {}
  VertexArrayCache(const VertexArrayCache&) = delete;
  VertexArrayCache& operator=(const VertexArrayCache&) = delete;

  // The same id for declarations with the same elements (the end marker excluded).
  std::uint64_t LayoutId(const std::vector<D3DVERTEXELEMENT9>& elements);

  // Binds, through the state cache, the vertex array for the layout fed to a shader with these
  // inputs (inputsId names the input list) from these streams, with these indices (0: none),
  // setting it up when none is cached. Inputs with no element read (0, 0, 0, 1).
  void Bind(std::uint64_t layoutId, const std::vector<D3DVERTEXELEMENT9>& elements,
            std::uint64_t inputsId, const std::vector<VertexInput>& inputs,
            const std::array<StreamBinding, kVertexStreams>& streams, ObjectName indexBuffer,
            PipelineState& bindings);
  // Drops the vertex arrays that read the buffer, as vertices or indices (deleted, so its
  // name may come back).
  void ForgetBuffer(ObjectName buffer, PipelineState& bindings);
  void Clear() { arrays_.Clear(); }

 private:
  // One vertex array object and the buffers it reads; deleted with the entry.
  struct VertexArray {
    VertexArrayName name;
    std::vector<ObjectName> buffers;
  };
  std::unordered_map<std::string, std::uint64_t> layouts_;
  LruCache<std::string, VertexArray> arrays_;
  std::string key_;  // scratch for the keys above, so a lookup allocates nothing
};

}  // namespace quenvail::d3d9::gl
