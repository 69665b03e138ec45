// What the device leaves in the driver, asked of the driver itself: the mapping a buffer lock
// writes through and the access it asks for, and clip control wherever the driver has it.
#include <epoxy/gl.h>

#include <cstring>

#include "d3d9_fixture.h"

namespace d3d9_test {
namespace {

using RenderTest = ClearedDeviceTest;

TEST_F(RenderTest, DepthRangeEndsClipAtZeroAndW) {
  // Used wherever the driver has it (the device's context is current here).
  EXPECT_EQ(quenvail::d3d9::UsesClipControl(device_),
            epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"));
  UseColourPipeline();
  DrawColourTriangles(Quad(-1, -1, 0, 1, -0.1f, kRed));   // before the near plane
  DrawColourTriangles(Quad(0, -1, 1, 1, 0.05f, kGreen));  // just inside it
  const Image image = Read();
  EXPECT_EQ(image.At(16, 24), kTeal);
  EXPECT_EQ(image.At(48, 24), kGreen);
}

// A buffer with a green quad on the left (vertices 0..5) and a blue one on the right (6..11):
// the left quad is drawn, then the buffer is locked with the case's flags over the case's
// vertices, which are rewritten red, and the right quad is drawn. The left quad's draw reads
// what the buffer held when it was made, whatever the lock does after it; the right quad shows
// what the lock wrote, or what the buffer kept. While locked, the caller's pointer is into the
// driver's own mapping of the GL buffer, made with the access the flags allow.
struct LockCase {
  const char* name;
  DWORD flags;
  UINT firstVertex;  // the locked range, in vertices
  UINT vertices;
  GLbitfield access;
  D3DCOLOR right;
};

class BufferLockTest : public RenderTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(BufferLockTest, EarlierDrawsKeepTheirVerticesAndTheLockWritesWhatTheFlagsSay) {
  const LockCase& c = GetParam();
  UseColourPipeline();
  std::vector<ColourVertex> vertices = Quad(-1, -1, 0, 1, 0.5f, kGreen);
  for (const ColourVertex& v : Quad(0, -1, 1, 1, 0.5f, kBlue)) vertices.push_back(v);
  const UINT size = static_cast<UINT>(vertices.size() * sizeof(ColourVertex));
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(size, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb, nullptr),
            D3D_OK);
  owned_.push_back(vb);
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, vertices.data(), size);
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  device_->SetStreamSource(0, vb, 0, sizeof(ColourVertex));
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);

  const UINT offset = c.firstVertex * sizeof(ColourVertex);
  ASSERT_EQ(vb->Lock(offset, c.vertices * sizeof(ColourVertex), &data, c.flags), D3D_OK);
  GLint mapped = 0, access = 0;
  void* mapping = nullptr;
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_MAPPED, &mapped);
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_ACCESS_FLAGS, &access);
  glGetBufferPointerv(GL_ARRAY_BUFFER, GL_BUFFER_MAP_POINTER, &mapping);
  EXPECT_TRUE(mapped);
  EXPECT_EQ(static_cast<GLbitfield>(access), c.access);
  EXPECT_EQ(data, static_cast<BYTE*>(mapping) + offset);
  auto* locked = static_cast<ColourVertex*>(data);
  if (c.flags & D3DLOCK_READONLY) {
    EXPECT_EQ(std::memcmp(locked, &vertices[c.firstVertex], c.vertices * sizeof(ColourVertex)), 0);
  } else {
    for (UINT i = 0; i < c.vertices; ++i) {
      locked[i] = vertices[c.firstVertex + i];
      locked[i].colour = kRed;
    }
  }
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 6, 2), D3D_OK);
  device_->EndScene();
  device_->SetStreamSource(0, nullptr, 0, 0);
  const Image image = Read();
  EXPECT_EQ(image.At(16, 24), kGreen);
  EXPECT_EQ(image.At(48, 24), c.right);
}

constexpr GLbitfield kKeep = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT;
const LockCase kLockCases[] = {
    // No flag: waits for the draws, and the contents outside the rewritten quad stay.
    {"NoFlagKeepsTheRest", 0, 0, 6, kKeep | GL_MAP_READ_BIT, kBlue},
    {"NoFlagRewritesTheRight", 0, 6, 6, kKeep | GL_MAP_READ_BIT, kRed},
    // The caller promises not to touch what draws read: the rest stays, nothing is waited for.
    {"NoOverwriteWritesBesideDrawnVertices", D3DLOCK_NOOVERWRITE, 6, 6,
     kKeep | GL_MAP_UNSYNCHRONIZED_BIT, kRed},
    // The whole buffer is new storage (the driver's orphaning), written where the right quad lies.
    {"DiscardGivesFreshStorage", D3DLOCK_DISCARD, 6, 6,
     GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT, kRed},
    {"ReadOnlyReadsWhatWasWritten", D3DLOCK_READONLY, 0, 12, GL_MAP_READ_BIT, kBlue},
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Flags, BufferLockTest, ::testing::ValuesIn(kLockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A lock of the whole buffer and one inside it while it is held share one mapping; what both
// wrote is drawn once the last is given back. The buffer was never written, so the first lock
// orphans its undefined contents instead of waiting for them.
TEST_F(RenderTest, NestedLocksWriteThroughTheFirstLocksMapping) {
  UseColourPipeline();
  const std::vector<ColourVertex> quad = Quad(-1, -1, 1, 1, 0.5f, kGreen);
  const UINT size = static_cast<UINT>(quad.size() * sizeof(ColourVertex));
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(size, 0, 0, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
  owned_.push_back(vb);
  void* whole = nullptr;
  void* last = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &whole, 0), D3D_OK);
  GLint access = 0;
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_ACCESS_FLAGS, &access);
  EXPECT_EQ(static_cast<GLbitfield>(access), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
  ASSERT_EQ(vb->Lock(5 * sizeof(ColourVertex), sizeof(ColourVertex), &last, D3DLOCK_NOOVERWRITE),
            D3D_OK);
  EXPECT_EQ(static_cast<BYTE*>(last) - static_cast<BYTE*>(whole), 5 * sizeof(ColourVertex));
  std::memcpy(whole, quad.data(), 5 * sizeof(ColourVertex));
  std::memcpy(last, &quad[5], sizeof(ColourVertex));
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  device_->SetStreamSource(0, vb, 0, sizeof(ColourVertex));
  device_->BeginScene();
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
  device_->EndScene();
  device_->SetStreamSource(0, nullptr, 0, 0);
  const Image image = Read();
  EXPECT_EQ(image.At(2, 2), kGreen);
  EXPECT_EQ(image.At(61, 45), kGreen);
}

}  // namespace
}  // namespace d3d9_test
