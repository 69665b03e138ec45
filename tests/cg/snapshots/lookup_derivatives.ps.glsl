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
vec2 qv_nonan(vec2 c) { return mix(c, vec2(0.0), isnan(c)); }
vec3 qv_nonan(vec3 c) { return mix(c, vec3(0.0), isnan(c)); }
vec4 qv_texrect(sampler2D s, vec2 t) {
  return texture(s, qv_nonan(t / vec2(textureSize(s, 0))));
}
vec4 qv_texrect(sampler2D s, vec2 t, vec2 dx, vec2 dy) {
  vec2 size = vec2(textureSize(s, 0));
  return textureGrad(s, qv_nonan(t / size), dx / size, dy / size);
}
vec4 qv_texrectproj(sampler2D s, vec3 t) { return qv_texrect(s, t.xy / t.z); }
vec4 qv_texrectproj(sampler2D s, vec4 t) { return qv_texrect(s, t.xy / t.w); }
vec4 qv_lookup0(sampler2D a0, vec3 a1, vec2 a2, vec2 a3) { return textureGradOffset(a0, qv_nonan(a1.xy / vec2(textureSize(a0, 0))), a2 / vec2(textureSize(a0, 0)), a3 / vec2(textureSize(a0, 0)), ivec2(0, 1)); }
vec4 cg_main(vec4 t) {
  vec2 dx = qv_ddx(t.xy);
  vec2 dy = qv_ddy(t.xy);
  return textureGrad(qv_s0, qv_nonan(vec2(t.x, 0.0)), vec2(dx.x, 0.0), vec2(dy.x, 0.0)) + textureGradOffset(qv_s0, qv_nonan(vec2(t.xy.x, 0.0)), vec2(dx.x, 0.0), vec2(dy.x, 0.0), ivec2(1, 0)) + textureGrad(qv_s1, qv_nonan(t.xy), dx, dy) + textureGradOffset(qv_s1, qv_nonan(t.xyz.xy), dx, dy, ivec2(1, 0)) + textureGrad(qv_s1, qv_nonan(t.xy), dx, dy) + textureGradOffset(qv_s2, qv_nonan(t.xyz), t.xyz, t.zyx, ivec3(1, 1, 1)) + textureGrad(qv_s3, qv_nonan(t.xyz), t.xyz, t.zyx) + textureGrad(qv_s3, qv_nonan(t.xyz), t.xyz, t.zyx) + qv_texrect(qv_s4, t.xy, dx, dy) + qv_lookup0(qv_s4, t.xyz, dx, dy);
}
void main() {
  vec4 t = qv_v_TEXCOORD0;
  vec4 qv_result = cg_main(t);
  qv_applyAlphaTest(qv_result.w);
  qv_oC0 = qv_result;
}
