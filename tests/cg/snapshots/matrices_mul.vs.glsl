#version 330 core
uniform vec4 qv_posFixup;
vec4 qv_finishPosition(vec4 p) {
  p.xy += qv_posFixup.xy * p.w;
  p.z = p.z * qv_posFixup.z + p.w * qv_posFixup.w;
  return p;
}
uniform vec4 qv_vc[7];
layout(location = 0) in vec4 qv_in_POSITION;
layout(location = 1) in vec4 qv_in_NORMAL;
out vec4 qv_v_TEXCOORD0;
mat4 worldViewProj;  // c0
mat3 normalMatrix;  // c4
vec4 cg_main(vec4 p, vec3 n, out vec3 oN) {
  mat2 r = mat2(0, 1, -1, 0);
  oN = n * normalMatrix + vec3(n.xy * r, 0) + normalMatrix * n * normalMatrix[1].y;
  return p * worldViewProj + (worldViewProj * p).x * worldViewProj[0][3] + transpose(worldViewProj)[2];
}
void main() {
  worldViewProj = mat4(qv_vc[0], qv_vc[1], qv_vc[2], qv_vc[3]);
  normalMatrix = mat3(qv_vc[4].xyz, qv_vc[5].xyz, qv_vc[6].xyz);
  vec4 p = qv_in_POSITION;
  vec3 n = qv_in_NORMAL.xyz;
  vec3 oN;
  vec4 qv_result = cg_main(p, n, oN);
  gl_Position = qv_finishPosition(qv_result);
  qv_v_TEXCOORD0 = vec4(oN, 1.0);
}
