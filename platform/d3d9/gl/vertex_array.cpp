#include "gl/vertex_array.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "gl/pipeline_state.h"
#include "runtime_diagnostics.h"

namespace quenvail::d3d9::gl {
namespace {

struct AttributeFormat {
  GLint size;
  GLenum type;
  GLboolean normalized;
};

// The GL reading of each supported declaration type (quenvail/d3d9_format.h says which are
// supported).
AttributeFormat FormatOf(BYTE type) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT4: return {4, GL_FLOAT, GL_FALSE};
    // Bytes B, G, R, A in memory; GL_BGRA reorders them to (R, G, B, A).
    case D3DDECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case D3DDECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_SHORT2: return {2, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT4: return {4, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT2N: return {2, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_SHORT4N: return {4, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_FLOAT16_2: return {2, GL_HALF_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT16_4: return {4, GL_HALF_FLOAT, GL_FALSE};
    default: return {0, 0, GL_FALSE};
  }
}

template <class T>
void Append(std::string& key, const T& value) {
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

int AttributeSizeOf(BYTE type) { return FormatOf(type).size; }

std::uint64_t VertexArrayCache::LayoutId(const std::vector<D3DVERTEXELEMENT9>& elements) {
  key_.assign(reinterpret_cast<const char*>(elements.data()),
              elements.size() * sizeof(D3DVERTEXELEMENT9));
  if (auto found = layouts_.find(key_); found != layouts_.end()) return found->second;
  return layouts_.emplace(key_, layouts_.size() + 1).first->second;
}

void VertexArrayCache::Bind(std::uint64_t layoutId, const std::vector<D3DVERTEXELEMENT9>& elements,
                            std::uint64_t inputsId, const std::vector<VertexInput>& inputs,
                            const std::array<StreamBinding, kVertexStreams>& streams,
                            GLuint indexBuffer, PipelineState& bindings) {
  std::string& key = key_;
  key.clear();
  Append(key, layoutId);
  Append(key, inputsId);
  Append(key, indexBuffer);
  for (const D3DVERTEXELEMENT9& e : elements) {
    if (e.Stream < kVertexStreams) Append(key, streams[e.Stream]);
  }
  if (const VertexArray* found = arrays_.Find(key)) {
    bindings.BindVertexArray(found->name.get());
    return;
  }

  VertexArray made{VertexArrayName::Generate(), {}};
  std::vector<GLuint>& buffers = made.buffers;
  bindings.BindVertexArray(made.name.get());
  if (indexBuffer) {
    bindings.BindIndexBuffer(indexBuffer);
    buffers.push_back(indexBuffer);
  }
  for (std::size_t location = 0; location < inputs.size(); ++location) {
    for (const D3DVERTEXELEMENT9& e : elements) {
      if (e.Usage != inputs[location].usage || e.UsageIndex != inputs[location].usageIndex)
        continue;
      if (e.Stream >= kVertexStreams || streams[e.Stream].buffer == 0) break;
      const StreamBinding& stream = streams[e.Stream];
      const AttributeFormat format = FormatOf(e.Type);
      if (format.size == 0) break;
      const GLuint index = static_cast<GLuint>(location);
      bindings.BindArrayBuffer(stream.buffer);
      buffers.push_back(stream.buffer);
      glEnableVertexAttribArray(index);
      const std::uintptr_t offset = std::uintptr_t(stream.offset) + e.Offset;
      glVertexAttribPointer(index, format.size, format.type, format.normalized,
                            static_cast<GLsizei>(stream.stride),
                            reinterpret_cast<const void*>(offset));
      break;
    }
  }
  CountVertexArraySetup();
  arrays_.Insert(key, std::move(made));
}

void VertexArrayCache::ForgetBuffer(GLuint buffer, PipelineState& bindings) {
  arrays_.EraseIf([buffer, &bindings](const VertexArray& array) {
    const bool reads =
        std::find(array.buffers.begin(), array.buffers.end(), buffer) != array.buffers.end();
    if (reads) bindings.ForgetVertexArray(array.name.get());
    return reads;
  });
}

}  // namespace quenvail::d3d9::gl
