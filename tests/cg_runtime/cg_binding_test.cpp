// The Cg runtime's Direct3D 9 binding on the demo's device: profiles, declarations, loading,
// shadowed and immediate values, binding.
#include <Cg/cgD3D9.h>

#include "demo_support.h"
#include "device.h"
#include "quenvail/cg_diagnostics.h"
#include "shaders.h"

namespace demo_test {
namespace {

// Its uniforms fill eight constant registers: four for worldViewProj, three for rows and one for
// tint. Tests that mark registers 0 to 7 beforehand rely on that count.
constexpr const char* kVertexProgram =
    "void main(float3 position : POSITION, float3 normal : NORMAL, float4 color : COLOR0,\n"
    "          uniform float4x4 worldViewProj, uniform float3x4 rows, uniform float4 tint,\n"
    "          out float4 oPosition : POSITION, out float4 oColor : COLOR0)\n"
    "{\n"
    "    oPosition = mul(worldViewProj, float4(position, 1.0));\n"
    "    oColor = color * tint + float4(mul(rows, float4(normal, 1.0)), 0.0);\n"
    "}\n";

constexpr const char* kPixelProgram =
    "float4 main(float2 uv : TEXCOORD0, uniform sampler2D image, uniform float4 scale) : COLOR\n"
    "{\n"
    "    return tex2D(image, uv) * scale;\n"
    "}\n";

class CgBindingTest : public DemoTest {
 protected:
  // The base fixture comes first because it provides my_D3Ddevice. Reading the error once clears
  // whatever an earlier test or the call before it left, so a later cgGetError in a test reports
  // that test's own errors.
  void SetUp() override {
    DemoTest::SetUp();
    cgD3D9SetDevice(my_D3Ddevice);
    cgGetError();
    context_ = cgCreateContext();
  }
  // Destroying the context also destroys the programs still in it, so tests may leave theirs
  // behind. It happens before the base fixture is torn down, the reverse of SetUp.
  void TearDown() override {
    cgDestroyContext(context_);
    DemoTest::TearDown();
  }

  // Returns null when compilation fails, with the compiler's listing in the test output. ASSERT_NE
  // cannot be used in a function that returns a value, so the test goes on after such a failure.
  CGprogram Compile(const char* source, CGprofile profile) {
    CGprogram program = cgCreateProgram(context_, CG_SOURCE, source, profile, "main", nullptr);
    EXPECT_NE(program, nullptr) << cgGetLastListing(context_);
    return program;
  }

  // Reads one four-float constant register back from the device. The result of the call is not
  // checked, and a failed read would leave zeros; tests that must see a register untouched
  // therefore fill it with -1 first.
  std::array<float, 4> VertexRegister(int reg) {
    std::array<float, 4> value{};
    my_D3Ddevice->GetVertexShaderConstantF(reg, value.data(), 1);
    return value;
  }

  static int RegisterOf(CGprogram program, const char* name) {
    return static_cast<int>(cgGetParameterResourceIndex(cgGetNamedParameter(program, name)));
  }

  CGcontext context_ = nullptr;
};

// The option list ends with a null pointer, so a null first entry means an empty list, while a
// null list means that the profile is not supported. Unsetting the device must also give back the
// runtime's reference to it.
TEST_F(CgBindingTest, ProfilesAndOptionsFollowTheDevice) {
  EXPECT_EQ(cgD3D9GetLatestVertexProfile(), CG_PROFILE_VS_3_0);
  EXPECT_EQ(cgD3D9GetLatestPixelProfile(), CG_PROFILE_PS_3_0);
  const char** options = cgD3D9GetOptimalOptions(CG_PROFILE_VS_3_0);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options[0], nullptr);
  EXPECT_EQ(cgD3D9GetOptimalOptions(static_cast<CGprofile>(1)), nullptr);
  cgD3D9SetDevice(nullptr);
  EXPECT_EQ(cgD3D9GetLatestVertexProfile(), CG_PROFILE_UNKNOWN);
  EXPECT_EQ(quenvail::cg::LiveRuntimeObjects().deviceReferences, 0);
}

struct DeclarationCase {
  const char* name;
  std::vector<D3DVERTEXELEMENT9> elements;  // the end marker follows
  CGbool valid;
};

// These three describe one vertex in stream 0: position in bytes 0 to 11, normal in 12 to 23 and a
// four-byte packed colour from 24. The last field is the usage index, which tells NORMAL0 from
// NORMAL1.
const D3DVERTEXELEMENT9 kPosition = {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0};
const D3DVERTEXELEMENT9 kNormal = {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0};
const D3DVERTEXELEMENT9 kColour = {0, 24, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0};

// An input is matched by usage and usage index. Order, extra elements and the data type make no
// difference, so a colour may be packed or four floats, but an element of type UNUSED supplies
// nothing and counts as absent.
TEST_F(CgBindingTest, VertexDeclarationMustFeedEveryInput) {
  CGprogram vertex = Compile(kVertexProgram, CG_PROFILE_VS_3_0);
  const D3DVERTEXELEMENT9 normal1 = {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 1};
  const D3DVERTEXELEMENT9 normalUnused = {0, 12, D3DDECLTYPE_UNUSED, 0, D3DDECLUSAGE_NORMAL, 0};
  const D3DVERTEXELEMENT9 texcoord = {1, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0};
  const D3DVERTEXELEMENT9 colourFloat4 = {0, 24, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 0};
  const DeclarationCase cases[] = {
      {"the demo's", {kPosition, kNormal, kColour}, CG_TRUE},
      {"in another order", {kColour, kPosition, kNormal}, CG_TRUE},
      {"with an extra element", {kPosition, kNormal, kColour, texcoord}, CG_TRUE},
      {"colour as four floats", {kPosition, kNormal, colourFloat4}, CG_TRUE},
      {"no normal", {kPosition, kColour}, CG_FALSE},
      {"normal of another index", {kPosition, normal1, kColour}, CG_FALSE},
      {"normal without data", {kPosition, normalUnused, kColour}, CG_FALSE},
      {"empty", {}, CG_FALSE},
  };
  for (const DeclarationCase& c : cases) {
    // The runtime gets no element count and finds the end by the marker, so each list is copied
    // and the marker appended. That also makes the empty case a valid array with nothing in it.
    std::vector<D3DVERTEXELEMENT9> declaration = c.elements;
    declaration.push_back(D3DDECL_END());
    EXPECT_EQ(cgD3D9ValidateVertexDeclaration(vertex, declaration.data()), c.valid) << c.name;
  }
  // The vector called declaration went out of scope with the loop; here the name means the vertex
  // declaration that comes from the included headers.
  EXPECT_EQ(cgD3D9ValidateVertexDeclaration(vertex, declaration), CG_TRUE);
  CGprogram pixel = Compile(kPixelProgram, CG_PROFILE_PS_3_0);
  EXPECT_EQ(cgD3D9ValidateVertexDeclaration(pixel, declaration), CG_FALSE);
  EXPECT_EQ(cgD3D9ValidateVertexDeclaration(nullptr, declaration), CG_FALSE);
}

TEST_F(CgBindingTest, ShadowedValuesReachTheDeviceWhenBound) {
  CGprogram vertex = Compile(kVertexProgram, CG_PROFILE_VS_3_0);
  ASSERT_EQ(cgD3D9LoadProgram(vertex, CG_TRUE, 0), D3D_OK);
  EXPECT_EQ(cgD3D9IsProgramLoaded(vertex), CG_TRUE);
  CGparameter wvp = cgGetNamedParameter(vertex, "worldViewProj");
  CGparameter rows = cgGetNamedParameter(vertex, "rows");
  CGparameter tint = cgGetNamedParameter(vertex, "tint");

  // The entries are all different, so a transposed upload would show: m[2][3] is 23 and m[3][2] is
  // 32.
  D3DMATRIX matrix;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) matrix.m[r][c] = float(10 * r + c);
  const float rowValues[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const float tintValue[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  // Registers hold something else until the program is bound.
  const float marker[4] = {-1, -1, -1, -1};
  for (int reg = 0; reg < 8; ++reg) my_D3Ddevice->SetVertexShaderConstantF(reg, marker, 1);

  EXPECT_EQ(cgD3D9SetUniformMatrix(wvp, &matrix), D3D_OK);
  EXPECT_EQ(cgD3D9SetUniform(rows, rowValues), D3D_OK);
  EXPECT_EQ(cgD3D9SetUniform(tint, tintValue), D3D_OK);
  // The three calls above succeeded, yet register 0 still holds the marker: with shadowing the
  // values wait in the runtime until the program is bound.
  EXPECT_EQ(VertexRegister(0), (std::array<float, 4>{-1, -1, -1, -1}));

  ASSERT_EQ(cgD3D9BindProgram(vertex), D3D_OK);
  IDirect3DVertexShader9* bound = nullptr;
  my_D3Ddevice->GetVertexShader(&bound);
  EXPECT_NE(bound, nullptr);
  // GetVertexShader adds a reference for the caller, which has to be given back or the shader
  // would outlive its program.
  if (bound) bound->Release();

  const int wvpReg = RegisterOf(vertex, "worldViewProj");
  const int rowsReg = RegisterOf(vertex, "rows");
  const int tintReg = RegisterOf(vertex, "tint");
  // One register holds one row, in the order the matrix has in memory. The same goes for the 12
  // floats of rows: its row 2 is 9, 10, 11, 12.
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(VertexRegister(wvpReg + r), (std::array<float, 4>{matrix.m[r][0], matrix.m[r][1],
                                                                matrix.m[r][2], matrix.m[r][3]}))
        << "row " << r;
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(VertexRegister(rowsReg + r),
              (std::array<float, 4>{rowValues[4 * r], rowValues[4 * r + 1], rowValues[4 * r + 2],
                                    rowValues[4 * r + 3]}));
  EXPECT_EQ(VertexRegister(tintReg), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
}

TEST_F(CgBindingTest, WithoutShadowingValuesGoToTheDeviceAtOnce) {
  CGprogram vertex = Compile(kVertexProgram, CG_PROFILE_VS_3_0);
  // Shadowing is off, so SetUniform writes straight to the device. The program is not bound at all
  // in this test, which proves that the value does not depend on binding.
  ASSERT_EQ(cgD3D9LoadProgram(vertex, CG_FALSE, 0), D3D_OK);
  const float tint[4] = {1, 2, 3, 4};
  EXPECT_EQ(cgD3D9SetUniform(cgGetNamedParameter(vertex, "tint"), tint), D3D_OK);
  EXPECT_EQ(VertexRegister(RegisterOf(vertex, "tint")), (std::array<float, 4>{1, 2, 3, 4}));
}

// A two-dimensional array is one parameter whose elements fill its registers row after row.
TEST_F(CgBindingTest, TwoDimensionalArrayFillsItsRegistersRowAfterRow) {
  CGprogram vertex = Compile(
      "float4 main(float4 p : POSITION, uniform float2 c[2][3]) : POSITION {\n"
      "  return p + c[1][2].xyxy + c[0][1].xyxy;\n}\n",
      CG_PROFILE_VS_3_0);
  ASSERT_EQ(cgD3D9LoadProgram(vertex, CG_FALSE, 0), D3D_OK);
  CGparameter c = cgGetNamedParameter(vertex, "c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(cgGetParameterType(c), CG_ARRAY);
  // The values are packed two floats per element without padding, although each float2 takes a
  // register of its own.
  const float values[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  EXPECT_EQ(cgD3D9SetUniform(c, values), D3D_OK);
  const int first = RegisterOf(vertex, "c");
  // Element i stands for c[i / 3][i % 3] and comes from values 2 * i and 2 * i + 1. For c[1][2]
  // that is element 5, with 10 and 11 in x and y. Elements the program does not read, such as
  // c[0][0], must arrive too; z and w are not checked.
  for (int element = 0; element < 6; ++element) {
    const std::array<float, 4> reg = VertexRegister(first + element);
    EXPECT_EQ(reg[0], values[2 * element]) << "c[" << element / 3 << "][" << element % 3 << "]";
    EXPECT_EQ(reg[1], values[2 * element + 1]) << "c[" << element / 3 << "][" << element % 3 << "]";
  }
}

TEST_F(CgBindingTest, WrongKindsOfParametersAreRefused) {
  CGprogram vertex = Compile(kVertexProgram, CG_PROFILE_VS_3_0);
  CGprogram pixel = Compile(kPixelProgram, CG_PROFILE_PS_3_0);
  CGparameter tint = cgGetNamedParameter(vertex, "tint");
  const float values[4] = {};
  // Before loading, even a correct call is refused. The failure shows in two places: the returned
  // Direct3D code and the runtime's own error, which cgGetError hands out.
  EXPECT_EQ(cgD3D9SetUniform(tint, values), CGD3D9ERR_NOTLOADED);
  EXPECT_EQ(cgGetError(), CG_PROGRAM_NOT_LOADED_ERROR);
  EXPECT_EQ(cgD3D9BindProgram(vertex), CGD3D9ERR_NOTLOADED);

  ASSERT_EQ(cgD3D9LoadProgram(vertex, CG_TRUE, 0), D3D_OK);
  ASSERT_EQ(cgD3D9LoadProgram(pixel, CG_TRUE, 0), D3D_OK);
  // Both programs are loaded from here on, so each refusal below comes from the kind of parameter
  // or value: tint is neither a matrix nor a sampler, image is a sampler and takes no floats,
  // position is varying, and the last call passes no values.
  D3DMATRIX matrix = {};
  EXPECT_EQ(cgD3D9SetUniformMatrix(tint, &matrix), CGD3D9ERR_NOTMATRIX);
  EXPECT_EQ(cgGetError(), CG_NOT_MATRIX_PARAM_ERROR);
  EXPECT_EQ(cgD3D9SetTexture(tint, nullptr), CGD3D9ERR_NOTSAMPLER);
  EXPECT_EQ(cgD3D9SetUniform(cgGetNamedParameter(pixel, "image"), values), CGD3D9ERR_INVALIDPARAM);
  EXPECT_EQ(cgD3D9SetUniform(cgGetNamedParameter(vertex, "position"), values),
            CGD3D9ERR_NOTUNIFORM);
  EXPECT_EQ(cgD3D9SetUniform(tint, nullptr), CGD3D9ERR_NULLVALUE);
  EXPECT_EQ(cgD3D9GetLastError(), CGD3D9ERR_NULLVALUE);
}

TEST_F(CgBindingTest, ShadowedTextureIsSetOnItsSamplerStageWhenBound) {
  ASSERT_NE(my_texture, nullptr);
  CGprogram pixel = Compile(kPixelProgram, CG_PROFILE_PS_3_0);
  ASSERT_EQ(cgD3D9LoadProgram(pixel, CG_TRUE, 0), D3D_OK);
  CGparameter image = cgGetNamedParameter(pixel, "image");
  // Empties the stage first, so that finding the texture there later proves that binding put it
  // there.
  my_D3Ddevice->SetTexture(RegisterOf(pixel, "image"), nullptr);
  EXPECT_EQ(cgD3D9SetTexture(image, my_texture), D3D_OK);
  // The shadowed texture is held by one reference of the runtime, which keeps it alive until the
  // bind. Destroying the program must give that reference up.
  EXPECT_EQ(quenvail::cg::LiveRuntimeObjects().textureReferences, 1);
  ASSERT_EQ(cgD3D9BindProgram(pixel), D3D_OK);
  IDirect3DBaseTexture9* bound = nullptr;
  my_D3Ddevice->GetTexture(RegisterOf(pixel, "image"), &bound);
  EXPECT_EQ(bound, my_texture);
  if (bound) bound->Release();
  cgDestroyProgram(pixel);
  EXPECT_EQ(quenvail::cg::LiveRuntimeObjects().textureReferences, 0);
}

TEST_F(CgBindingTest, CubeAndVolumeTexturesGoToTheirSamplers) {
  CGprogram pixel = Compile(
      "float4 main(float3 d : TEXCOORD0, uniform samplerCUBE env, uniform sampler3D vol) : COLOR"
      " { return texCUBE(env, d) + tex3D(vol, d); }",
      CG_PROFILE_PS_3_0);
  ASSERT_EQ(cgD3D9LoadProgram(pixel, CG_TRUE, 0), D3D_OK);
  IDirect3DCubeTexture9* cube = nullptr;
  IDirect3DVolumeTexture9* volume = nullptr;
  ASSERT_EQ(
      my_D3Ddevice->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr),
      D3D_OK);
  ASSERT_EQ(my_D3Ddevice->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                              &volume, nullptr),
            D3D_OK);
  const std::pair<const char*, IDirect3DBaseTexture9*> samplers[] = {{"env", cube},
                                                                     {"vol", volume}};
  for (auto [name, texture] : samplers) {
    EXPECT_EQ(cgD3D9SetTexture(cgGetNamedParameter(pixel, name), texture), D3D_OK) << name;
  }
  ASSERT_EQ(cgD3D9BindProgram(pixel), D3D_OK);
  for (auto [name, texture] : samplers) {
    IDirect3DBaseTexture9* bound = nullptr;
    my_D3Ddevice->GetTexture(RegisterOf(pixel, name), &bound);
    EXPECT_EQ(bound, texture) << name;
    if (bound) bound->Release();
    // A stage holds a reference to its texture, and so does the program that shadows it. Both must
    // go before the final Release calls, which expect 0 and so prove that nobody else still holds
    // the textures.
    my_D3Ddevice->SetTexture(RegisterOf(pixel, name), nullptr);
  }
  cgDestroyProgram(pixel);
  EXPECT_EQ(cube->Release(), 0u);
  EXPECT_EQ(volume->Release(), 0u);
}

TEST_F(CgBindingTest, DestroyingAProgramReleasesItsDeviceShader) {
  // The demo may own pixel shaders of its own, so the device's count is compared with its value
  // before loading. The runtime's own count at the end can be checked against 0.
  const int before = quenvail::d3d9::LiveObjects(quenvail::d3d9::ObjectKind::PixelShader);
  CGprogram pixel = Compile(kPixelProgram, CG_PROFILE_PS_3_0);
  ASSERT_EQ(cgD3D9LoadProgram(pixel, CG_TRUE, 0), D3D_OK);
  EXPECT_EQ(quenvail::d3d9::LiveObjects(quenvail::d3d9::ObjectKind::PixelShader), before + 1);
  cgDestroyProgram(pixel);
  EXPECT_EQ(quenvail::d3d9::LiveObjects(quenvail::d3d9::ObjectKind::PixelShader), before);
  EXPECT_EQ(quenvail::cg::LiveRuntimeObjects().deviceShaders, 0);
}

TEST_F(CgBindingTest, LoadingNeedsADevice) {
  CGprogram pixel = Compile(kPixelProgram, CG_PROFILE_PS_3_0);
  // The device is taken away after compiling, so loading is the step that fails. The program must
  // survive that: once the device is set again, the same handle loads.
  cgD3D9SetDevice(nullptr);
  EXPECT_EQ(cgD3D9LoadProgram(pixel, CG_TRUE, 0), CGD3D9ERR_NODEVICE);
  EXPECT_EQ(cgGetError(), CG_PROGRAM_LOAD_ERROR);
  cgD3D9SetDevice(my_D3Ddevice);
  EXPECT_EQ(cgD3D9LoadProgram(pixel, CG_TRUE, 0), D3D_OK);
}

}  // namespace
}  // namespace demo_test

namespace demo_test {
namespace {

constexpr const char* kLayerProgram =
    "struct layer { float2 size; sampler2D image; };\n"
    "float4 look(layer l, float2 uv) { return tex2D(l.image, uv * l.size); }\n"
    "float4 main(float2 uv : TEXCOORD0, uniform layer BASE, uniform layer LAST) : COLOR {\n"
    "  return look(BASE, uv) + look(LAST, uv);\n"
    "}\n";

constexpr const char* kFetchingVertexProgram =
    "struct vin { float4 pos : POSITION; uniform float4 offset; sampler2D heights : TEXUNIT2; };\n"
    "float4 main(vin IN) : POSITION {\n"
    "  return IN.pos + tex2Dlod(IN.heights, float4(0, 0, 0, 0)) + IN.offset;\n"
    "}\n";

// Returns the texture on a stage, or null if it is empty. The reference from GetTexture is given
// back at once, so the pointer is meant for comparing and not for keeping.
IDirect3DBaseTexture9* TextureOn(DWORD stage) {
  IDirect3DBaseTexture9* bound = nullptr;
  my_D3Ddevice->GetTexture(stage, &bound);
  if (bound) bound->Release();
  return bound;
}

// A struct member is found by its dotted name; setting a texture on it binds the member's own
// sampler register, shadowed or not.
TEST_F(CgBindingTest, DottedMemberNameFindsTheStructSampler) {
  ASSERT_NE(my_texture, nullptr);
  CGprogram pixel = Compile(kLayerProgram, CG_PROFILE_PS_3_0);
  CGparameter last = cgGetNamedParameter(pixel, "LAST.image");
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(cgGetParameterName(last), "LAST.image");
  EXPECT_EQ(cgGetParameterType(last), CG_SAMPLER2D);
  EXPECT_EQ(RegisterOf(pixel, "LAST.image"), 1);
  EXPECT_EQ(cgGetNamedParameter(pixel, "LAST.missing"), nullptr);
  // The same program is loaded twice, first with shadowing and then without. Both stages are
  // emptied in each round, or the texture left by the first would satisfy the second. Stage 0
  // belongs to BASE.image and has to stay empty.
  for (CGbool shadowing : {CG_TRUE, CG_FALSE}) {
    SCOPED_TRACE(shadowing);
    my_D3Ddevice->SetTexture(0, nullptr);
    my_D3Ddevice->SetTexture(1, nullptr);
    ASSERT_EQ(cgD3D9LoadProgram(pixel, shadowing, 0), D3D_OK);
    EXPECT_EQ(cgD3D9SetTexture(last, my_texture), D3D_OK);
    ASSERT_EQ(cgD3D9BindProgram(pixel), D3D_OK);
    EXPECT_EQ(TextureOn(1), my_texture);
    EXPECT_EQ(TextureOn(0), nullptr);
  }
  // This covers the lookup of LAST.missing too: a name that is not found gives null but raises no
  // error.
  EXPECT_EQ(cgGetError(), CG_NO_ERROR);
  my_D3Ddevice->SetTexture(1, nullptr);
  cgDestroyProgram(pixel);
}

// A vertex program's sampler register i is the device's stage D3DVERTEXTEXTURESAMPLER0 + i; the
// struct holding it is a mixed parameter.
TEST_F(CgBindingTest, VertexProgramSamplerBindsTheVertexStage) {
  ASSERT_NE(my_texture, nullptr);
  CGprogram vertex = Compile(kFetchingVertexProgram, CG_PROFILE_VS_3_0);
  // IN.pos is varying while IN.offset and IN.heights are uniform, so the struct as a whole has
  // neither variability; its members still report their own.
  EXPECT_EQ(cgGetParameterVariability(cgGetNamedParameter(vertex, "IN")), CG_MIXED);
  EXPECT_EQ(cgGetParameterVariability(cgGetNamedParameter(vertex, "IN.pos")), CG_VARYING);
  EXPECT_EQ(cgGetParameterVariability(cgGetNamedParameter(vertex, "IN.offset")), CG_UNIFORM);
  CGparameter heights = cgGetNamedParameter(vertex, "IN.heights");
  ASSERT_NE(heights, nullptr);
  for (CGbool shadowing : {CG_TRUE, CG_FALSE}) {
    SCOPED_TRACE(shadowing);
    my_D3Ddevice->SetTexture(D3DVERTEXTEXTURESAMPLER2, nullptr);
    ASSERT_EQ(cgD3D9LoadProgram(vertex, shadowing, 0), D3D_OK);
    EXPECT_EQ(cgD3D9SetTexture(heights, my_texture), D3D_OK);
    // The last component is 4 in the first round and 5 in the second, so a value left in the
    // register by the first round cannot pass for the second.
    const float offset[4] = {1, 2, 3, shadowing ? 4.0f : 5.0f};
    EXPECT_EQ(cgD3D9SetUniform(cgGetNamedParameter(vertex, "IN.offset"), offset), D3D_OK);
    ASSERT_EQ(cgD3D9BindProgram(vertex), D3D_OK);
    EXPECT_EQ(TextureOn(D3DVERTEXTEXTURESAMPLER2), my_texture);
    // Plain stage 2 is the pixel shader's sampler 2. It must stay empty, which shows that the
    // register number was moved to the vertex range and not used as it is.
    EXPECT_EQ(TextureOn(2), nullptr);
    EXPECT_EQ(VertexRegister(RegisterOf(vertex, "IN.offset")),
              (std::array<float, 4>{1, 2, 3, offset[3]}));
  }
  EXPECT_EQ(cgGetError(), CG_NO_ERROR);
  my_D3Ddevice->SetTexture(D3DVERTEXTEXTURESAMPLER2, nullptr);
  cgDestroyProgram(vertex);
}

// A uniform the entry does not read is listed without a register and is not referenced; setting
// it succeeds and reaches no register or stage, shadowed or not.
TEST_F(CgBindingTest, UnreadUniformsAreFoundAndSettingThemDoesNothing) {
  ASSERT_NE(my_texture, nullptr);
  // Only p and offset are read. The two globals and unusedMatrix are declared but play no part in
  // the result, so offset gets register 0 as if they were not there.
  CGprogram vertex = Compile(
      "uniform float4 pixelTint;\nuniform sampler2D pixelImage : TEXUNIT0;\n"
      "float4 main(float4 p : POSITION, uniform float4 offset, uniform float4x4 unusedMatrix)\n"
      "    : POSITION { return p + offset; }\n",
      CG_PROFILE_VS_3_0);
  CGparameter tint = cgGetNamedParameter(vertex, "pixelTint");
  CGparameter image = cgGetNamedParameter(vertex, "pixelImage");
  CGparameter matrix = cgGetNamedParameter(vertex, "unusedMatrix");
  ASSERT_TRUE(tint && image && matrix);
  for (CGparameter unread : {tint, image, matrix})
    EXPECT_EQ(cgIsParameterReferenced(unread), CG_FALSE) << cgGetParameterName(unread);
  EXPECT_EQ(cgIsParameterReferenced(cgGetNamedParameter(vertex, "offset")), CG_TRUE);
  EXPECT_EQ(RegisterOf(vertex, "offset"), 0);
  for (CGbool shadowing : {CG_TRUE, CG_FALSE}) {
    SCOPED_TRACE(shadowing);
    const float marker[4] = {-1, -1, -1, -1};
    for (int reg = 0; reg < 8; ++reg) my_D3Ddevice->SetVertexShaderConstantF(reg, marker, 1);
    my_D3Ddevice->SetTexture(D3DVERTEXTEXTURESAMPLER0, nullptr);
    ASSERT_EQ(cgD3D9LoadProgram(vertex, shadowing, 0), D3D_OK);
    const float values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    D3DMATRIX m = {};
    EXPECT_EQ(cgD3D9SetUniform(tint, values), D3D_OK);
    EXPECT_EQ(cgD3D9SetUniform(matrix, values), D3D_OK);
    EXPECT_EQ(cgD3D9SetUniformMatrix(matrix, &m), D3D_OK);
    EXPECT_EQ(cgD3D9SetTexture(image, my_texture), D3D_OK);
    ASSERT_EQ(cgD3D9BindProgram(vertex), D3D_OK);
    // Register 0 is checked as well, though it belongs to offset: no value was set for that
    // uniform, so neither loading nor binding may write one.
    for (int reg = 0; reg < 8; ++reg)
      EXPECT_EQ(VertexRegister(reg), (std::array<float, 4>{-1, -1, -1, -1})) << "c" << reg;
    EXPECT_EQ(TextureOn(D3DVERTEXTEXTURESAMPLER0), nullptr);
    EXPECT_EQ(TextureOn(0), nullptr);
  }
  EXPECT_EQ(cgGetError(), CG_NO_ERROR);
  // The runtime must not hold a texture for a sampler that has no stage, so no reference is left
  // although the program still exists.
  EXPECT_EQ(quenvail::cg::LiveRuntimeObjects().textureReferences, 0);
  cgDestroyProgram(vertex);
}

// A vertex input without a semantic that is read takes the next free TEXCOORD usage: the
// parameter reports it, and the declaration must feed it.
TEST_F(CgBindingTest, SemanticlessVertexInputReportsTheUsageToDeclare) {
  CGprogram vertex = Compile(
      "struct prev { uniform sampler2D texture; float2 tex_coord; };\n"
      "void main(float3 p : POSITION, float2 tex : TEXCOORD0, prev PREV, prev PREV1,\n"
      "          out float4 op : POSITION, out float2 uv : TEXCOORD0) {\n"
      "  op = float4(p, 1);\n  uv = PREV.tex_coord + tex;\n}\n",
      CG_PROFILE_VS_3_0);
  // TEXCOORD0 is taken by tex, so PREV.tex_coord, which is read, gets TEXCOORD1. PREV1.tex_coord
  // is not read and keeps an empty semantic; the first declaration below passes without supplying
  // it.
  EXPECT_STREQ(cgGetParameterSemantic(cgGetNamedParameter(vertex, "PREV.tex_coord")), "TEXCOORD1");
  EXPECT_STREQ(cgGetParameterSemantic(cgGetNamedParameter(vertex, "PREV1.tex_coord")), "");
  const D3DVERTEXELEMENT9 tex0 = {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0};
  const D3DVERTEXELEMENT9 tex1 = {0, 20, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1};
  const DeclarationCase cases[] = {
      {"position and both texture coordinates", {kPosition, tex0, tex1}, CG_TRUE},
      {"without the reported usage", {kPosition, tex0}, CG_FALSE},
  };
  for (const DeclarationCase& c : cases) {
    std::vector<D3DVERTEXELEMENT9> declaration = c.elements;
    declaration.push_back(D3DDECL_END());
    EXPECT_EQ(cgD3D9ValidateVertexDeclaration(vertex, declaration.data()), c.valid) << c.name;
  }
  cgDestroyProgram(vertex);
}

// Counts the calls of the error callback. The callback is a plain function pointer, so the lambda
// that increments this cannot capture a local variable, and the count has to be a global.
int g_callbackErrors = 0;

// A device call that fails is reported: the call returns its result, cgD3D9GetLastError holds
// it and the runtime's error (and callback) say what failed.
TEST_F(CgBindingTest, FailingDeviceCallsAreReported) {
  IDirect3DTexture9* scratch = nullptr;  // the device refuses to bind scratch textures
  ASSERT_EQ(
      my_D3Ddevice->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &scratch, nullptr),
      D3D_OK);
  CGprogram pixel = Compile(kPixelProgram, CG_PROFILE_PS_3_0);
  CGparameter image = cgGetNamedParameter(pixel, "image");
  g_callbackErrors = 0;
  cgSetErrorCallback([] { ++g_callbackErrors; });

  // Without shadowing the device is called within SetTexture, so that call fails. With shadowing
  // the same call just stores the texture and succeeds, and the device's refusal comes out of
  // BindProgram with a different runtime error.
  ASSERT_EQ(cgD3D9LoadProgram(pixel, CG_FALSE, 0), D3D_OK);
  EXPECT_EQ(cgD3D9SetTexture(image, scratch), D3DERR_INVALIDCALL);
  EXPECT_EQ(cgD3D9GetLastError(), D3DERR_INVALIDCALL);
  EXPECT_EQ(cgGetError(), CG_INVALID_PARAMETER_ERROR);

  ASSERT_EQ(cgD3D9LoadProgram(pixel, CG_TRUE, 0), D3D_OK);
  EXPECT_EQ(cgD3D9SetTexture(image, scratch), D3D_OK);  // only shadowed so far
  EXPECT_EQ(cgD3D9BindProgram(pixel), D3DERR_INVALIDCALL);
  EXPECT_EQ(cgD3D9GetLastError(), D3DERR_INVALIDCALL);
  EXPECT_EQ(cgGetError(), CG_PROGRAM_BIND_ERROR);
  // Two failures, two callbacks: the unshadowed SetTexture and the bind. The shadowed SetTexture
  // must not have added one.
  EXPECT_EQ(g_callbackErrors, 2);

  // The callback belongs to the runtime and not to this context, so it would go on counting errors
  // in later tests if it stayed set.
  cgSetErrorCallback(nullptr);
  cgDestroyProgram(pixel);
  scratch->Release();
}

}  // namespace
}  // namespace demo_test
