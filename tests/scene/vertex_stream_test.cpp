// The per-frame vertex stream: positions, flat normals and colour of every record, written into
// exactly the 86016 bytes of a locked buffer and not one byte further.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "scene.h"

namespace {

constexpr size_t kGuardBytes = 4096;

// A buffer the size of the stream followed by guard bytes, all filled with one pattern first.
class VertexStream : public testing::Test {
 protected:
  std::vector<unsigned char> Build(unsigned char fill) {
    std::vector<unsigned char> memory(kVertexStreamBytes + kGuardBytes, fill);
    BuildVertexStream(memory.data());
    return memory;
  }
  static ModelVertex Record(const std::vector<unsigned char>& memory, UINT index) {
    ModelVertex v;
    std::memcpy(&v, memory.data() + index * sizeof(ModelVertex), sizeof v);
    return v;
  }
};

TEST_F(VertexStream, WritesEveryByteOfTheStreamAndNothingBeyond) {
  const std::vector<unsigned char> zeros = Build(0x00), ones = Build(0xFF);
  // Bytes left unwritten would still hold the two different fills.
  EXPECT_EQ(std::memcmp(zeros.data(), ones.data(), kVertexStreamBytes), 0);
  for (size_t i = kVertexStreamBytes; i < zeros.size(); ++i) {
    ASSERT_EQ(zeros[i], 0x00) << "byte " << i;
    ASSERT_EQ(ones[i], 0xFF) << "byte " << i;
  }
}

TEST_F(VertexStream, CopiesThePositionsAndColoursEveryRecord) {
  const std::vector<unsigned char> memory = Build(0xCD);
  for (UINT i = 0; i < kModelVertexCount; ++i) {
    const ModelVertex v = Record(memory, i);
    ASSERT_EQ(std::memcmp(&v.position, my_modelData + 3 * i, 12), 0) << "record " << i;
    ASSERT_EQ(v.colour, 0xFF0000FFu) << "record " << i;
  }
}

struct NormalCase {
  UINT triangle;
  D3DXVECTOR3 normal;
};

void PrintTo(const NormalCase& c, std::ostream* os) { *os << "triangle " << c.triangle; }

class VertexStreamNormal : public VertexStream, public testing::WithParamInterface<NormalCase> {};

TEST_P(VertexStreamNormal, AllThreeCornersCarryTheFaceNormal) {
  const std::vector<unsigned char> memory = Build(0xCD);
  const NormalCase& c = GetParam();
  for (UINT corner = 0; corner < 3; ++corner) {
    const D3DXVECTOR3 n = Record(memory, 3 * c.triangle + corner).normal;
    EXPECT_NEAR(n.x, c.normal.x, 5e-7) << "corner " << corner;
    EXPECT_NEAR(n.y, c.normal.y, 5e-7) << "corner " << corner;
    EXPECT_NEAR(n.z, c.normal.z, 5e-7) << "corner " << corner;
  }
}

INSTANTIATE_TEST_SUITE_P(TellingTriangles, VertexStreamNormal,
                         testing::Values(NormalCase{0, {-0.949597f, 0.202487f, -0.239301f}},
                                         NormalCase{1, {-0.949597f, 0.202487f, -0.239301f}},
                                         NormalCase{1023, {0.523848f, 0.051625f, 0.850246f}}),
                         [](const testing::TestParamInfo<NormalCase>& info) {
                           return "Triangle" + std::to_string(info.param.triangle);
                         });

// Every triangle: degenerate ones (two equal corners) get the zero normal; the others a unit
// normal at right angles to both edges, on the side of e1 x e2.
TEST_F(VertexStream, NormalsAreFlatUnitAndPerpendicularOrZeroWhenDegenerate) {
  const std::vector<unsigned char> memory = Build(0xCD);
  UINT degenerate = 0;
  for (UINT k = 0; k < kModelTriangleCount; ++k) {
    const ModelVertex v0 = Record(memory, 3 * k), v1 = Record(memory, 3 * k + 1),
                      v2 = Record(memory, 3 * k + 2);
    ASSERT_EQ(v0.normal, v2.normal) << "triangle " << k;
    ASSERT_EQ(v1.normal, v2.normal) << "triangle " << k;
    const D3DXVECTOR3& n = v0.normal;
    if (v0.position == v1.position || v1.position == v2.position || v2.position == v0.position) {
      ++degenerate;
      EXPECT_EQ(n, D3DXVECTOR3(0, 0, 0)) << "degenerate triangle " << k;
      continue;
    }
    const D3DXVECTOR3 e1 = v1.position - v0.position, e2 = v2.position - v0.position;
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &e1, &e2);
    EXPECT_NEAR(D3DXVec3Length(&n), 1.0f, 1e-6f) << "triangle " << k;
    EXPECT_NEAR(D3DXVec3Dot(&n, &e1) / D3DXVec3Length(&e1), 0.0f, 1e-5f) << "triangle " << k;
    EXPECT_NEAR(D3DXVec3Dot(&n, &e2) / D3DXVec3Length(&e2), 0.0f, 1e-5f) << "triangle " << k;
    EXPECT_GT(D3DXVec3Dot(&n, &cross), 0.0f) << "triangle " << k;
  }
  EXPECT_EQ(degenerate, 32u);
}

}  // namespace
