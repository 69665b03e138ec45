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
vec4 weights[3];  // c0
uniform sampler2D qv_s0;  // image
vec2 qv_nonan(vec2 c) { return mix(c, vec2(0.0), isnan(c)); }
vec3 qv_nonan(vec3 c) { return mix(c, vec3(0.0), isnan(c)); }
float sum(float v[4]) {
  return v[0] + v[1] + v[2] + v[3];
}
vec4 cg_main(vec2 uv) {
  vec2 taps[3] = vec2[3](vec2(-1, 0), vec2(0, 0), vec2(1, 0));
  float v[4] = float[4](1.0, 2.0, 3.0, 4.0);
  vec4 c = vec4(0);
  for (int i = 0; i < 3; i++) {
    c += texture(qv_s0, qv_nonan(uv + taps[i] / 256.0)) * weights[i];
  }
  return c * sum(v);
}
void main() {
  for (int qv_i = 0; qv_i < 3; ++qv_i) weights[qv_i] = qv_pc[0 + qv_i];
  vec2 uv = qv_v_TEXCOORD0.xy;
  vec4 qv_result = cg_main(uv);
  qv_applyAlphaTest(qv_result.w);
  qv_oC0 = qv_result;
}
