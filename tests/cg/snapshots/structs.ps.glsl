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
uniform vec4 qv_pc[2];
#ifdef QV_UNWRITTEN_TEXCOORD0
const vec4 qv_v_TEXCOORD0 = vec4(0.0);
#else
in vec4 qv_v_TEXCOORD0;
#endif
layout(location = 0) out vec4 qv_oC0;
struct qv_t_Light {
  vec3 dir;
  vec4 colour;
};
struct qv_t_Surface {
  vec3 normal;
  float shine;
};
qv_t_Light light;  // c0
qv_t_Surface surfaceAt(vec3 n) {
  qv_t_Surface s;
  s.normal = normalize(n);
  s.shine = 8.0;
  return s;
}
vec4 cg_main(vec3 n) {
  qv_t_Surface s = surfaceAt(n);
  qv_t_Light l = light;
  float d = max(dot(s.normal, l.dir), 0.0);
  return l.colour * d + pow(abs(d), s.shine);
}
void main() {
  light.dir = qv_pc[0].xyz;
  light.colour = qv_pc[1];
  vec3 n = qv_v_TEXCOORD0.xyz;
  vec4 qv_result = cg_main(n);
  qv_applyAlphaTest(qv_result.w);
  qv_oC0 = qv_result;
}
