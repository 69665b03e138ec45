// Cube and volume textures: creation, level descriptions, locks, invalid calls, references, and
// draws that sample them through a program.
#include <cstring>

#include "d3d9_fixture.h"

namespace d3d9_test {
namespace {

// Texel (x, y) of cube face f, and texel (x, y, z) of a volume.
D3DCOLOR CubeTexel(int face, int x, int y) {
  // Red names the face (10, 50, 90 up to 210), green the column and blue the row (50 or 150), so
  // no two texels of the cube share a colour. Face 5, texel (0, 1) is (210, 50, 150). A wrong
  // colour therefore tells which face, column or row was read instead.
  return D3DCOLOR_XRGB(40 * face + 10, 100 * x + 50, 100 * y + 50);
}
// One channel per axis, 50 for index 0 and 150 for index 1: texel (0, 1, 1) is (50, 150, 150).
D3DCOLOR VolumeTexel(int x, int y, int z) {
  return D3DCOLOR_XRGB(100 * x + 50, 100 * y + 50, 100 * z + 50);
}

class TextureKindsTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    MakeDevice();
  }

  // A 2x2 cube (one level) or 2x2x2 volume filled with the texels above.
  IDirect3DCubeTexture9* Cube() {
    IDirect3DCubeTexture9* cube = nullptr;
    EXPECT_EQ(device_->CreateCubeTexture(2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr),
              D3D_OK);
    for (int face = 0; face < 6; ++face) {
      D3DLOCKED_RECT locked{};
      // Each face is a separate lock with its own pointer and pitch, so it is filled and unlocked
      // before the next one is locked.
      EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0), D3D_OK);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
          const D3DCOLOR c = CubeTexel(face, x, y);
          // Rows are stepped by the returned Pitch, not by 2 * 4 bytes, so the fill does not
          // depend on how tightly the rows are packed.
          std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + 4 * x, &c, 4);
        }
      EXPECT_EQ(cube->UnlockRect(D3DCUBEMAP_FACES(face), 0), D3D_OK);
    }
    // The reference goes to owned_, so callers use the pointer without releasing it themselves.
    owned_.push_back(cube);
    return cube;
  }
  IDirect3DVolumeTexture9* Volume() {
    IDirect3DVolumeTexture9* volume = nullptr;
    EXPECT_EQ(device_->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &volume,
                                           nullptr),
              D3D_OK);
    D3DLOCKED_BOX box{};
    EXPECT_EQ(volume->LockBox(0, &box, nullptr, 0), D3D_OK);
    for (int z = 0; z < 2; ++z)
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
          const D3DCOLOR c = VolumeTexel(x, y, z);
          // Slices are SlicePitch bytes apart and rows RowPitch. With the pitches of 16 and 8 that
          // the lock test expects, texel (1, 0, 1) starts at byte 16 + 0 + 4 = 20.
          std::memcpy(static_cast<BYTE*>(box.pBits) + z * box.SlicePitch + y * box.RowPitch + 4 * x,
                      &c, 4);
        }
    EXPECT_EQ(volume->UnlockBox(0), D3D_OK);
    owned_.push_back(volume);
    return volume;
  }

  // Draws the whole target with a program sampling s0 (of GLSL type `samplerType`) at
  // `coordinate`, an expression of the varying colour c, with the vertices coloured `colour`;
  // the centre pixel's RGB.
  std::uint32_t DrawLookup(const char* samplerType, quenvail::SamplerKind kind,
                           const std::string& coordinate, D3DCOLOR colour) {
    // The generated GLSL is patched as text below. Both searched strings must occur in what
    // PixelShader returns: a failed find gives npos, and replace then throws std::out_of_range.
    CompiledShader pixel = PixelShader("texture(qv_s0, " + coordinate + ")", {"COLOR0"}, 0, 1);
    const std::string flat = "uniform sampler2D qv_s0;";
    // Besides changing the sampler's type, this declares c at global scope. The coordinate
    // expression reads c, which a local declaration could not offer inside its own initializer.
    pixel.glsl.replace(pixel.glsl.find(flat), flat.size(),
                       std::string("uniform ") + samplerType + " qv_s0;\nvec4 c;");
    // The 11 characters are exactly "  vec4 c = ". The local declaration becomes two assignments:
    // c first takes the vertex colour, then the result of the lookup whose coordinate is computed
    // from that colour. The global "vec4 c;" inserted above has no " = " and so is not matched
    // here.
    pixel.glsl.replace(pixel.glsl.find("  vec4 c = "), 11, "  c = qv_v_COLOR0;\n  c = ");
    // The kind recorded for s0 has to agree with the GLSL type written into the source, so callers
    // pass the two as a matching pair.
    pixel.samplers[0] = kind;
    IDirect3DVertexDeclaration9* decl = nullptr;
    EXPECT_EQ(device_->CreateVertexDeclaration(kColourDeclaration, &decl), D3D_OK);
    owned_.push_back(decl);
    device_->SetVertexDeclaration(decl);
    device_->SetVertexShader(MakeVertexShader(PassThroughVertexShader()));
    device_->SetPixelShader(MakePixelShader(pixel));
    // The quad spans clip space from -1 to 1 and its vertices share one colour, so the
    // interpolated coordinate is the same at every pixel and reading the centre is enough.
    DrawColourTriangles(Quad(-1, -1, 1, 1, 0.5f, colour));
    return Read().At(width_ / 2, height_ / 2) & 0xFFFFFF;
  }
};

TEST_F(TextureKindsTest, CapsAdvertiseCubeAndVolumeTextures) {
  D3DCAPS9 caps{};
  ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
  // Comparing the masked value with the whole mask requires all four bits; a plain non-zero test
  // would pass with just one of them.
  const DWORD wanted = D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP |
                       D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP;
  EXPECT_EQ(caps.TextureCaps & wanted, wanted);
  EXPECT_GE(caps.MaxVolumeExtent, 256u);
}

TEST_F(TextureKindsTest, LevelsZeroMakesTheFullChainWithItsDescriptions) {
  IDirect3DCubeTexture9* cube = nullptr;
  // Zero levels asks for the whole chain: 8, 4, 2, 1 makes the 4 levels expected below, and level
  // 2 is the 2x2 one.
  ASSERT_EQ(device_->CreateCubeTexture(8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr),
            D3D_OK);
  owned_.push_back(cube);
  EXPECT_EQ(cube->GetType(), D3DRTYPE_CUBETEXTURE);
  ASSERT_EQ(cube->GetLevelCount(), 4u);
  D3DSURFACE_DESC surface{};
  ASSERT_EQ(cube->GetLevelDesc(2, &surface), D3D_OK);
  EXPECT_EQ(surface.Width, 2u);
  EXPECT_EQ(surface.Height, 2u);
  EXPECT_EQ(surface.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(surface.Type, D3DRTYPE_SURFACE);
  EXPECT_EQ(surface.Pool, D3DPOOL_MANAGED);

  IDirect3DVolumeTexture9* volume = nullptr;
  ASSERT_EQ(
      device_->CreateVolumeTexture(16, 4, 2, 0, 0, D3DFMT_L8, D3DPOOL_SYSTEMMEM, &volume, nullptr),
      D3D_OK);
  owned_.push_back(volume);
  EXPECT_EQ(volume->GetType(), D3DRTYPE_VOLUMETEXTURE);
  ASSERT_EQ(volume->GetLevelCount(), 5u);
  // The longest side sets the number of levels. Each side halves on its own and stays at 1 once
  // there, so depth reaches 1 at level 1 and height at level 2 while width goes on to level 4.
  const UINT expected[5][3] = {{16, 4, 2}, {8, 2, 1}, {4, 1, 1}, {2, 1, 1}, {1, 1, 1}};
  for (UINT level = 0; level < 5; ++level) {
    D3DVOLUME_DESC desc{};
    ASSERT_EQ(volume->GetLevelDesc(level, &desc), D3D_OK);
    EXPECT_EQ(desc.Type, D3DRTYPE_VOLUME);
    EXPECT_EQ(desc.Format, D3DFMT_L8);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(desc.Width, expected[level][0]) << level;
    EXPECT_EQ(desc.Height, expected[level][1]) << level;
    EXPECT_EQ(desc.Depth, expected[level][2]) << level;
  }
}

TEST_F(TextureKindsTest, InvalidCreationsAreRefused) {
  IDirect3DCubeTexture9* cube = nullptr;
  IDirect3DVolumeTexture9* volume = nullptr;
  HANDLE shared = nullptr;
  // One broken argument per call: size 0, four levels where 4x4 has only three (4, 2, 1), an
  // unknown format, no out pointer, and a shared handle.
  const HRESULT cubes[] = {
      device_->CreateCubeTexture(0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr),
      device_->CreateCubeTexture(4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr),
      device_->CreateCubeTexture(4, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &cube, nullptr),
      device_->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr, nullptr),
      device_->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, &shared),
  };
  for (HRESULT hr : cubes) EXPECT_EQ(hr, D3DERR_INVALIDCALL);
  // In turn: depth 0, four levels where 4x2x1 has three, a width of 4096, and a pool value outside
  // the D3DPOOL enumeration.
  const HRESULT volumes[] = {
      device_->CreateVolumeTexture(4, 4, 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume,
                                   nullptr),
      device_->CreateVolumeTexture(4, 2, 1, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume,
                                   nullptr),
      device_->CreateVolumeTexture(4096, 1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume,
                                   nullptr),
      device_->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL(7), &volume, nullptr),
  };
  for (HRESULT hr : volumes) EXPECT_EQ(hr, D3DERR_INVALIDCALL);
  // Both pointers started null and were passed to the refused calls, so this shows that a refusal
  // hands out no object.
  EXPECT_EQ(cube, nullptr);
  EXPECT_EQ(volume, nullptr);
}

TEST_F(TextureKindsTest, LocksKeepEachFaceAndSliceApart) {
  IDirect3DCubeTexture9* cube = Cube();
  IDirect3DVolumeTexture9* volume = Volume();
  for (int face = 0; face < 6; ++face) {
    D3DLOCKED_RECT locked{};
    // Right and bottom are exclusive, so this is the single texel (1, 1). The returned pBits
    // points at the locked rectangle's own corner, which is why the copy below adds no offset.
    const RECT lowerRight = {1, 1, 2, 2};
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, &lowerRight, D3DLOCK_READONLY),
              D3D_OK);
    D3DCOLOR c = 0;
    std::memcpy(&c, locked.pBits, 4);
    EXPECT_EQ(c, CubeTexel(face, 1, 1)) << face;
    EXPECT_EQ(cube->UnlockRect(D3DCUBEMAP_FACES(face), 0), D3D_OK);
  }
  D3DLOCKED_BOX box{};
  // D3DBOX lists left, top, right, bottom, front, back: columns 0 to 1, row 1, slice 1.
  const D3DBOX back = {0, 1, 2, 2, 1, 2};  // row 1 of slice 1
  ASSERT_EQ(volume->LockBox(0, &box, &back, D3DLOCK_READONLY), D3D_OK);
  // The pitches describe the whole level, not the locked box: 2 texels of 4 bytes make a row, and
  // 2 rows make a slice, although only one row is locked.
  EXPECT_EQ(box.RowPitch, 8);
  EXPECT_EQ(box.SlicePitch, 16);
  D3DCOLOR c[2] = {};
  std::memcpy(c, box.pBits, 8);
  EXPECT_EQ(c[0], VolumeTexel(0, 1, 1));
  EXPECT_EQ(c[1], VolumeTexel(1, 1, 1));
  EXPECT_EQ(volume->UnlockBox(0), D3D_OK);

  // The level objects read the same memory.
  IDirect3DSurface9* surface = nullptr;
  // Negative Z is the last face, index 5, so a surface that always mapped the first face would
  // show red 10 instead of 210.
  ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Z, 0, &surface), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  std::memcpy(c, locked.pBits, 4);
  EXPECT_EQ(c[0], CubeTexel(5, 0, 0));
  EXPECT_EQ(surface->UnlockRect(), D3D_OK);
  surface->Release();
  IDirect3DVolume9* level = nullptr;
  ASSERT_EQ(volume->GetVolumeLevel(0, &level), D3D_OK);
  D3DVOLUME_DESC desc{};
  ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Depth, 2u);
  ASSERT_EQ(level->LockBox(&box, nullptr, D3DLOCK_READONLY), D3D_OK);
  // One SlicePitch past the start is texel (0, 0) of slice 1, reached here through the whole-level
  // lock.
  std::memcpy(c, static_cast<BYTE*>(box.pBits) + box.SlicePitch, 4);
  EXPECT_EQ(c[0], VolumeTexel(0, 0, 1));
  EXPECT_EQ(level->UnlockBox(), D3D_OK);
  level->Release();
}

TEST_F(TextureKindsTest, InvalidLocksAreRefused) {
  IDirect3DCubeTexture9* cube = Cube();
  IDirect3DVolumeTexture9* volume = Volume();
  D3DLOCKED_RECT locked{};
  D3DLOCKED_BOX box{};
  // Right is 3 on a face 2 texels wide.
  const RECT outside = {1, 1, 3, 2};
  // Back is 3 in a volume 2 slices deep.
  const D3DBOX deeper = {0, 0, 1, 1, 1, 3};
  // Left equals right, so the box has no width although it lies inside the level.
  const D3DBOX empty = {1, 0, 1, 1, 0, 1};
  // Braced initializers run in order, which matters for the UnlockBox entry: it is refused as an
  // unlock without a lock only because each LockBox before it failed. Both textures have a single
  // level, so level 1 does not exist, and face 6 is one past the last.
  const HRESULT results[] = {
      cube->LockRect(D3DCUBEMAP_FACES(6), 0, &locked, nullptr, 0),
      cube->LockRect(D3DCUBEMAP_FACE_POSITIVE_X, 1, &locked, nullptr, 0),
      cube->LockRect(D3DCUBEMAP_FACE_POSITIVE_X, 0, &locked, &outside, 0),
      cube->LockRect(D3DCUBEMAP_FACE_POSITIVE_X, 0, nullptr, nullptr, 0),
      cube->UnlockRect(D3DCUBEMAP_FACE_POSITIVE_Y, 0),  // not locked
      cube->GetCubeMapSurface(D3DCUBEMAP_FACES(6), 0, nullptr),
      volume->LockBox(0, &box, &deeper, 0),
      volume->LockBox(0, &box, &empty, 0),
      volume->LockBox(1, &box, nullptr, 0),
      volume->UnlockBox(0),
      volume->GetLevelDesc(1, nullptr),
  };
  for (std::size_t i = 0; i < std::size(results); ++i) {
    // The index printed on failure is the position of the call in the list above.
    EXPECT_EQ(results[i], D3DERR_INVALIDCALL) << i;
  }
  // Default-pool textures that are not dynamic live on the GPU only.
  IDirect3DVolumeTexture9* gpu = nullptr;
  ASSERT_EQ(
      device_->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &gpu, nullptr),
      D3D_OK);
  owned_.push_back(gpu);
  EXPECT_EQ(gpu->LockBox(0, &box, nullptr, 0), D3DERR_INVALIDCALL);
}

TEST_F(TextureKindsTest, LevelObjectsAndBindingsHoldTheirTexture) {
  // These textures stay out of owned_, because the test checks exact release results and live
  // counts and must drop each reference itself.
  IDirect3DCubeTexture9* cube = nullptr;
  ASSERT_EQ(device_->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr),
            D3D_OK);
  IDirect3DVolumeTexture9* volume = nullptr;
  ASSERT_EQ(device_->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume,
                                         nullptr),
            D3D_OK);
  using quenvail::d3d9::LiveObjects;
  using quenvail::d3d9::ObjectKind;
  EXPECT_EQ(LiveObjects(ObjectKind::CubeTexture), 1);
  EXPECT_EQ(LiveObjects(ObjectKind::VolumeTexture), 1);

  IDirect3DSurface9* face = nullptr;
  ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_Z, 0, &face), D3D_OK);
  IDirect3DVolume9* level = nullptr;
  ASSERT_EQ(volume->GetVolumeLevel(0, &level), D3D_OK);
  EXPECT_EQ(cube->Release(), 1u);  // the surface's reference is left
  EXPECT_EQ(volume->Release(), 1u);
  EXPECT_EQ(LiveObjects(ObjectKind::CubeTexture), 1);
  EXPECT_EQ(LiveObjects(ObjectKind::VolumeTexture), 1);
  // This is the last reference to the cube, held through its face, so releasing it ends the
  // texture as well.
  face->Release();
  level->Release();
  EXPECT_EQ(LiveObjects(ObjectKind::CubeTexture), 0);
  EXPECT_EQ(LiveObjects(ObjectKind::VolumeTexture), 0);
  EXPECT_EQ(LiveObjects(ObjectKind::Volume), 0);

  // A bound texture lives on after its last release, and GetTexture hands the same one back.
  ASSERT_EQ(device_->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr),
            D3D_OK);
  // The binding keeps the object alive without adding to the count the caller sees: the release
  // below returns 0, yet one cube is still live. The later use of the cube pointer relies on this
  // binding.
  ASSERT_EQ(device_->SetTexture(3, cube), D3D_OK);
  EXPECT_EQ(cube->Release(), 0u);
  EXPECT_EQ(LiveObjects(ObjectKind::CubeTexture), 1);
  IDirect3DBaseTexture9* got = nullptr;
  ASSERT_EQ(device_->GetTexture(3, &got), D3D_OK);
  EXPECT_EQ(got, static_cast<IDirect3DBaseTexture9*>(cube));
  EXPECT_EQ(got->GetType(), D3DRTYPE_CUBETEXTURE);
  // GetTexture added a reference, taking the count from 0 to 1, and this returns it to 0. The
  // object survives until the stage is cleared.
  EXPECT_EQ(got->Release(), 0u);
  ASSERT_EQ(device_->SetTexture(3, nullptr), D3D_OK);
  EXPECT_EQ(LiveObjects(ObjectKind::CubeTexture), 0);
}

struct CubeCase {
  // A colour can't hold negative numbers, so the direction is packed into bytes: 255 gives 1, 0
  // gives -1, 191 about 0.5 and 64 about -0.5.
  D3DCOLOR direction;  // bytes b -> b / 255 * 2 - 1 per component
  int face, x, y;
};

TEST_F(TextureKindsTest, ProgramsSampleCubeFacesInDirect3DsOrientation) {
  device_->SetTexture(0, Cube());
  // The first case worked through: on +X, u runs along -z and v along -y, so u = (0.5 + 1) / 2 =
  // 0.75 and v = (-0.5 + 1) / 2 = 0.25, which is texel (1, 0). The halves put each lookup near a
  // texel's centre, away from any edge.
  const CubeCase cases[] = {
      {D3DCOLOR_XRGB(255, 191, 64), 0, 1, 0},   // (+1, +0.5, -0.5): +X
      {D3DCOLOR_XRGB(0, 64, 64), 1, 0, 1},      // (-1, -0.5, -0.5): -X
      {D3DCOLOR_XRGB(191, 255, 191), 2, 1, 1},  // (+0.5, +1, +0.5): +Y
      {D3DCOLOR_XRGB(191, 64, 0), 5, 0, 1},     // (+0.5, -0.5, -1): -Z
  };
  for (const CubeCase& c : cases) {
    EXPECT_EQ(DrawLookup("samplerCube", quenvail::SamplerKind::SamplerCube, "c.rgb * 2.0 - 1.0",
                         c.direction),
              CubeTexel(c.face, c.x, c.y) & 0xFFFFFF)
        << c.face;
  }
}

TEST_F(TextureKindsTest, ProgramsSampleVolumeSlices) {
  device_->SetTexture(0, Volume());
  // The bytes 64 and 191 are about 0.25 and 0.75, the texel centres along an axis of two. The
  // first case is (0.25, 0.75, 0.75), hence texel (0, 1, 1).
  const std::pair<D3DCOLOR, D3DCOLOR> cases[] = {
      {D3DCOLOR_XRGB(64, 191, 191), VolumeTexel(0, 1, 1)},
      {D3DCOLOR_XRGB(191, 64, 64), VolumeTexel(1, 0, 0)},
      {D3DCOLOR_XRGB(191, 191, 64), VolumeTexel(1, 1, 0)},
  };
  for (auto [coordinate, texel] : cases) {
    EXPECT_EQ(DrawLookup("sampler3D", quenvail::SamplerKind::Sampler3D, "c.rgb", coordinate),
              texel & 0xFFFFFF);
  }
  // W addressing applies: 1.25 wraps to slice 0 by default and clamps to slice 1.
  EXPECT_EQ(DrawLookup("sampler3D", quenvail::SamplerKind::Sampler3D, "c.rgb + vec3(0.0, 0.0, 1.0)",
                       D3DCOLOR_XRGB(64, 64, 64)),
            VolumeTexel(0, 0, 0) & 0xFFFFFF);
  // Sampler state carries over to later draws, so the wrapping lookup has to come before this
  // change.
  device_->SetSamplerState(0, D3DSAMP_ADDRESSW, D3DTADDRESS_CLAMP);
  EXPECT_EQ(DrawLookup("sampler3D", quenvail::SamplerKind::Sampler3D, "c.rgb + vec3(0.0, 0.0, 1.0)",
                       D3DCOLOR_XRGB(64, 64, 64)),
            VolumeTexel(0, 0, 1) & 0xFFFFFF);
}

TEST_F(TextureKindsTest, UpdateTextureCopiesEveryFace) {
  // UpdateTexture copies from system memory to the default pool, so the managed texture from
  // Cube() can't serve as the source and the faces are filled here.
  IDirect3DCubeTexture9* source = nullptr;
  ASSERT_EQ(
      device_->CreateCubeTexture(2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &source, nullptr),
      D3D_OK);
  owned_.push_back(source);
  for (int face = 0; face < 6; ++face) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(source->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        const D3DCOLOR c = CubeTexel(face, x, y);
        std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + 4 * x, &c, 4);
      }
    source->UnlockRect(D3DCUBEMAP_FACES(face), 0);
  }
  IDirect3DCubeTexture9* gpu = nullptr;
  ASSERT_EQ(device_->CreateCubeTexture(2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &gpu, nullptr),
            D3D_OK);
  owned_.push_back(gpu);
  IDirect3DVolumeTexture9* volume = Volume();
  EXPECT_EQ(device_->UpdateTexture(volume, gpu), D3DERR_INVALIDCALL);  // managed, and a volume
  ASSERT_EQ(device_->UpdateTexture(source, gpu), D3D_OK);
  // The destination can't be locked, being in the default pool and not dynamic, so its contents
  // are checked by drawing with it.
  device_->SetTexture(0, gpu);
  // This direction picks texel (0, 1) of face 5, the last one, which a copy of the first face
  // alone would not have filled.
  EXPECT_EQ(DrawLookup("samplerCube", quenvail::SamplerKind::SamplerCube, "c.rgb * 2.0 - 1.0",
                       D3DCOLOR_XRGB(191, 64, 0)),
            CubeTexel(5, 0, 1) & 0xFFFFFF);
}

}  // namespace
}  // namespace d3d9_test
