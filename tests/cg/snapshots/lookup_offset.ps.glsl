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
uniform sampler2D qv_s3;  // e
vec2 qv_nonan(vec2 c) { return mix(c, vec2(0.0), isnan(c)); }
vec3 qv_nonan(vec3 c) { return mix(c, vec3(0.0), isnan(c)); }
vec4 qv_lookup0(sampler2D a0, vec2 a1) { return textureOffset(a0, qv_nonan(a1 / vec2(textureSize(a0, 0))), ivec2(1, -1)); }
vec4 qv_lookup1(sampler2D a0, vec3 a1) { return textureOffset(a0, qv_nonan(a1.xy / vec2(textureSize(a0, 0))), ivec2(3, 3)); }
vec4 cg_main(vec4 t) {
  ivec2 o = ivec2(1, -1);
  return textureOffset(qv_s0, qv_nonan(vec2(t.x, 0.0)), ivec2(1, 0)) + textureOffset(qv_s0, qv_nonan(vec2(t.xy.x, 0.0)), ivec2(-2, 0)) + textureOffset(qv_s1, qv_nonan(t.xy), ivec2(1, -1)) + textureOffset(qv_s1, qv_nonan(t.xyz.xy), ivec2(3, -1)) + textureOffset(qv_s2, qv_nonan(t.xyz), ivec3(1, 0, -1)) + qv_lookup0(qv_s3, t.xy) + qv_lookup1(qv_s3, t.xyz);
}
void main() {
  vec4 t = qv_v_TEXCOORD0;
  vec4 qv_result = cg_main(t);
  qv_applyAlphaTest(qv_result.w);
  qv_oC0 = qv_result;
}
