#version 330 core
uniform vec4 qv_alphaTest;
uniform vec4 qv_target;
void qv_applyAlphaTest(float a) {
  int f = int(qv_alphaTest.x);
  float r = qv_alphaTest.y;
  bool pass = f == 8 || (f == 2 && a < r) || (f == 3 && a == r) || (f == 4 && a <= r) ||
              (f == 5 && a > r) || (f == 6 && a != r) || (f == 7 && a >= r);
  if (!pass) discard;
}
vec2 qv_vpos() { return vec2(gl_FragCoord.x - 0.5, qv_target.y - gl_FragCoord.y - 0.5); }
float qv_vface() { return gl_FrontFacing ? 1.0 : -1.0; }
#define qv_ddx(v) dFdx(v)
#define qv_ddy(v) (-dFdy(v))
uniform vec4 qv_pc[1];
#ifdef QV_UNWRITTEN_TEXCOORD0
const vec4 qv_v_TEXCOORD0 = vec4(0.0);
#else
in vec4 qv_v_TEXCOORD0;
#endif
layout(location = 0) out vec4 qv_oC0;
uniform sampler2D qv_s0;  // a
uniform sampler2D qv_s1;  // b
uniform sampler3D qv_s2;  // c
uniform samplerCube qv_s3;  // d
uniform sampler2D qv_s4;  // e
vec4 qv_texcubeproj(samplerCube s, vec4 t) { return texture(s, t.xyz / t.w); }
vec4 qv_texrect(sampler2D s, vec2 t) { return texture(s, t / vec2(textureSize(s, 0))); }
vec4 qv_texrect(sampler2D s, vec2 t, vec2 dx, vec2 dy) {
  vec2 size = vec2(textureSize(s, 0));
  return textureGrad(s, t / size, dx / size, dy / size);
}
vec4 qv_texrectproj(sampler2D s, vec3 t) { return qv_texrect(s, t.xy / t.z); }
vec4 qv_texrectproj(sampler2D s, vec4 t) { return qv_texrect(s, t.xy / t.w); }
vec4 qv_lookup0(sampler2D a0, vec4 a1) { return textureProjOffset(a0, a1 * vec4(1.0 / vec2(textureSize(a0, 0)), 1.0, 1.0), ivec2(2, 0)); }
vec4 cg_main(vec4 t) {
  return textureProj(qv_s0, t.xy.xyy * vec3(1.0, 0.0, 1.0)) + textureProjOffset(qv_s0, t.xyz.xzz * vec3(1.0, 0.0, 1.0), ivec2(1, 0)) + textureProj(qv_s1, t.xyz) + textureProj(qv_s1, t) + textureProjOffset(qv_s1, t, ivec2(1, 1)) + textureProj(qv_s2, t) + textureProjOffset(qv_s2, t, ivec3(-1, -1, -1)) + qv_texcubeproj(qv_s3, t) + qv_texrectproj(qv_s4, t.xyz) + qv_lookup0(qv_s4, t);
}
void main() {
  vec4 t = qv_v_TEXCOORD0;
  vec4 qv_result = cg_main(t);
  qv_applyAlphaTest(qv_result.w);
  qv_oC0 = qv_result;
}
