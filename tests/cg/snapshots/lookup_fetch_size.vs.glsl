#version 330 core
uniform vec4 qv_posFixup;
vec4 qv_finishPosition(vec4 p) {
  p.xy += qv_posFixup.xy * p.w;
  p.z = p.z * qv_posFixup.z + p.w * qv_posFixup.w;
  return p;
}
uniform vec4 qv_vc[1];
layout(location = 0) in vec4 qv_in_POSITION;
layout(location = 1) in vec4 qv_in_TEXCOORD1;
out vec4 qv_v_TEXCOORD0;
uniform sampler2D qv_vs0;  // a
uniform sampler2D qv_vs1;  // b
uniform sampler3D qv_vs2;  // c
uniform sampler2D qv_vs3;  // e
vec4 qv_tex1dfetch(sampler2D s, ivec4 t) { return texelFetch(s, ivec2(t.x, 0), t.w); }
vec4 qv_texfetch(sampler2D s, ivec4 t) { return texelFetch(s, t.xy, t.w); }
vec4 qv_texfetch(sampler3D s, ivec4 t) { return texelFetch(s, t.xyz, t.w); }
vec4 qv_lookup0(sampler2D a0, ivec4 a1) { return texelFetchOffset(a0, ivec2(a1.x, 0), a1.w, ivec2(1, 0)); }
vec4 qv_lookup1(sampler2D a0, ivec4 a1) { return texelFetchOffset(a0, a1.xy, a1.w, ivec2(1, 0)); }
vec4 qv_lookup2(sampler3D a0, ivec4 a1) { return texelFetchOffset(a0, a1.xyz, a1.w, ivec3(0, 0, 1)); }
vec4 qv_lookup3(sampler2D a0, ivec4 a1) { return texelFetchOffset(a0, a1.xy, a1.w, ivec2(-1, 0)); }
vec4 cg_main(vec4 p, ivec4 i, out vec4 r) {
  r = qv_tex1dfetch(qv_vs0, i) + qv_lookup0(qv_vs0, i) + qv_texfetch(qv_vs1, i) + qv_lookup1(qv_vs1, i) + qv_texfetch(qv_vs2, i) + qv_lookup2(qv_vs2, i) + qv_texfetch(qv_vs3, i) + qv_lookup3(qv_vs3, i) + vec4(ivec3(textureSize(qv_vs0, 0).x, 0, 0).x) + vec4(ivec3(textureSize(qv_vs1, 1), 0).y) + vec4(textureSize(qv_vs2, 0).z) + vec4(ivec3(textureSize(qv_vs3, 0), 0).x);
  return p;
}
void main() {
  vec4 p = qv_in_POSITION;
  ivec4 i = ivec4(qv_in_TEXCOORD1);
  vec4 r;
  vec4 qv_result = cg_main(p, i, r);
  gl_Position = qv_finishPosition(qv_result);
  qv_v_TEXCOORD0 = r;
}
