#include "shaders.h"

#include <cstdio>

#include "device.h"

const D3DVERTEXELEMENT9 declaration[4] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    D3DDECL_END(),
};

ShaderSet my_shaderSet = {};
IDirect3DVertexDeclaration9* my_vertexDeclaration = nullptr;

namespace {

// The C run-time's assertion report, made when a check starts failing; the program goes on,
// so the user can fix the shader file and see the next frame recover. Returns whether the check
// fails now. The report quotes each check as written, so the formatter leaves one alone below.
bool ReportCheck(bool holds, const char* text, int line, bool wasFailing) {
  if (!holds && !wasFailing) {
    std::fprintf(stderr, "Assertion failed: %s, file main, line %d\n", text, line);
    std::fflush(stderr);
  }
  return !holds;
}

#define SHADER_CHECK(expression)                                                          \
  do {                                                                                    \
    static bool failing = false;                                                          \
    failing = ReportCheck(static_cast<bool>(expression), #expression, __LINE__, failing); \
  } while (false)
// clang-format off
void CheckVertexDeclaration(CGprogram my_CGprogram_vertex) {
  SHADER_CHECK(cgD3D9ValidateVertexDeclaration( my_CGprogram_vertex, declaration ));
}
// clang-format on
void CheckParameterSizes(CGparameter my_CGparam_worldViewProj, CGparameter my_CGparam_worldViewInv,
                         CGparameter my_CGparam_eyePosition, CGparameter my_CGparam_lightVector) {
  SHADER_CHECK(cgD3D9TypeToSize(cgGetParameterType(my_CGparam_worldViewProj)) == 16);
  SHADER_CHECK(cgD3D9TypeToSize(cgGetParameterType(my_CGparam_worldViewInv)) == 16);
  SHADER_CHECK(cgD3D9TypeToSize(cgGetParameterType(my_CGparam_eyePosition)) == 4);
  SHADER_CHECK(cgD3D9TypeToSize(cgGetParameterType(my_CGparam_lightVector)) == 4);
}

}  // namespace

void CreateShaderPrograms() {
  ShaderSet& s = my_shaderSet;
  s.my_CGcontext = cgCreateContext();

  cgD3D9SetDevice(nullptr);
  cgD3D9SetDevice(my_D3Ddevice);

  s.my_CGprofile_vertex = cgD3D9GetLatestVertexProfile();
  s.my_CGprofile_pixel = cgD3D9GetLatestPixelProfile();

  s.my_CGoptions_vertex = cgD3D9GetOptimalOptions(s.my_CGprofile_vertex);
  s.my_CGoptions_pixel = cgD3D9GetOptimalOptions(s.my_CGprofile_pixel);

  s.my_CGprogram_vertex =
      cgCreateProgramFromFile(s.my_CGcontext, CG_SOURCE, "vertex_shader.cg", s.my_CGprofile_vertex,
                              "main", s.my_CGoptions_vertex);
  s.my_CGprogram_pixel =
      cgCreateProgramFromFile(s.my_CGcontext, CG_SOURCE, "pixel_shader.cg", s.my_CGprofile_pixel,
                              "main", s.my_CGoptions_pixel);

  CheckVertexDeclaration(s.my_CGprogram_vertex);

  my_D3Ddevice->CreateVertexDeclaration(declaration, &my_vertexDeclaration);

  cgD3D9LoadProgram(s.my_CGprogram_vertex, CG_TRUE, 0);
  cgD3D9LoadProgram(s.my_CGprogram_pixel, CG_TRUE, 0);

  s.my_CGparam_testTexture = cgGetNamedParameter(s.my_CGprogram_pixel, "testTexture");
  s.my_CGparam_worldViewProj = cgGetNamedParameter(s.my_CGprogram_vertex, "worldViewProj");
  s.my_CGparam_worldViewInv = cgGetNamedParameter(s.my_CGprogram_vertex, "worldViewInv");
  s.my_CGparam_eyePosition = cgGetNamedParameter(s.my_CGprogram_vertex, "eyePosition");
  s.my_CGparam_lightVector = cgGetNamedParameter(s.my_CGprogram_vertex, "lightVector");

  CheckParameterSizes(s.my_CGparam_worldViewProj, s.my_CGparam_worldViewInv,
                      s.my_CGparam_eyePosition, s.my_CGparam_lightVector);
}

void SetShaderParameters(const FrameTransforms& transforms) {
  ShaderSet& s = my_shaderSet;
  // The fourth components: the eye is a point, the light a direction.
  const float eye[4] = {transforms.eye.x, transforms.eye.y, transforms.eye.z, 1.0f};
  const float light[4] = {transforms.light.x, transforms.light.y, transforms.light.z, 0.0f};

  cgD3D9SetUniformMatrix(s.my_CGparam_worldViewProj, &transforms.worldViewProj);
  cgD3D9SetUniformMatrix(s.my_CGparam_worldViewInv, &transforms.worldViewInv);
  cgD3D9SetUniform(s.my_CGparam_eyePosition, eye);
  cgD3D9SetUniform(s.my_CGparam_lightVector, light);
  cgD3D9SetTexture(s.my_CGparam_testTexture, my_texture);

  cgD3D9BindProgram(s.my_CGprogram_vertex);
  cgD3D9BindProgram(s.my_CGprogram_pixel);
}

void DestroyShaderPrograms() {
  ShaderSet& s = my_shaderSet;
  cgDestroyProgram(s.my_CGprogram_vertex);
  cgDestroyProgram(s.my_CGprogram_pixel);
  cgDestroyContext(s.my_CGcontext);
  s = {};  // as before the first frame: no stale handle to be taken for a live one
}
