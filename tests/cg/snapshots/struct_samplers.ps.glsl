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
uniform vec4 qv_pc[3];
#ifdef QV_UNWRITTEN_TEXCOORD0
const vec4 qv_v_TEXCOORD0 = vec4(0.0);
#else
in vec4 qv_v_TEXCOORD0;
#endif
layout(location = 0) out vec4 qv_oC0;
struct qv_t_layer {
  vec2 size;
  vec2 texel;
};
struct qv_t_cg_input {
  vec2 video_size;
};
qv_t_layer BASE;  // c0
uniform sampler2D qv_s0;  // BASE.image
qv_t_cg_input ORIG;  // c2
uniform sampler2D qv_s3;  // ORIG.texture
vec2 qv_nonan(vec2 c) { return mix(c, vec2(0.0), isnan(c)); }
vec3 qv_nonan(vec3 c) { return mix(c, vec3(0.0), isnan(c)); }
vec4 look(qv_t_layer l, sampler2D qv_p0_l, vec2 uv) {
  return texture(qv_p0_l, qv_nonan(uv * l.size + l.texel));
}
vec4 cg_main(vec2 uv) {
  return look(BASE, qv_s0, uv) + texture(qv_s3, qv_nonan(uv / ORIG.video_size));
}
void main() {
  BASE.size = qv_pc[0].xy;
  BASE.texel = qv_pc[1].xy;
  ORIG.video_size = qv_pc[2].xy;
  vec2 uv = qv_v_TEXCOORD0.xy;
  vec4 qv_result = cg_main(uv);
  qv_applyAlphaTest(qv_result.w);
  qv_oC0 = qv_result;
}
