#version 330 core
uniform vec4 qv_posFixup;
vec4 qv_finishPosition(vec4 p) {
  p.xy += qv_posFixup.xy * p.w;
  p.z = p.z * qv_posFixup.z + p.w * qv_posFixup.w;
  return p;
}
uniform vec4 qv_vc[1];
layout(location = 0) in vec4 qv_in_POSITION;
out vec4 qv_v_TEXCOORD0;
uniform sampler2D qv_vs0;  // a
uniform sampler2D qv_vs1;  // b
uniform sampler3D qv_vs2;  // c
uniform sampler2D qv_vs3;  // e
vec2 qv_nonan(vec2 c) { return mix(c, vec2(0.0), isnan(c)); }
vec3 qv_nonan(vec3 c) { return mix(c, vec3(0.0), isnan(c)); }
vec4 qv_tex1dlod(sampler2D s, vec4 t) { return textureLod(s, qv_nonan(vec2(t.x, 0.0)), t.w); }
vec4 qv_texlod(sampler2D s, vec4 t) { return textureLod(s, qv_nonan(t.xy), t.w); }
vec4 qv_texlod(sampler3D s, vec4 t) { return textureLod(s, qv_nonan(t.xyz), t.w); }
vec4 qv_texlod(samplerCube s, vec4 t) { return textureLod(s, qv_nonan(t.xyz), t.w); }
vec4 qv_texrectlod(sampler2D s, vec4 t) {
  return textureLod(s, qv_nonan(t.xy / vec2(textureSize(s, 0))), t.w);
}
vec4 qv_lookup0(sampler2D a0, vec4 a1) { return textureLodOffset(a0, qv_nonan(vec2(a1.x, 0.0)), a1.w, ivec2(1, 0)); }
vec4 qv_lookup1(sampler2D a0, vec4 a1) { return textureLodOffset(a0, qv_nonan(a1.xy), a1.w, ivec2(1, 0)); }
vec4 qv_lookup2(sampler3D a0, vec4 a1) { return textureLodOffset(a0, qv_nonan(a1.xyz), a1.w, ivec3(-1, -1, -1)); }
vec4 qv_lookup3(sampler2D a0, vec4 a1) { return textureLodOffset(a0, qv_nonan(a1.xy / vec2(textureSize(a0, 0))), a1.w, ivec2(0, 2)); }
vec4 cg_main(vec4 p, out vec4 r) {
  r = qv_tex1dlod(qv_vs0, p) + qv_lookup0(qv_vs0, p) + qv_texlod(qv_vs1, p) + qv_lookup1(qv_vs1, p) + qv_texlod(qv_vs2, p) + qv_lookup2(qv_vs2, p) + qv_texrectlod(qv_vs3, p) + qv_lookup3(qv_vs3, p) + qv_lookup0(qv_vs0, p) + qv_texlod(qv_vs1, p);
  return p;
}
void main() {
  vec4 p = qv_in_POSITION;
  vec4 r;
  vec4 qv_result = cg_main(p, r);
  gl_Position = qv_finishPosition(qv_result);
  qv_v_TEXCOORD0 = r;
}
