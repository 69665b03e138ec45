#version 330 core
uniform vec4 qv_posFixup;
vec4 qv_finishPosition(vec4 p) {
  p.xy += qv_posFixup.xy * p.w;
  p.z = p.z * qv_posFixup.z + p.w * qv_posFixup.w;
  return p;
}
uniform vec4 qv_vc[1];
layout(location = 0) in vec4 qv_in_POSITION;
layout(location = 1) in vec4 qv_in_NORMAL;
layout(location = 2) in vec4 qv_in_TEXCOORD0;
out vec4 qv_v_TEXCOORD0;
out vec4 qv_v_TEXCOORD1;
out vec4 qv_v_TEXCOORD2;
struct qv_t_v2f {
  vec4 pos;
  vec2 uv;
  vec4 tint;
  vec3 normal;
};
qv_t_v2f cg_main(vec4 p, vec3 n, vec2 uv) {
  qv_t_v2f o;
  o.pos = p;
  o.uv = uv;
  o.tint = vec4(uv, 0, 1);
  o.normal = n;
  return o;
}
void main() {
  vec4 p = qv_in_POSITION;
  vec3 n = qv_in_NORMAL.xyz;
  vec2 uv = qv_in_TEXCOORD0.xy;
  qv_t_v2f qv_result = cg_main(p, n, uv);
  gl_Position = qv_finishPosition(qv_result.pos);
  qv_v_TEXCOORD0 = vec4(qv_result.uv, 0.0, 1.0);
  qv_v_TEXCOORD1 = qv_result.tint;
  qv_v_TEXCOORD2 = vec4(qv_result.normal, 1.0);
}
