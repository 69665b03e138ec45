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
uniform samplerCube qv_vs0;  // d
vec2 qv_nonan(vec2 c) { return mix(c, vec2(0.0), isnan(c)); }
vec3 qv_nonan(vec3 c) { return mix(c, vec3(0.0), isnan(c)); }
vec4 qv_tex1dlod(sampler2D s, vec4 t) { return textureLod(s, qv_nonan(vec2(t.x, 0.0)), t.w); }
vec4 qv_texlod(sampler2D s, vec4 t) { return textureLod(s, qv_nonan(t.xy), t.w); }
vec4 qv_texlod(sampler3D s, vec4 t) { return textureLod(s, qv_nonan(t.xyz), t.w); }
vec4 qv_texlod(samplerCube s, vec4 t) { return textureLod(s, qv_nonan(t.xyz), t.w); }
vec4 qv_texrectlod(sampler2D s, vec4 t) {
  return textureLod(s, qv_nonan(t.xy / vec2(textureSize(s, 0))), t.w);
}
vec4 cg_main(vec4 p, out vec4 r) {
  r = qv_texlod(qv_vs0, p) + vec4(ivec3(textureSize(qv_vs0, 0), 0).x);
  return p;
}
void main() {
  vec4 p = qv_in_POSITION;
  vec4 r;
  vec4 qv_result = cg_main(p, r);
  gl_Position = qv_finishPosition(qv_result);
  qv_v_TEXCOORD0 = r;
}
