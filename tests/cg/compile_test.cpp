// Programs that must compile (their GLSL accepted by glslangValidator and by the real driver)
// and broken ones with the diagnostic they must give.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string_view>

#include "cg_support.h"

namespace {

using cgtest::Profile;

// One program and the profile it is compiled for. The name becomes the last part of the test's
// name, so it has to be unique within its table and hold only letters, digits and underscores. The
// tests over this table pass no entry name, so each source has to define `main`.
struct Program {
  const char* name;
  Profile profile;
  const char* source;
};

// Short forms that keep the table rows readable. The tests below compare a row's profile with
// VS_3_0 and treat any other value as a pixel program, so a third profile would need those
// comparisons changed as well.
constexpr Profile VS = Profile::VS_3_0;
constexpr Profile PS = Profile::PS_3_0;

// Each row is run by three tests: glslangValidator, the text contract and the driver. Many rows
// sit just inside a limit whose other side is a row of the failing tables.
// SixteenTexcoordNamesWithinTheRegisterCount writes TEXCOORD15, 9 and 12 but takes only four
// registers with the position, because a semantic's number is not a register count.
// VertexSamplersOnlyPixelCodeReads declares more samplers than a vertex program has registers and
// names TEXUNIT0 twice; it compiles because only `h` is read by code the entry reaches. Removing
// such reads or adding others changes what a row proves.
const Program kGoodPrograms[] = {
    {"DemoVertex", VS, R"(
void main(float3 position : POSITION, float3 normal : NORMAL, float4 color : COLOR0,
          uniform float4x4 worldViewProj, uniform float4x4 worldViewInv,
          uniform float4 eyePosition, uniform float4 lightVector,
          out float4 oPosition : POSITION, out float4 oColor : COLOR0,
          out float2 oTexCoord : TEXCOORD0) {
  oPosition = mul(worldViewProj, float4(position, 1));
  float3 n = normalize(mul(float4(normal, 0), worldViewInv).xyz);
  float3 r = reflect(normalize(position - eyePosition.xyz), n);
  float d = max(dot(n, lightVector.xyz), 0);
  oColor = color * d + pow(saturate(dot(r, lightVector.xyz)), 16);
  oTexCoord = r.xy * 0.5 + 0.5;
})"},
    {"DemoPixel", PS, R"(
float4 main(float4 color : COLOR0, float2 uv : TEXCOORD0, uniform sampler2D testTexture) : COLOR {
  return tex2D(testTexture, uv) * color;
})"},
    {"GlobalUniformsAndStructOutput", VS, R"(
float4x4 worldViewProj;
uniform float4 tint : register(c10);
struct VOut { float4 pos : POSITION; float4 color : COLOR0; float2 uv : TEXCOORD3; float fog : FOG; };
VOut main(float4 p : POSITION, float2 uv : TEXCOORD0) {
  VOut o;
  o.pos = mul(p, worldViewProj);
  o.color = tint;
  o.uv = uv;
  o.fog = o.pos.z;
  return o;
})"},
    {"StructInputAndPointSize", VS, R"(
struct VIn { float4 pos : POSITION; float3 n : NORMAL; float4 w : BLENDWEIGHT; float4 t : TANGENT;
             float4 b : BINORMAL; float4 i : BLENDINDICES; float s : PSIZE; float4 c1 : COLOR1; };
void main(VIn IN, out float4 pos : POSITION, out float size : PSIZE, out float4 c : COLOR1) {
  pos = IN.pos + float4(IN.n, 0) + IN.w + IN.t + IN.b + IN.i;
  size = IN.s;
  c = IN.c1;
})"},
    {"MatrixForms", VS, R"(
uniform float3x4 bones[4];
uniform float4x3 m43;
uniform float2x2 m22;
void main(float4 p : POSITION, float4 idx : BLENDINDICES, out float4 o : POSITION,
          out float4 c : COLOR0) {
  float3 skinned = mul(bones[(int)idx.x], p);
  float3 back = mul(m43, skinned.xyz);
  float4x4 cw = float4x4(p, p, p, p) * float4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  float2x2 sq = mul(m22, transpose(m22));
  float3x3 upper = (float3x3)cw;
  o = float4(mul(back, upper), determinant(sq));
  c = float4(cw._m00_m11_m22_m33) + cw[2] + float4(sq._11_12_21, sq[1][1]);
  c.x += upper._m21;
})"},
    {"SwizzlesAndMasks", PS, R"(
float4 main(float4 c : COLOR0) : COLOR {
  float4 v = c.wzyx;
  v.xz = c.rr;
  v.w = v.x;
  float s = 2;
  float3 t = s.xxx + v.bgr + c.xxy;
  float1 one = t.z;
  v.yzw = t.zyx * one;
  return v;
})"},
    {"ConversionsAndTruncation", PS, R"(
float4 main(float4 c : COLOR0) : COLOR {
  float3 t = c;          // truncation
  int i = 2.7;
  bool b = i;
  half h = b;
  fixed f = h + i;
  float2 v = 1;
  float4 w = float4(t, i) + b + f + v.x;
  w.xy += t;             // truncation
  return w * (float)i;
})"},
    {"ComparisonsAndTernary", PS, R"(
float4 main(float4 c : COLOR0) : COLOR {
  bool4 gt = c > 0.5;
  bool4 both = gt && (c < 0.9);
  bool4 either = !gt || both;
  float4 r = either ? c : 1 - c;
  int2 k = c.xy > c.zw ? int2(1, 2) : int2(3, 4);
  return (any(gt) && all(either)) ? r + k.x : r - k.y + (c == c) + (c != c.wzyx);
})"},
    {"LoopsAndControl", PS, R"(
float4 main(float2 uv : TEXCOORD0) : COLOR {
  float4 acc = 0;
  for (int i = 0, j = 4; i < 4; i++, j--) {
    if (i == 2) continue;
    acc.x += i * j;
  }
  int k = 0;
  while (true) { if (++k > 3) break; }
  do { k--; } while (k > 0);
  for (;;) { acc.y += 1; if (acc.y > 2) break; }
  if (uv.x < 0) discard; else acc.z = k;
  return acc;
})"},
    {"UserFunctionsOverloadsDefaults", PS, R"(
float scale(float x, float by = 2) { return x * by; }
float2 scale(float2 x) { return x * 3; }
half scale(half x, half by) { return x / by; }
void split(float4 v, out float2 a, out float2 b) { a = v.xy; b = v.zw; }
void bump(inout float4 v) { v += 1; }
struct Pair { float a; float b; };
Pair make(float a) { Pair p; p.a = a; p.b = -a; return p; }
float twice(float x);
float4 main(float4 c : COLOR0) : COLOR {
  float2 a, b;
  split(c, a, b);
  bump(c);
  Pair p = make(scale(c.x) + scale(half(c.y), half(2)));
  return float4(scale(a), p.a + p.b, twice(b.y));
}
float twice(float x) { return x + x; })"},
    {"StandardLibrary", PS, R"(
float4 main(float4 c : COLOR0, float3 n : TEXCOORD0) : COLOR {
  float4 r = abs(c) + acos(c) + asin(c) + atan(c) + atan2(c, c.wzyx) + ceil(c) + clamp(c, 0, 1);
  r += cos(c) + cosh(c) + degrees(c) + exp(c) + exp2(c) + floor(c) + fmod(c, 0.3) + frac(c);
  r += ldexp(c, 2) + lerp(c, 1 - c, 0.25) + log(c) + log10(c) + log2(c) + max(c, 0.5);
  r += min(c, 0.5) + pow(c, 2) + radians(c) + round(c) + rsqrt(c) + saturate(c) + sign(c);
  r += sin(c) + sinh(c) + smoothstep(0, 1, c) + sqrt(c) + step(0.5, c) + tan(c) + tanh(c);
  r.xyz += cross(n, c.xyz) + faceforward(n, c.xyz, n) + reflect(n, c.xyz) + refract(n, c.xyz, 0.9);
  r.x += distance(c, r) + dot(c, r) + length(n) + normalize(n).x;
  r += lit(c.x, c.y, c.z) + isfinite(c) + isinf(c) + isnan(c);
  float e, s, k, ip;
  r.x += frexp(c.x, e) + e + modf(c.y, ip) + ip;
  sincos(c.z, s, k);
  r += ddx(c) + ddy(c) + s + k;
  clip(c.w - 0.1);
  return r;
})"},
    {"TextureForms", PS, R"(
sampler1D s1;
sampler2D s2 : register(s3);
sampler3D s3 : TEXUNIT5;
samplerCUBE sc;
float4 main(float4 t : TEXCOORD0) : COLOR {
  float4 r = tex1D(s1, t.x) + tex1D(s1, t.x, 0.1, 0.1) + tex1Dproj(s1, t.xy) + tex1Dlod(s1, t) +
             tex1Dbias(s1, t) + tex1Dgrad(s1, t.x, 0.1, 0.1);
  r += tex2D(s2, t.xy) + tex2D(s2, t.xy, ddx(t.xy), ddy(t.xy)) + tex2Dproj(s2, t.xyz) +
       tex2Dproj(s2, t) + tex2Dlod(s2, t) + tex2Dbias(s2, t) + tex2Dgrad(s2, t.xy, t.zw, t.wz);
  r += tex3D(s3, t.xyz) + tex3D(s3, t.xyz, t.xyz, t.xyz) + tex3Dproj(s3, t) + tex3Dlod(s3, t) +
       tex3Dbias(s3, t) + tex3Dgrad(s3, t.xyz, t.xyz, t.xyz);
  r += texCUBE(sc, t.xyz) + texCUBE(sc, t.xyz, t.xyz, t.xyz) + texCUBEproj(sc, t) +
       texCUBElod(sc, t) + texCUBEbias(sc, t) + texCUBEgrad(sc, t.xyz, t.xyz, t.xyz);
  return r;
})"},
    // The vertex program the driver test pairs it with writes no TEXCOORD0, so t reads 0 and the
    // projections divide 0 by 0: llvmpipe's sampling code died of SIGILL on these NaNs.
    {"LookupsAtNanCoordinates", PS, R"(
sampler1D s1;
sampler2D s2 : register(s3);
sampler3D s3 : TEXUNIT5;
samplerCUBE sc;
float4 main(float4 t : TEXCOORD0) : COLOR {
  float4 r = tex1D(s1, t.x) + tex1Dproj(s1, t.xy) + tex1Dlod(s1, t) + tex1Dbias(s1, t);
  r += tex2D(s2, float2(0.5, 0.25)) + tex2D(s2, t.xy, ddx(t.xy), ddy(t.xy)) +
       tex2Dproj(s2, t.xyz) + tex2Dproj(s2, t) + tex2Dlod(s2, t) + tex2Dbias(s2, t);
  r += tex3D(s3, t.xyz) + tex3D(s3, t.xyz, t.xyz, t.xyz) + tex3Dproj(s3, t) + tex3Dlod(s3, t);
  r += texCUBE(sc, t.xyz) + texCUBEproj(sc, t) + texCUBElod(sc, t) + texCUBEbias(sc, t);
  return r;
})"},
    {"PixelSystemInputsAndOutputs", PS, R"(
struct POut { float4 c0 : COLOR0; float4 c1 : COLOR1; float4 c2 : COLOR2; float4 c3 : COLOR3;
              float depth : DEPTH; };
POut main(float2 vpos : VPOS, float face : VFACE, float4 wpos : WPOS, float fog : FOG,
          float3 color : COLOR1) {
  POut o;
  o.c0 = float4(vpos, face, 1);
  o.c1 = wpos;
  o.c2 = fog;
  o.c3 = float4(color, 1);
  o.depth = 0.5;
  return o;
})"},
    {"GlobalsStaticConstArrays", PS, R"(
static const float weights[3] = { 0.25, 0.5, 0.25 };
static float3 offsets[2] = { float3(1, 0, 0), { 0, 1, 0 } };
const float2x2 rot = { 0, 1, -1, 0 };
struct Light { float3 dir; float4 color; };
uniform Light lights[2];
uniform float4 colors[3] : register(c8);
typedef float3 vec3type;
float4 main(float2 uv : TEXCOORD0) : COLOR {
  vec3type sum = 0;
  for (int i = 0; i < 3; i++) sum += weights[i] * colors[i].rgb;
  sum += offsets[1] + lights[1].dir * lights[0].color.rgb;
  return float4(sum + float3(mul(rot, uv), 0), 1);
})"},
    {"AnnotationsSamplerStateAndSemanticRegisters", PS, R"(
texture tex <string ResourceName = "image.bmp";>;
sampler2D s = sampler_state { Texture = <tex>; MinFilter = Linear; };
uniform float4 k : C2 <string UIName = "k";>;
float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(s, uv) * k; })"},
    {"NamesThatAreGlslWords", PS, R"(
struct input { float4 output; float filter; };
float4 fract(float4 input) { return input * 2; }
input make(float4 v) { input i; i.output = v; i.filter = 1; return i; }
float4 main(float4 output : COLOR0) : COLOR {
  float4 mix = output, sample = 1, smooth = 2, gl_thing = 3, qv_v = 4;
  input in0 = make(mix);
  return fract(mix) + sample + smooth + gl_thing + qv_v + lerp(mix, sample, 0.5) + in0.output;
})"},
    {"SamplersThroughFunctionsAndUniformStructParameter", PS, R"(
struct Material { float4 tint; float3x3 rotate; };
float4 shade(sampler2D s, float2 uv, Material m) { return tex2D(s, mul(m.rotate, float3(uv, 1)).xy) * m.tint; }
float4 main(float2 uv : TEXCOORD0, uniform sampler2D image, uniform Material material) : COLOR {
  return shade(image, uv, material);
})"},
    {"PreprocessedProgram", PS, R"(
#define SCALE(x) ((x) * 2)
#if defined(SCALE) && 1
float4 main(float4 c : COLOR0) : COLOR { return SCALE(c); }
#else
#error no
#endif
)"},
    {"InOutEntryParameterAndDefaultOutputs", VS, R"(
void main(inout float4 pos : POSITION, inout float4 color : COLOR0, float2 uv : TEXCOORD0,
          out float3 t : TEXCOORD1) {
  pos.xy += uv;
  color = color.bgra;
  t = pos.xyz;
})"},
    {"IntegerArithmetic", PS, R"(
float4 main(float4 c : COLOR0) : COLOR {
  int a = 7, b = 2;
  int3 v = int3(a / b, a % b, (a << 1) | (b & 1));
  v += ~b ^ a;
  float4 r = float4(v, a >> 1);
  r.x %= 2.0;
  return r + c;
})"},
    {"LaterSpellingsOfPositionAndTargets", PS, R"(
void main(float4 p : SV_POSITION, float2 uv : TEXCOORD0, out float4 a : SV_Target,
          out float4 b : sv_target1, out float4 c : SV_TARGET3) {
  a = p * uv.x;
  b = a.yzwx;
  c = 1;
})"},
    {"VertexClipPositionAsSvPosition", VS, R"(
float4 main(float4 p : POSITION) : sv_position { return p; })"},
    {"UnreservedWordsAsNames", PS, R"(
struct input { float2 uv : TEXCOORD0; };
struct varying { float4 c : COLOR0; };
float4 f(input i, varying v) { return i.uv.xyxy + v.c; }
float4 main(input input, varying v) : COLOR {
  float4 varying = f(input, v);
  float output = 2, sample = 3, filter = 4;
  return varying + input.uv.x + output * sample * filter;
})"},
    {"LocalStructsOfOneNameInTwoFunctions", PS, R"(
float f() { struct T { float a; }; T t; t.a = 1; return t.a; }
float g() { struct T { float2 b; }; T t; t.b = 2; return t.b.y; }
float4 main() : COLOR { return f() + g(); })"},
    {"StructTagWhereAVariableHidesTheName", PS, R"(
struct light { float4 color; };
uniform light light;
float4 shade(struct light l) { return l.color; }
float4 main() : COLOR { return shade(light); })"},
    {"LocalSamplersStandForTheirSampler", PS, R"(
float4 pick(sampler2D s, float2 uv) { sampler2D local = s; return tex2D(local, uv); }
float4 main(float2 uv : TEXCOORD0, uniform sampler2D first, uniform sampler2D second) : COLOR {
  sampler2D a = first;
  sampler2D b;
  b = second;
  sampler2D c = b;
  return tex2D(a, uv) + pick(c, uv);
})"},
    {"LocalSamplerInALoopHeader", PS, R"(
float4 main(float2 uv : TEXCOORD0, uniform sampler2D s) : COLOR {
  float4 sum = 0;
  for (sampler2D t = s; sum.x < 1; sum += 0.5) sum += tex2D(t, uv);
  return sum;
})"},
    {"GlobalSamplerGivenTheSameAgainAfterARead", PS, R"(
sampler2D g;
float4 main(float2 uv : TEXCOORD0, uniform sampler2D a) : COLOR {
  g = a;
  float4 c = tex2D(g, uv);
  g = a;
  return c + tex2D(g, uv);
})"},
    {"SamplerGivenInALoopHeader", PS, R"(
struct layer { float2 k; sampler2D image; };
float4 main(float2 uv : TEXCOORD0, uniform sampler2D s, uniform layer L) : COLOR {
  float4 sum = 0;
  sampler2D t;
  layer m;
  for (t = s; sum.x < 1; sum += 0.5) sum += tex2D(t, uv);
  for (m = L; sum.x < 2; sum += 0.5) sum += tex2D(m.image, uv * m.k);
  return sum;
})"},
    {"StructDefinedTwiceTheSame", PS, R"(
struct S { float4 a : COLOR0; float b; };
struct S { float4 a : COLOR0; float b; };
float4 main(S s) : COLOR { return s.a; })"},
    {"SemanticlessMembersBetweenTheStages", VS, R"(
struct v2f { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 t1; float4 t2; float3 t3;
             float4 c : COLOR0; bool flag; };
v2f main(float4 p : POSITION, float2 uv : TEXCOORD0) {
  v2f o;
  o.pos = p;
  o.uv = uv;
  o.t1 = p * 2;
  o.t2 = p.yxzw;
  o.t3 = p.xyz;
  o.c = 1;
  o.flag = true;
  return o;
})"},
    {"UnreadInputMembersNeedNoSemantic", PS, R"(
struct v2f { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 t1; float4 t2; bool dummy;
             float4x4 neverRead; };
float4 main(v2f IN) : COLOR { return IN.t2 + IN.uv.x; })"},
    {"SixteenTexcoordNamesWithinTheRegisterCount", VS, R"(
void main(float4 p : POSITION, out float4 o : POSITION, out float4 a : TEXCOORD15,
          out float4 b : TEXCOORD9, out float4 c : TEXCOORD12) {
  o = p;
  a = b = c = p;
})"},
    {"StructSamplersPassedToHelpers", PS, R"(
struct layer { float2 size; sampler2D image; float2 texel; };
struct pair { layer a; sampler2D extra : TEXUNIT4; };
float4 look(layer l, float2 uv) { return tex2D(l.image, uv * l.size + l.texel); }
float4 both(pair p, float2 uv) { return look(p.a, uv) + tex2D(p.extra, uv); }
float4 main(float2 uv : TEXCOORD0, uniform pair P, uniform layer texture) : COLOR {
  return both(P, uv) + look(texture, uv) + look(P.a, uv.yx);
})"},
    {"MatrixVaryingsOut", VS, R"(
struct v2f { float4 pos : POSITION; float3x3 tbn : TEXCOORD1; half2x4 h; fixed2x2 f;
             float1x3 single : COLOR0; };
v2f main(float4 p : POSITION, float3 n : NORMAL, out int2x3 counts : TEXCOORD10) {
  v2f o;
  o.pos = p;
  o.tbn = float3x3(n, n.yzx, n.zxy);
  o.h = half2x4(p, p.wzyx);
  o.f = fixed2x2(p.xy, p.zw);
  o.single = float1x3(p.xyz);
  counts = int2x3(1, 2, 3, 4, 5, 6);
  return o;
})"},
    {"MatrixVaryingsIn", PS, R"(
struct v2f { float4 pos : POSITION; float3x3 tbn : TEXCOORD1; half2x4 h; fixed2x2 f;
             float1x3 single : COLOR0; };
float4 main(v2f IN, int2x3 counts : TEXCOORD10) : COLOR {
  return float4(mul(IN.tbn, IN.single[0]), 1) + IN.h[1] + IN.f[1].xyxy + counts[1].xyzx;
})"},
    {"MatrixVertexInput", VS, R"(
float4 main(float4 p : POSITION, float4x4 world : TEXCOORD4) : POSITION { return mul(p, world); })"},
    {"MatrixPixelOutputs", PS, R"(
void main(float4 c : COLOR0, out float2x4 o : COLOR0) { o[0] = c; o[1] = c.wzyx; })"},
    {"SemanticlessPixelInputParameters", PS, R"(
float4 main(float4 c, float2 uv[2], float3x2 m, float4 named : TEXCOORD1) : COLOR {
  return c + uv[1].xyxy + m[2].xyxy + named;
})"},
    {"SemanticlessVertexInputsThatAreRead", VS, R"(
struct prev { uniform sampler2D texture; float2 tex_coord; };
void main(float4 p : POSITION, float2 tex : TEXCOORD0, prev PREV, float4 weight,
          out float4 op : POSITION, out float2 uv : TEXCOORD0) {
  op = p * weight;
  uv = PREV.tex_coord + tex;
})"},
    {"VertexSamplersOnlyPixelCodeReads", VS, R"(
uniform sampler2D a, b, c, d, e;
uniform sampler2D taken : TEXUNIT0;
float4 pixelOnly(float2 uv) {
  return tex2D(a, uv) + tex2D(b, uv) + tex2D(c, uv) + tex2D(d, uv) + tex2D(e, uv) + tex2D(taken, uv);
}
float4 main(float4 p : POSITION, uniform sampler2D h : TEXUNIT0, uniform sampler2D v : TEXUNIT9)
    : POSITION {
  return p + tex2Dlod(h, p);
})"},
    {"UnreadParameterNamingATakenUnit", PS, R"(
float4 main(float2 uv : TEXCOORD0, uniform sampler2D a : TEXUNIT0, uniform sampler2D b : TEXUNIT0,
            uniform float4 k : register(c0), uniform float4 unread : register(c0)) : COLOR {
  return tex2D(a, uv) * k;
})"},
    // Strings that name or describe the program for tools hold their text only.
    {"StringGlobalsForTools", PS, R"(
string name : NAME = "Advanced AA";
uniform string description = "edge-directed smoothing";
string bare;
float4 main(float4 c : COLOR0) : COLOR { return c; })"},
    // A header that wraps every lookup form: nothing calls the wrappers, all compile.
    {"GammaHeaderWrappers", PS, R"(
float4 gradOffset(sampler2D s, float2 uv, float2 dx, float2 dy) { return tex2D(s, uv, dx, dy, 1); }
float4 biasOffset(sampler2D s, float4 uv) { return tex2Dbias(s, uv, 1); }
float4 fetch(sampler2D s, int4 c) { return tex2Dfetch(s, c); }
float4 main(float2 uv : TEXCOORD0, uniform sampler2D t) : COLOR { return tex2D(t, uv); })"},
    {"EveryPixelLookupForm", PS, R"(
uniform sampler1D a; uniform sampler2D b; uniform sampler3D c; uniform samplerCUBE d;
uniform samplerRECT e;
float4 main(float4 t : TEXCOORD0, int4 i : TEXCOORD1) : COLOR {
  const int2 o = int2(1, -1);
  float4 r = tex1D(a, t.x) + tex1D(a, t.xy) + tex1D(a, t.x, 1) + tex1D(a, t.xy, -1) +
             tex1D(a, t.x, t.y, t.z) + tex1D(a, t.xy, t.z, t.w) + tex1D(a, t.x, t.y, t.z, 2) +
             tex1D(a, t.xy, t.z, t.w, 2) + tex1Dproj(a, t.xy) + tex1Dproj(a, t.xyz) +
             tex1Dproj(a, t.xy, 3) + tex1Dproj(a, t.xyz, 3) + tex1Dlod(a, t) + tex1Dlod(a, t, 1) +
             tex1Dbias(a, t) + tex1Dbias(a, t, 1) + tex1Dgrad(a, t.x, t.y, t.z) +
             tex1Dfetch(a, i) + tex1Dfetch(a, i, 1) + tex1Dsize(a, 0).x;
  r += tex2D(b, t.xy) + tex2D(b, t.xyz) + tex2D(b, t.xy, o) + tex2D(b, t.xyz, o) +
       tex2D(b, t.xy, t.zw, t.wz) + tex2D(b, t.xyz, t.zw, t.wz) + tex2D(b, t.xy, t.zw, t.wz, o) +
       tex2D(b, t.xyz, t.zw, t.wz, int2(-2, 3)) + tex2Dproj(b, t.xyz) + tex2Dproj(b, t) +
       tex2Dproj(b, t.xyz, o) + tex2Dproj(b, t, o) + tex2Dlod(b, t) + tex2Dlod(b, t, o) +
       tex2Dbias(b, t) + tex2Dbias(b, t, o) + tex2Dgrad(b, t.xy, t.zw, t.wz) + tex2Dfetch(b, i) +
       tex2Dfetch(b, i, o) + tex2Dsize(b, 1).y;
  r += tex3D(c, t.xyz) + tex3D(c, t.xyz, int3(1, 2, 3)) + tex3D(c, t.xyz, t.xyz, t.zyx) +
       tex3D(c, t.xyz, t.xyz, t.zyx, 1) + tex3Dproj(c, t) + tex3Dproj(c, t, 1) + tex3Dlod(c, t) +
       tex3Dlod(c, t, 1) + tex3Dbias(c, t) + tex3Dbias(c, t, 1) + tex3Dgrad(c, t.xyz, t.xyz, t.zyx) +
       tex3Dfetch(c, i) + tex3Dfetch(c, i, 1) + tex3Dsize(c, 0).z;
  r += texCUBE(d, t.xyz) + texCUBE(d, t) + texCUBE(d, t.xyz, t.xyz, t.zyx) +
       texCUBE(d, t, t.xyz, t.zyx) + texCUBEproj(d, t) + texCUBElod(d, t) + texCUBEbias(d, t) +
       texCUBEgrad(d, t.xyz, t.xyz, t.zyx) + texCUBEsize(d, 0).x;
  r += texRECT(e, t.xy) + texRECT(e, t.xyz) + texRECT(e, t.xy, o) + texRECT(e, t.xyz, o) +
       texRECT(e, t.xy, t.zw, t.wz) + texRECT(e, t.xyz, t.zw, t.wz) +
       texRECT(e, t.xy, t.zw, t.wz, o) + texRECT(e, t.xyz, t.zw, t.wz, o) + texRECTproj(e, t.xyz) +
       texRECTproj(e, t) + texRECTproj(e, t.xyz, o) + texRECTproj(e, t, o) + texRECTlod(e, t) +
       texRECTlod(e, t, o) + texRECTbias(e, t) + texRECTbias(e, t, o) + texRECTfetch(e, i) +
       texRECTfetch(e, i, o) + texRECTsize(e, 0).x;
  return r;
})"},
    {"EveryVertexLookupForm", VS, R"(
uniform sampler1D a; uniform sampler2D b; uniform sampler3D c; uniform samplerRECT e;
float4 main(float4 t : POSITION, int4 i : TEXCOORD1, out float4 r : TEXCOORD0) : POSITION {
  r = tex1D(a, t.x, t.y, t.z) + tex1D(a, t.xy, t.z, t.w, 2) + tex1Dlod(a, t, 1) + tex1Dfetch(a, i, 1) +
      tex2D(b, t.xyz, t.zw, t.wz) + tex2D(b, t.xy, t.zw, t.wz, int2(1, 0)) + tex2Dlod(b, t, 1) +
      tex2Dgrad(b, t.xy, t.zw, t.wz) + tex2Dfetch(b, i) + tex2Dfetch(b, i, 1) + tex2Dsize(b, 0).x +
      tex3D(c, t.xyz, t.xyz, t.zyx, 1) + tex3Dlod(c, t, 1) + tex3Dfetch(c, i, 1) +
      texRECT(e, t.xy, t.zw, t.wz, 1) + texRECTlod(e, t, 1) + texRECTfetch(e, i) + texRECTsize(e, 0).y;
  return t;
})"},
    {"VertexTextureFetchEveryKind", VS, R"(
struct vin { float4 pos : POSITION; uniform float4x4 mvp; sampler1D ramp; };
void main(vin IN, uniform sampler2D h, uniform sampler3D v, uniform samplerCUBE c,
          out float4 o : POSITION, out float4 t : TEXCOORD0) {
  t = tex1Dlod(IN.ramp, IN.pos) + tex2Dlod(h, IN.pos) + tex3Dlod(v, IN.pos) + texCUBElod(c, IN.pos);
  o = mul(IN.mvp, IN.pos);
})"},
    {"LocalStructHoldingSamplers", PS,
     "struct L { sampler2D s; };\nuniform L u;\nfloat4 main() : COLOR {\n  L copy = u;\n"
     "  return tex2D(copy.s, 0);\n}"},
    {"AssigningAStructSampler", PS,
     "struct L { sampler2D s; };\nfloat4 f(L a, L b) {\n  a.s = b.s;\n  return tex2D(a.s, 0);\n}\n"
     "float4 main(uniform L x, uniform L y) : COLOR { return f(x, y); }"},
    {"SamplersGivenByAssignment", PS, R"(
struct prev { uniform sampler2D texture; float2 tex_coord; };
struct layer { float4 tint; sampler2D image; };
sampler2D g_src;
float4 fetch(float2 uv) { return tex2D(g_src, uv); }
float4 fetch(layer l, float2 uv) { return tex2D(l.image, uv) * l.tint; }
float4 main(float2 uv : TEXCOORD0, uniform prev ORIG, uniform sampler2D testTexture,
            uniform sampler2D s0) : COLOR {
  g_src = s0;
  const sampler2D t = ORIG.texture;
  layer l;
  l.tint = 1;
  l.image = testTexture;
  if (uv.x > 0) {
    sampler2D inner = t;
    l.tint = tex2D(inner, uv);
  }
  l.image = testTexture;
  return fetch(uv) + tex2D(t, uv) + fetch(l, uv);
})"},
    // The only row of a 1xC matrix is the vector GLSL holds it as, and a float1 is a float, but
    // an array of either, of one or two dimensions, is indexed first (found by the driver fuzzer).
    {"SwizzledRowOfAOneRowMatrixInATwoDimensionalArray", PS, R"(
uniform float2 c[4][4];
uniform float1x2 m[2][3];
static const float k[2][3] = { { 1, 2, 3 }, { 4, 5, 6 } };
typedef float row3[3];
struct S { float4 v[2][2]; };
float sum(float2 a[4][4], int i) { float s = 0; for (int j = 0; j < 4; j++) s += a[i][j].x; return s; }
float4 main(float2 uv : TEXCOORD0) : COLOR {
  float2 l[2][2] = { 0, 2, 3, 4, 5, 6, 7,18 };
  float f[][2] = { { 1, 2 }, { 3, 4 } };
  row3 g[2] = { { 7, 8, 9 }, { k[0][0], k[0][1], k[0][2] } };
  S s = (S)0;
  int i = (int)uv.x;
  l[i][0] = c[3][2];
  s.v[1][i] = m[1][2][0].xyxy;
  return float4(l[1][0] + c[1][2], sum(c, 2) + k[1][2], f[1][1] + g[i][2]) + s.v[i][1];
})"},
    {"ReadRowsOfOneRowAndOneColumnMatricesInArrays", PS, R"(
uniform float1x2 a1[3];
uniform float2x1 b2[2][2];
uniform float3x1 b1[2];
uniform float1x1 u11[2][2];
uniform int1x2 iu[3];
uniform bool2x1 bu[2];
uniform half1x3 hu[2][2];
uniform float2x2 mm[2][2];
struct U { float1x2 r[2]; float2x1 c; };
uniform U us[2];
float1x2 row(float2 v) { return float1x2(v); }
float2x1 col(float2 v) { return float2x1(v); }
float4 main(float2 uv : TEXCOORD0, float1x2 vin : TEXCOORD1, float2x1 vc : TEXCOORD2) : COLOR {
  int i = (int)uv.x;
  float1 f = uv.x;
  float4 t = a1[2][0].xyyx + a1[i][0].yyxx + b2[1][0][1].xxxx + b1[1][2].xxxx + b1[i][0][0].xxxx;
  t += f[0].xxxx + u11[1][i][0].xxxx + u11[i][1][0][0].xxxx;
  t.xy += iu[2][0].yx + iu[i][0] + (bu[1][1].xx ? 1 : 0) + mm[1][1][0] + mm[1][i][1].y;
  t.xyz += hu[1][i][0].zyx;
  t.xy += us[1].r[i][0].yx + us[i].c[1].xx + vin[0] + vc[1].xx;
  t.xy += (uv.x > 0 ? a1[0] : a1[i])[0].yx + row(uv)[0] + (f + 1)[0];
  t.z += (uv.x > 0 ? col(uv) : col(uv.yx))[1][0];
  return t;
})"},
    {"WriteRowsOfOneRowAndOneColumnMatricesInArrays", PS, R"(
struct S { float4 v[2][2]; float1x2 q[2]; float2x1 p[2][2]; };
void put(out float2 o, float2 v) { o = v; }
void acc(inout float1 o, float v) { o += v; }
void putRows(out float1x2 o[2], float2 v) { o[0][0] = v; o[1] = float1x2(v.yx); }
float4 main(float2 uv : TEXCOORD0) : COLOR {
  int i = (int)uv.x;
  S s = (S)0;
  s.q[1][0] = uv.yx;
  s.q[i][0].x = 3;
  s.q[0][0].yx += uv;
  s.p[1][0][1] = 2;
  s.p[i][1][0].x += 1;
  s.v[i][1].wz = s.q[i][0];
  float1x2 lm[2][3];
  lm[1][i][0] = uv;
  lm[0][1][0].y = uv.x;
  lm[0][0][0].yx += uv;
  put(lm[1][2][0], uv);
  put(lm[i][1][0].yx, uv);
  float2x1 ln[2][2];
  ln[1][i][0] = 1;
  ln[1][i][1].x = 2;
  acc(ln[1][i][1], 3);
  acc(ln[1][i][0].x, 3);
  float1x2 lp[2];
  putRows(lp, uv);
  float2x1 n[2];
  n[i][1] = uv.y;
  return s.v[i][1] + float4(lm[1][2][0] + lp[1][0], ln[1][i][1].xx + n[i][1] + s.p[1][0][1]);
})"},
    {"RowsOfOneRowMatricesInVaryingArrays", VS, R"(
uniform float1x3 w[2][2];
struct VOut { float4 pos : POSITION; float1x2 r[2] : TEXCOORD0; float2x1 c : TEXCOORD2; };
VOut main(float4 p : POSITION, float1x2 a[2] : TEXCOORD0, out float1x3 o[2] : TEXCOORD4) {
  VOut v;
  int i = (int)p.w;
  v.pos = p + w[1][i][0].xyzx;
  v.r[1][0] = a[i][0].yx;
  v.r[0][0].y = w[i][1][0].z;
  v.r[0][0].x = 1;
  v.c[1] = a[1][0].x;
  v.c[0].x = 2;
  o[i][0] = w[0][0][0];
  o[1 - i][0].zx = a[0][0];
  o[1 - i][0].y = 5;
  return v;
})"},
};

// An empty fixture that carries the row as its parameter. The TEST_P bodies that name it may stand
// before or after the instantiation, since GoogleTest combines tests and rows when the program
// starts.
class GoodProgram : public ::testing::TestWithParam<Program> {};

// Checks the compiler's own verdict first and the outside validator's second. The ASSERT ends the
// test on a failed compile, because there is then no GLSL worth validating and the listing already
// says why.
TEST_P(GoodProgram, CompilesToGlslThatGlslangAccepts) {
  const Program& p = GetParam();
  cgtest::CompileResult result = cgtest::Compile(p.source, p.profile);
  ASSERT_TRUE(result.ok) << result.listing;
  // Errors are listed as "test.cg(2,10) : error: ...", so this finds one even if `ok` was left
  // true. Warnings do not match, which rows such as ConversionsAndTruncation need: they truncate a
  // float4 to a float3 on purpose.
  EXPECT_EQ(result.listing.find(": error:"), std::string::npos) << result.listing;
  // A machine without glslangValidator fails here too, since GlslangErrors then returns "cannot
  // run glslangValidator" rather than an empty string. The test is not skipped in that case.
  EXPECT_EQ(cgtest::GlslangErrors(result.shader), "");
}

// The text rules the device relies on (see quenvail/compiled_shader.h).
TEST_P(GoodProgram, FollowsTheShaderContract) {
  // Compares the generated text with the fields of CompiledShader, so that what the shader claims
  // about its inputs, varyings, samplers and constants is what the GLSL declares. These are plain
  // substring searches: a change in the generator's spacing or in the order of a declaration
  // breaks them even when the GLSL means the same.
  const Program& p = GetParam();
  cgtest::CompileResult result = cgtest::Compile(p.source, p.profile);
  ASSERT_TRUE(result.ok) << result.listing;
  const quenvail::CompiledShader& shader = result.shader;
  const std::string& glsl = shader.glsl;
  bool vertex = p.profile == Profile::VS_3_0;
  // The stage has to follow the profile asked for, since the helpers that write the file for the
  // validator and pick the partner program go by `stage` and not by the profile.
  EXPECT_EQ(shader.stage, vertex ? quenvail::ShaderStage::Vertex : quenvail::ShaderStage::Pixel);
  // The version line has to come first in GLSL, and the stage's prelude follows it with nothing in
  // between. Both are joined here so that one comparison covers their order.
  std::string start = std::string("#version 330 core\n") +
                      (vertex ? quenvail::kVertexPrelude : quenvail::kPixelPrelude);
  // Searching backwards from position 0 can match only at the start of the text, so this is a test
  // for a prefix and not for the prelude standing somewhere in the program.
  EXPECT_EQ(glsl.rfind(start, 0), 0u) << glsl;
  // GLSL has no arrays of size zero, so a program without constants still declares one register.
  // With a count of 0 a pixel program gives "uniform vec4 qv_pc[1];", and with a count of 5 it
  // gives "uniform vec4 qv_pc[5];".
  std::string registers = std::string("uniform vec4 ") + (vertex ? "qv_vc[" : "qv_pc[") +
                          std::to_string(std::max(1u, shader.constantRegisterCount)) + "];\n";
  EXPECT_NE(glsl.find(registers), std::string::npos) << glsl;
  // The index in `inputs` is the attribute location, so locations run from 0 without gaps, and
  // each is a vec4 whatever type the Cg parameter had.
  for (size_t i = 0; i < shader.inputs.size(); ++i)
    EXPECT_NE(glsl.find("layout(location = " + std::to_string(i) + ") in vec4 "),
              std::string::npos);
  // The location after the last one must be absent, which catches an input that is declared but
  // not listed. With two inputs, locations 0 and 1 must exist and 2 must not; with none, location
  // 0 must not.
  EXPECT_EQ(glsl.find("layout(location = " + std::to_string(shader.inputs.size()) + ") in "),
            std::string::npos);
  // A vertex program's varyings are plain outputs, while a pixel program's have two forms, so the
  // two stages are checked against different text for the same name.
  for (const std::string& v : shader.varyings) {
    if (vertex) {
      EXPECT_NE(glsl.find("out vec4 qv_v_" + v + ";\n"), std::string::npos) << v;
    } else {
      // The pixel side has to link with a vertex program that does not write the varying. For
      // TEXCOORD0, defining QV_UNWRITTEN_TEXCOORD0 turns the input into a constant zero vector;
      // without the macro it is a real input of the same name as the vertex output. Both branches
      // keep the name, so the code that reads it is the same either way.
      EXPECT_NE(glsl.find("#ifdef QV_UNWRITTEN_" + v + "\nconst vec4 qv_v_" + v +
                          " = vec4(0.0);\n#else\nin vec4 qv_v_" + v + ";\n#endif\n"),
                std::string::npos)
          << v;
    }
  }
  if (vertex) {
    // The position must go through qv_finishPosition on its way to gl_Position; a direct
    // assignment would leave out whatever adjustment the prelude makes there.
    EXPECT_NE(glsl.find("gl_Position = qv_finishPosition("), std::string::npos);
  }
  // A program that never assigns colour 0 has no such text, and the order check below is then
  // skipped.
  size_t color0 = glsl.find("qv_oC0 = ");
  if (color0 != std::string::npos) {
    // The search starts at main because the prelude may hold the function's own definition, which
    // would otherwise be found first. If the call is missing, find gives npos, the largest size_t,
    // so the comparison below fails as it should.
    size_t alphaTest = glsl.find("qv_applyAlphaTest(", glsl.find("void main()"));
    EXPECT_LT(alphaTest, color0) << glsl;
  }
  // Pixel samplers are qv_s<i>, vertex samplers qv_vs<i> for s0..s3 only.
  const std::string ownSampler = vertex ? " qv_vs" : " qv_s";
  // The leading space and the closing semicolon are both part of the match. The space keeps "
  // qv_s1;" from being found inside " qv_vs1;", and the semicolon keeps it from being found at the
  // start of " qv_s10;".
  const std::string otherSampler = vertex ? " qv_s" : " qv_vs";
  for (int i = 0; i < 16; ++i) {
    bool declared = glsl.find(ownSampler + std::to_string(i) + ";") != std::string::npos;
    // Holds in both directions: a sampler that is declared but not listed in `samplers` fails, and
    // so does one that is listed but not declared.
    EXPECT_EQ(declared, shader.samplers[i] != quenvail::SamplerKind::None) << "s" << i;
    // A sampler under the other stage's prefix would be a generator mix-up of the two naming
    // schemes, so none of the sixteen may appear.
    EXPECT_EQ(glsl.find(otherSampler + std::to_string(i) + ";"), std::string::npos) << "s" << i;
    // The vertex stage has four sampler registers, so slots 4 to 15 of the table must stay empty
    // even if no declaration was found for them.
    if (vertex && i >= 4) {
      EXPECT_EQ(shader.samplers[i], quenvail::SamplerKind::None) << "s" << i;
    }
  }
}

// Helper functions appear only for the library functions a program calls.
TEST(CgGeneration, EmitsOnlyTheHelpersItUses) {
  // The scalar 2 is widened to the float4 of `c`, which is why the vec4 form of the helper is
  // expected below and not a float one.
  cgtest::CompileResult result = cgtest::Compile(
      "float4 main(float4 c : COLOR0) : COLOR { return fmod(c, 2); }", Profile::PS_3_0);
  ASSERT_TRUE(result.ok) << result.listing;
  EXPECT_NE(result.shader.glsl.find("vec4 qv_fmod(vec4 x, vec4 y)"), std::string::npos);
  // The searches run over the whole text, prelude included, so these names may not appear there
  // either. A helper that moves into the prelude for any reason would fail here.
  EXPECT_EQ(result.shader.glsl.find("qv_lit"), std::string::npos);
  EXPECT_EQ(result.shader.glsl.find("qv_round"), std::string::npos);
}

// The driver compiles each stage and links it with a trivial program of the other stage.
TEST_P(GoodProgram, RealDriverCompilesAndLinksIt) {
  // Acceptance by glslangValidator does not prove that a particular driver takes the program, and
  // it looks at one stage alone. This test adds the link of the two stages, which happens at the
  // draw.
  const Program& p = GetParam();
  cgtest::CompileResult result = cgtest::Compile(p.source, p.profile);
  ASSERT_TRUE(result.ok) << result.listing;
  // The partner is the smallest program of the other stage: a constant colour for a vertex
  // program, a passed-through position for a pixel program. The pixel programs' other inputs are
  // therefore unwritten here, which exercises the zero branch that the contract test looks for in
  // the text. The colour drawn is not examined, only whether something was refused.
  EXPECT_EQ(cgtest::DriverRefusal(
                result.shader, p.profile == Profile::VS_3_0
                                   ? "float4 main() : COLOR { return 1; }"
                                   : "float4 main(float4 p : POSITION) : POSITION { return p; }"),
            "");
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Program. Without it a failing test would print the struct's raw bytes, which are mostly
// pointers.
void PrintTo(const Program& c, std::ostream* os) { *os << c.name; }

// The lambda turns the row's name into the test's, giving for example
// Cg/GoodProgram.FollowsTheShaderContract/DemoPixel, which can be used in a filter. GoogleTest
// stops at registration when two rows share a name or one holds a character such as a dash.
INSTANTIATE_TEST_SUITE_P(Cg, GoodProgram, ::testing::ValuesIn(kGoodPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// A program that must fail and the text its listing must contain. Lines and columns count from 1,
// and the file name is the "test.cg" that the Compile helper sets. The sources are written with
// explicit \n so that the line numbers can be counted from the string.
struct Broken {
  const char* name;
  Profile profile;
  const char* source;
  const char* diagnostic;  // a line of the listing, or the start of one
};

// The position points at the token at fault. In "  return foo;" it is column 10, where `foo`
// starts; for a member or swizzle it is the dot, so `c.xyzw` in the same place gives column 11;
// for a binary operator it is the operator. Some rows rest on arithmetic: RegisterOverlap puts a
// float4x4 at c0, which fills c0 to c3, and then asks for c2; TooManyConstantRegisters asks for
// 4096 * 4096 = 16777216 registers, far beyond any register file, so a count has to be refused
// before it is used.
const Broken kBrokenPrograms[] = {
    {"UndefinedVariable", PS, "float4 main() : COLOR {\n  return foo;\n}",
     "test.cg(2,10) : error: undefined variable 'foo'"},
    {"NoOverload", VS,
     "uniform float4x4 m;\nfloat4 main(float3 p : POSITION) : POSITION {\n"
     "  return dot(p, m);\n}",
     "test.cg(3,10) : error: no overload of 'dot' takes (float3, float4x4)"},
    {"EntryNotFound", PS, "float4 other() : COLOR { return 0; }",
     "test.cg(1) : error: 'main' not found"},
    {"UndefinedFunction", PS, "float4 main() : COLOR {\n\n  return shade(1);\n}",
     "test.cg(3,10) : error: undefined function 'shade'"},
    {"BadSwizzle", PS, "float4 main(float3 c : COLOR0) : COLOR {\n  return c.xyzw;\n}",
     "test.cg(2,11) : error: invalid swizzle '.xyzw' on 'float3'"},
    {"MixedSwizzleSets", PS, "float4 main(float4 c : COLOR0) : COLOR {\n  return c.xgba;\n}",
     "test.cg(2,11) : error: invalid swizzle '.xgba' on 'float4'"},
    {"NotAMember", PS,
     "struct S { float a; };\nfloat4 main() : COLOR {\n  S s;\n  s.a = 1;\n"
     "  return s.b;\n}",
     "test.cg(5,11) : error: 'b' is not a member of 'S'"},
    {"MatrixToVector", VS,
     "uniform float4x4 m;\nfloat4 main() : POSITION {\n  float3 v = m;\n"
     "  return v.xyzz;\n}",
     "test.cg(3,14) : error: cannot convert from 'float4x4' to 'float3'"},
    {"VectorTimesMatrixOperator", VS,
     "uniform float4x4 m;\nfloat4 main(float4 p : POSITION) : POSITION {\n"
     "  return p * m;\n}",
     "test.cg(3,12) : error: invalid operands to '*': 'float4' and 'float4x4'"},
    {"MulShapes", VS,
     "uniform float3x4 m;\nfloat4 main(float3 p : POSITION) : POSITION {\n"
     "  return mul(m, p).xyzz;\n}",
     "test.cg(3,10) : error: no overload of 'mul' takes (float3x4, float3)"},
    {"ConstructorComponents", PS, "float4 main() : COLOR {\n  return float4(1, 2, 3);\n}",
     "test.cg(2,10) : error: constructor 'float4' takes 4 components, not 3"},
    {"AssignToConst", PS, "float4 main() : COLOR {\n  const float k = 1;\n  k = 2;\n  return k;\n}",
     "test.cg(3,3) : error: cannot assign to const 'k'"},
    {"WriteMaskWithRepeats", PS,
     "float4 main() : COLOR {\n  float4 v = 0;\n  v.xx = 1;\n  return v;\n}",
     "test.cg(3,4) : error: cannot assign to this expression"},
    {"BreakOutsideLoop", PS, "float4 main() : COLOR {\n  break;\n  return 0;\n}",
     "test.cg(2,3) : error: 'break' outside of a loop"},
    {"DiscardInVertexProgram", VS, "float4 main() : POSITION {\n  discard;\n  return 0;\n}",
     "test.cg(2,3) : error: 'discard' is not allowed in vertex programs"},
    {"DerivativeInVertexProgram", VS,
     "float4 main(float4 p : POSITION) : POSITION {\n"
     "  return ddx(p);\n}",
     "test.cg(2,10) : error: 'ddx' is not available in vertex programs"},
    {"ReturnTypeMismatch", PS,
     "struct S { float a; };\nfloat4 main() : COLOR {\n  S s;\n  s.a = 0;\n"
     "  return s;\n}",
     "test.cg(5,10) : error: cannot convert from 'S' to 'float4'"},
    {"VoidReturnsValue", PS, "void f() {\n  return 1;\n}\nfloat4 main() : COLOR { f(); return 0; }",
     "test.cg(2,3) : error: a void function cannot return a value"},
    {"MissingSemantic", PS, "float4 main(float4 c : COLOR0) {\n  return c;\n}",
     "test.cg(1,8) : error: 'main()' has no semantic"},
    {"UnknownVertexInput", VS, "float4 main(float4 p : SHINY) : POSITION {\n  return p;\n}",
     "test.cg(1,20) : error: semantic 'SHINY' of 'p' is not a vertex input"},
    {"NotAPixelOutput", PS, "float4 main() : TEXCOORD0 {\n  return 0;\n}",
     "test.cg(1,8) : error: semantic 'TEXCOORD0' of 'main()' is not a pixel output"},
    {"UseBeforeDeclaration", PS,
     "float f(float x) {\n  return g(x);\n}\n"
     "float g(float x) { return x; }\nfloat4 main() : COLOR { return f(3); }",
     "test.cg(2,10) : error: undefined function 'g'"},
    {"Recursion", PS,
     "float f(float x);\nfloat g(float x) { return f(x); }\n"
     "float f(float x) {\n  return g(x);\n}\nfloat4 main() : COLOR { return f(3); }",
     "test.cg(3,7) : error: recursive call of 'f'"},
    {"FunctionRedefined", PS,
     "float f(float x);\nfloat f(float x) { return x; }\n"
     "float f(float x) { return 2 * x; }\nfloat4 main() : COLOR { return f(1); }",
     "test.cg(3,7) : error: function 'f' redefined"},
    {"PrototypeOfAnOverloadWithoutBody", PS,
     "float f(float x);\nfloat f(int x) { return x; }\n"
     "float4 main() : COLOR {\n  return f(1.5);\n}",
     "test.cg(4,10) : error: function 'f' has no body"},
    {"AmbiguousCall", PS,
     "float f(half x) { return x; }\nfloat f(fixed x) { return x; }\n"
     "float4 main() : COLOR {\n  return f(1);\n}",
     "test.cg(4,10) : error: ambiguous call to 'f'"},
    {"OutArgumentNotLvalue", PS,
     "void f(out float x) { x = 1; }\nfloat4 main() : COLOR {\n"
     "  float y = 0;\n  f(y + 1);\n  return y;\n}",
     "test.cg(4,7) : error: cannot assign to this expression"},
    {"IndexOutOfRange", PS, "float4 main() : COLOR {\n  float4 v = 0;\n  return v[4];\n}",
     "test.cg(3,12) : error: index 4 out of range for 'float4'"},
    {"NonScalarCondition", PS,
     "float4 main(float4 c : COLOR0) : COLOR {\n  if (c) return 1;\n"
     "  return 0;\n}",
     "test.cg(2,7) : error: condition must be a scalar, not 'float4'"},
    {"RegisterOverlap", PS,
     "uniform float4x4 a : register(c0);\nuniform float4 b : register(c2);\n"
     "float4 main() : COLOR { return a[0] + b; }",
     "test.cg(2,16) : error: register of 'b' overlaps another parameter"},
    {"TooManyConstantRegisters", PS,
     "struct A { float4 x[4096]; };\nstruct B { A a[4096]; };\n"
     "uniform B huge;\nfloat4 main() : COLOR { return huge.a[1].x[2]; }",
     "test.cg(3,11) : error: too many constant registers for 'huge'"},
    {"SyntaxError", PS, "float4 main() : COLOR {\n  return 1 +;\n}",
     "test.cg(2,13) : error: expected an expression before ';'"},
    {"GlobalSamplerGivenUnderACondition", PS,
     "sampler2D g;\nfloat4 main(float2 uv : TEXCOORD0, uniform sampler2D a, uniform sampler2D b) : COLOR {\n"
     "  g = a;\n  if (uv.x > 0.5)\n    g = b;\n  return tex2D(g, uv);\n}",
     "test.cg(5,7) : error: which sampler 'g' holds cannot be known at compile time: it is given "
     "one under a condition"},
    {"GlobalSamplerGivenInALoop", PS,
     "sampler2D g;\nfloat4 main(uniform sampler2D a) : COLOR {\n  for (int i = 0; i < 2; i++)\n"
     "    g = a;\n  return tex2D(g, 0);\n}",
     "test.cg(4,7) : error: which sampler 'g' holds cannot be known at compile time: it is given "
     "one under a condition"},
    {"GlobalSamplerGivenOutsideTheEntry", PS,
     "sampler2D g;\nfloat4 pick(sampler2D a) {\n  g = a;\n  return tex2D(g, 0);\n}\n"
     "float4 main(uniform sampler2D a) : COLOR { return pick(a); }",
     "test.cg(3,5) : error: global sampler 'g' can be given a sampler only in the entry function"},
    {"GlobalSamplerReadBeforeTheEntryGivesIt", PS,
     "sampler2D g;\nfloat4 fetch(float2 uv) { return tex2D(g, uv); }\n"
     "float4 main(float2 uv : TEXCOORD0, uniform sampler2D a) : COLOR {\n  float4 c = fetch(uv);\n"
     "  g = a;\n  return c + fetch(uv);\n}",
     "test.cg(5,5) : error: global sampler 'g' is read before the entry gives it a sampler"},
    {"StructSamplerReadBeforeItHoldsOne", PS,
     "struct layer { float2 k; sampler2D image; };\nfloat4 main() : COLOR {\n  layer l;\n"
     "  l.k = 1;\n  return tex2D(l.image, l.k);\n}",
     "test.cg(5,17) : error: sampler 'l.image' holds no sampler yet"},
    {"StructPassedBeforeItsSamplerHoldsOne", PS,
     "struct layer { float2 k; sampler2D image; };\nfloat4 look(layer l) { return tex2D(l.image, l.k); }\n"
     "float4 main() : COLOR {\n  layer l;\n  l.k = 1;\n  return look(l);\n}",
     "test.cg(6,15) : error: sampler 'l.image' holds no sampler yet"},
    {"ConstSamplerGivenAgain", PS,
     "float4 main(uniform sampler2D a, uniform sampler2D b) : COLOR {\n  const sampler2D t = a;\n"
     "  t = b;\n  return tex2D(t, 0);\n}",
     "test.cg(3,5) : error: cannot assign to const 't'"},
    {"SamplerStructFromAList", PS,
     "struct layer { float2 k; sampler2D image; };\nfloat4 main(uniform layer a) : COLOR {\n"
     "  layer l = { float2(1, 1), a.image };\n  return tex2D(l.image, 0);\n}",
     "test.cg(3,13) : error: 'l' holds samplers: it is given a 'layer' variable, not a list"},
    {"LocalSamplerGivenAnotherOne", PS,
     "float4 main(float2 uv : TEXCOORD0, uniform sampler2D a, uniform sampler2D b) : COLOR {\n"
     "  sampler2D s = a;\n  s = b;\n  return tex2D(s, uv);\n}",
     "test.cg(3,5) : error: sampler 's' already holds 'a'"},
    {"GlslMod", PS, "float4 main(float2 uv : TEXCOORD0) : COLOR {\n  return mod(uv.x, 2);\n}",
     "test.cg(2,10) : error: undefined function 'mod' (GLSL's; Cg has fmod, whose sign follows x)"},
    {"GlslStSwizzle", PS, "float4 main(float4 uv : TEXCOORD0) : COLOR {\n  return uv.st.xyxy;\n}",
     "test.cg(2,12) : error: invalid swizzle '.st' on 'float4' (GLSL's stpq; Cg's swizzle sets "
     "are xyzw and rgba)"},
    {"GlslStpqSwizzle", PS, "float4 main(float4 uv : TEXCOORD0) : COLOR {\n  return uv.stpq;\n}",
     "test.cg(2,12) : error: invalid swizzle '.stpq' on 'float4' (GLSL's stpq; Cg's swizzle sets "
     "are xyzw and rgba)"},
    {"GlslVectorTypeInADeclaration", PS,
     "float4 main(float4 uv : TEXCOORD0) : COLOR {\n  vec3 v = uv.xyz;\n  return v.xyzz;\n}",
     "test.cg(2,3) : error: unknown type 'vec3' (GLSL's; Cg's is float3)"},
    {"GlslVectorConstructor", PS,
     "float4 main(float4 uv : TEXCOORD0) : COLOR {\n  return vec4(uv.xyz, 1);\n}",
     "test.cg(2,10) : error: undefined function 'vec4' (GLSL's; Cg's is float4)"},
    {"GlslMatrixUniform", PS,
     "uniform mat4 m;\nfloat4 main(float4 uv : TEXCOORD0) : COLOR {\n"
     "  return mul(m, uv);\n}",
     "test.cg(1,9) : error: unknown type 'mat4' (GLSL's; Cg's is float4x4)"},
    {"GlslNonSquareMatrix", PS, "uniform mat2x3 m;\nfloat4 main() : COLOR { return 0; }",
     "test.cg(1,9) : error: unknown type 'mat2x3' (GLSL's; Cg's is float3x2)"},
    {"GlslTexture2D", PS,
     "float4 main(float4 uv : TEXCOORD0, uniform sampler2D s) : COLOR {\n"
     "  return texture2D(s, uv.xy);\n}",
     "test.cg(2,10) : error: undefined function 'texture2D' (GLSL's; Cg has tex2D)"},
    {"GlslFract", PS, "float4 main(float4 uv : TEXCOORD0) : COLOR {\n  return fract(uv);\n}",
     "test.cg(2,10) : error: undefined function 'fract' (GLSL's; Cg has frac)"},
    {"GlslMix", PS, "float4 main(float4 uv : TEXCOORD0) : COLOR {\n  return mix(uv, 1, 0.5);\n}",
     "test.cg(2,10) : error: undefined function 'mix' (GLSL's; Cg has lerp)"},
    {"ThreeDimensionalArray", PS, "float4 main() : COLOR {\n  float c[2][2][2];\n  return 0;\n}",
     "test.cg(2,9) : error: arrays of more than two dimensions are not supported"},
    {"RowOfATwoDimensionalArrayAsAValue", PS,
     "float4 main() : COLOR {\n  float2 c[2][2] = { 1, 2, 3, 4, 5, 6, 7, 8 };\n"
     "  float2 r[2] = c[1];\n  return r[0].xyxy;\n}",
     "test.cg(3,18) : error: a row of 'float2[2][2]' is used only by indexing it further"},
    {"TwoDimensionalInitialiserRowCount", PS,
     "float4 main() : COLOR {\n  float c[2][2] = { { 1, 2 }, { 3, 4 }, { 5, 6 } };\n  return c[0][0];\n}",
     "test.cg(2,19) : error: initializer of 'float[2][2]' needs 2 rows, not 3"},
    {"UnsizedTwoDimensionalFromAFlatList", PS,
     "float4 main() : COLOR {\n  float c[][2] = { 1, 2, 3, 4 };\n  return c[1][1];\n}",
     "test.cg(2,9) : error: 'float[][2]' takes its rows as lists: { { .. }, { .. } }"},
    {"TwoDimensionalArrayOfLongRows", PS,
     "float4 main() : COLOR {\n  float c[2][256];\n  return c[1][255];\n}",
     "test.cg(2,9) : error: rows of more than 255 elements are not supported"},
    {"TwoDimensionalIndexOutOfRange", PS,
     "float4 main() : COLOR {\n  float c[2][3];\n  return c[0][3];\n}",
     "test.cg(3,15) : error: index 3 out of range for 'float[3]'"},
};

// Kept apart from the GoodProgram fixture because its parameter type differs; the rows carry a
// diagnostic as well.
class BrokenProgram : public ::testing::TestWithParam<Broken> {};

// Looks for the expected text anywhere in the listing, so a row still passes if the same mistake
// brings further diagnostics. Where the number of errors matters, a separate test compares the
// entire listing.
TEST_P(BrokenProgram, FailsWithItsDiagnostic) {
  const Broken& b = GetParam();
  cgtest::CompileResult result = cgtest::Compile(b.source, b.profile);
  EXPECT_FALSE(result.ok);
  // A failed compile must hand over neither GLSL nor parameters, so that a caller who overlooks
  // `ok` finds nothing that looks like a usable shader.
  EXPECT_TRUE(result.shader.glsl.empty());
  EXPECT_TRUE(result.parameters.empty());
  // The match includes line and column, so a change in where the checker places an error shows
  // here even if the wording stays the same.
  EXPECT_NE(result.listing.find(b.diagnostic), std::string::npos)
      << "expected: " << b.diagnostic << "\nlisting:\n"
      << result.listing;
}

// An overload for this table's row type, so a failure names the program and does not dump its
// pointers.
void PrintTo(const Broken& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Cg, BrokenProgram, ::testing::ValuesIn(kBrokenPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// Two independent mistakes in one function: checking has to go on after the first statement fails,
// and `a` still has to count as declared although its initializer is wrong. In "  float a = b;"
// the name at fault is at column 13, and the second statement has the same shape one line down.
TEST(CgDiagnostics, ReportsSeveralErrorsInOneCompile) {
  cgtest::CompileResult result =
      cgtest::Compile("float4 main() : COLOR {\n  float a = b;\n  float c = d;\n  return a + c;\n}",
                      Profile::PS_3_0);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.listing.find("test.cg(2,13) : error: undefined variable 'b'"),
            std::string::npos);
  EXPECT_NE(result.listing.find("test.cg(3,13) : error: undefined variable 'd'"),
            std::string::npos);
}

// Members of a struct far larger than the usual handful are found by name as in a small one:
// each by its own type, a second declaration of a name refused and the first one kept.
TEST(CgCompile, MembersOfAWideStructAreFoundByName) {
  std::string members;
  for (int k = 0; k < 40; ++k)
    members += (k == 35 ? "  float3 m" : "  float m") + std::to_string(k) + ";\n";
  const std::string wide = "struct Wide {\n" + members;
  // The return statement is what proves the types: float4(w.m35, w.m39) has 3 + 1 = 4 components
  // only if m35 was found as the float3. Were it taken for a float, the constructor would have 2
  // components and be refused. The first and last members are used as well, to cover both ends of
  // the list.
  cgtest::CompileResult good = cgtest::Compile(
      wide +
          "};\nfloat4 main(float4 c : COLOR0) : COLOR {\n  Wide w;\n  w.m35 = c.xyz;\n"
          "  w.m39 = c.w;\n  w.m0 = 1;\n  return float4(w.m35, w.m39) * w.m0;\n}\n",
      Profile::PS_3_0);
  EXPECT_TRUE(good.ok) << good.listing;

  // Lines: 1 struct, 2-41 the members, 42 the second m2, 46 the reads.
  cgtest::CompileResult twice = cgtest::Compile(
      wide +
          "  float3 m2;\n};\nfloat4 main(float4 c : COLOR0) : COLOR {\n  Wide w = (Wide)0;\n"
          "  return w.m2.xyzx + w.m40;\n}\n",
      Profile::PS_3_0);
  EXPECT_FALSE(twice.ok);
  EXPECT_NE(twice.listing.find("test.cg(42,10) : error: duplicate field 'm2'"), std::string::npos)
      << twice.listing;
  // This shows which of the two declarations stayed. Had the float3 replaced the float, `.xyzx`
  // would be a valid swizzle and the error would be missing.
  EXPECT_NE(twice.listing.find("test.cg(46,14) : error: invalid swizzle '.xyzx' on 'float'"),
            std::string::npos)
      << twice.listing;
  // m40 is one past the last name, so a lookup that runs over the end or settles for a near match
  // would be caught. It also shows that both faults in one expression are listed.
  EXPECT_NE(twice.listing.find("test.cg(46,23) : error: 'm40' is not a member of 'Wide'"),
            std::string::npos)
      << twice.listing;
}

// A call of a prototype is bound to the definition of its signature, among the overloads of
// its name defined after it.
TEST(CgCompile, PrototypeCallsBindToTheDefinitionOfTheirSignature) {
  // g sees only the prototype f(float) when it calls f. The half overload is defined first
  // afterwards, so a binding that took the next definition of that name would pick the wrong body.
  // With the right one g(1) is f(1) + 1, where f doubles its argument.
  cgtest::CompileResult result = cgtest::Compile(
      "float f(float x);\nfloat g(float x) { return f(x) + 1; }\nfloat f(half x) { return 3; }\n"
      "float f(float x) { return x * 2; }\nfloat4 main() : COLOR { return g(1); }",
      Profile::PS_3_0);
  ASSERT_TRUE(result.ok) << result.listing;
  // The whole body is compared, including the integer 2 written as 2.0, which matches the float
  // operand beside it.
  EXPECT_NE(result.shader.glsl.find("float f(float x) {\n  return x * 2.0;\n}"), std::string::npos)
      << result.shader.glsl;
  // The half overload is never called, so its body must not be written. The search text is a
  // prefix of "return 3.0" too, so it holds whichever way the constant is printed.
  EXPECT_EQ(result.shader.glsl.find("return 3"), std::string::npos) << result.shader.glsl;
}

// An implicit float4 to float3 conversion is legal and loses the w component, so the compile
// succeeds with a note. Column 14 is the `c` of the initializer, the value that is cut short, and
// not the variable that receives it.
TEST(CgDiagnostics, TruncationIsAWarningAndStillCompiles) {
  cgtest::CompileResult result = cgtest::Compile(
      "float4 main(float4 c : COLOR0) : COLOR {\n  float3 t = c;\n  return t.xyzz;\n}",
      Profile::PS_3_0);
  EXPECT_TRUE(result.ok) << result.listing;
  EXPECT_NE(
      result.listing.find("test.cg(2,14) : warning: implicit truncation of 'float4' to 'float3'"),
      std::string::npos)
      << result.listing;
}

// A header's wrappers that nothing calls add no warnings; the code the entry reaches keeps its
// own, and an error in an unreached function is still listed.
TEST(CgDiagnostics, WarningsComeOnlyFromCodeTheEntryReaches) {
  const char* header =
      "float3 unused(float4 c) { return c; }\n"
      "float2 used(float4 c) { return c; }\n"
      "float4 main(float4 c : COLOR0) : COLOR {\n  float3 t = c;\n  return used(c).xyxy + t.x;\n}\n";
  cgtest::CompileResult result = cgtest::Compile(header, Profile::PS_3_0);
  EXPECT_TRUE(result.ok) << result.listing;
  EXPECT_EQ(result.listing,
            "test.cg(2,32) : warning: implicit truncation of 'float4' to 'float2'\n"
            "test.cg(4,14) : warning: implicit truncation of 'float4' to 'float3'\n");
  cgtest::CompileResult broken = cgtest::Compile(
      std::string(header) + "float4 alsoUnused(float2 uv) { float3 t = uv.xyxy; return uv.z; }\n",
      Profile::PS_3_0);
  EXPECT_FALSE(broken.ok);
  EXPECT_EQ(broken.listing.find("7,44) : warning"), std::string::npos) << broken.listing;
  // Matches the line without a column, because the next check already names the error; together
  // they tie the diagnostic to the unreached function.
  EXPECT_NE(broken.listing.find("test.cg(7,"), std::string::npos) << broken.listing;
  EXPECT_NE(broken.listing.find("error: invalid swizzle '.z'"), std::string::npos)
      << broken.listing;
}

}  // namespace

namespace {

// Operator chains nest in the tree as deep as they are long; a bounded depth keeps checking
// and generating off the end of the stack.
TEST(CgDiagnostics, VeryLongOperatorChainsAreRefusedNotOverflowed) {
  // A chain of 100000 additions. Since + groups to the left, each one adds a level to the tree, so
  // a recursive walk without a bound would go about 100000 calls deep and end the process instead
  // of failing the test.
  std::string sum = "a";
  for (int i = 0; i < 100000; ++i) sum += "+a";
  cgtest::CompileResult result = cgtest::Compile(
      "float4 main() : COLOR {\n  float a = 1;\n  return " + sum + ";\n}", Profile::PS_3_0);
  EXPECT_FALSE(result.ok);
  // The parser or the checker may be the one to stop it; either names the line.
  EXPECT_EQ(result.listing.rfind("test.cg(3,", 0), 0u) << result.listing.substr(0, 500);
  // Only the first 500 characters of the listing are printed on failure, which keeps the log
  // readable whatever the compiler does with a source of this size.
  EXPECT_NE(result.listing.find("nested too deeply"), std::string::npos)
      << result.listing.substr(0, 500);

  // The other side of the limit: 500 additions must still compile. The bound may be moved anywhere
  // between the two lengths without touching this test, but a bound below 500 would refuse
  // programs it is meant to let through.
  std::string shorter = "a";
  for (int i = 0; i < 500; ++i) shorter += " + a";
  result = cgtest::Compile("float4 main() : COLOR {\n  float a = 1;\n  return " + shorter + ";\n}",
                           Profile::PS_3_0);
  EXPECT_TRUE(result.ok) << result.listing;
}

}  // namespace

namespace {

// A diagnostic of the listing at test.cg's `line`, with or without a column after it.
bool ListsAt(const std::string& listing, int line, const std::string& severity,
             const std::string& message) {
  std::string pattern =
      "test\\.cg\\(" + std::to_string(line) + "(,[0-9]+)?\\) : " + severity + ": ";
  for (char c : message) {
    // Messages hold characters that mean something in a regular expression. Left as it is, the [2]
    // in 'float2[2]' would be a character class matching a single 2, so the pattern would look for
    // 'float22' and never find the real text.
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  // A search and not a full match, so the message may be just the beginning of the real one.
  // "initializer of 'float2[2]' needs 4 components" also finds the longer line ending in ", not
  // 3". The severity goes into the pattern unescaped, so it has to be a plain word.
  return std::regex_search(listing, std::regex(pattern));
}

// Like Broken, but with the line as a number and the column left open. It suits rows where the
// line and the wording are what counts, and it spares the author of a row from counting columns.
struct Refused {
  const char* name;
  Profile profile;
  const char* source;
  // Counted from 1 in the source string, whose line breaks are the \n in it; adjacent string
  // literals join without adding one.
  int line;
  const char* message;  // the error's text after "error: "
};

// Many rows go one past a limit. Position counts among the 12 vertex outputs: in
// MoreVaryingsThanVertexOutputRegisters `pos` and `a` to `k` fill them and `l` is the thirteenth.
// A matrix takes a register per row, so MatrixRowsPastTheVertexOutputRegisters has 1 + 4 + 4 = 9
// before `c`, whose row 3 no longer fits. In SemanticlessMatrixPastTheTexcoords three matrices
// reserve TEXCOORD0 to 11 and `d` has 15, which leaves 12 to 14 for four rows. Offsets are judged
// after folding: 3 * int2(1, -3) is (3, -9), and -9 is below -8.
const Refused kRefusedPrograms[] = {
    {"ConstGlobalWithoutInitializer", PS,
     "float4 a;\nconst float k;\nfloat4 main() : COLOR { return k; }", 2,
     "const 'k' has no initializer"},
    {"ConstLocalWithoutInitializer", PS,
     "float4 main() : COLOR {\n  const float4 k;\n  return k;\n}", 2,
     "const 'k' has no initializer"},
    {"ConstInitialisedWithTruncation", PS,
     "float4 main(float4 v : COLOR0) : COLOR {\n  const half r = v.rg;\n  return r;\n}", 2,
     "implicit truncation of 'float2' to 'half' in the initializer of a const"},
    {"StructRedefinedWithOtherMembers", PS,
     "struct S { float a; };\nstruct S { float b; };\nfloat4 main() : COLOR { return 0; }", 2,
     "struct 'S' redefined with other members"},
    {"StructRedefinedWithOtherSemantic", PS,
     "struct S { float a : COLOR0; };\n\nstruct S { float a : COLOR1; };\nfloat4 main() : COLOR { return 0; }",
     3, "struct 'S' redefined with other members"},
    {"TexelOffsetNotConstant", PS,
     "float4 main(float2 uv : TEXCOORD0, uniform sampler2D s, uniform int2 o) : COLOR {\n"
     "  return tex2D(s, uv, o);\n}",
     2, "the texel offset of 'tex2D' must be a constant integer expression"},
    {"TexelOffsetOutOfRange", PS,
     "float4 main(float2 uv : TEXCOORD0, uniform sampler2D s) : COLOR {\n"
     "  const int2 o = int2(1, 8);\n  return tex2Dlod(s, float4(uv, 0, 0), o);\n}",
     3, "texel offset 8 of 'tex2Dlod' is outside -8..7"},
    {"TexelOffsetOutOfRangeOnceComputed", PS,
     "float4 main(float2 uv : TEXCOORD0, uniform sampler2D s) : COLOR {\n"
     "  const int2 o = int2(1, -3);\n  return tex2D(s, uv, 3 * o);\n}",
     3, "texel offset -9 of 'tex2D' is outside -8..7"},
    {"TexelOffsetOfAFunctionNothingCalls", PS,
     "float4 unused(sampler2D s, float2 uv, int k) {\n  return tex2D(s, uv, int2(k, 0));\n}\n"
     "float4 main() : COLOR { return 0; }",
     2, "the texel offset of 'tex2D' must be a constant integer expression"},
    {"ImplicitDerivativeLookupWithOffsetInAVertexProgram", VS,
     "float4 main(float4 p : POSITION, uniform sampler2D s) : POSITION {\n"
     "  return p + tex2D(s, p.xy, int2(1, 0));\n}",
     2, "'tex2D' is not available in vertex programs"},
    {"PixelOnlyFunctionInAHelperTheVertexEntryCalls", VS,
     "float4 edge(float4 v) {\n  return ddx(v);\n}\nfloat4 main(float4 p : POSITION) : POSITION "
     "{ return edge(p); }",
     2, "'ddx' is not available in vertex programs"},
    {"TypeErrorInAnUnreachedFunction", VS,
     "float4 unused(float2 uv) {\n  return uv.xyzw;\n}\nfloat4 main(float4 p : POSITION) : POSITION "
     "{ return p; }",
     2, "invalid swizzle '.xyzw' on 'float2'"},
    {"ReadVertexInputPastTheTexcoords", VS,
     "struct a2v { float4 pos : POSITION; float4 t[15] : TEXCOORD1; float4 u : TEXCOORD0;\n"
     "  float4 extra; };\nfloat4 main(a2v IN) : POSITION { return IN.pos + IN.extra; }",
     2, "no TEXCOORD register left for 'IN.extra'"},
    {"MoreVaryingsThanVertexOutputRegisters", VS,
     "struct v2f { float4 pos : POSITION; float4 a, b, c, d, e, f, g, h, i, j, k;\n  float4 l; };\n"
     "v2f main(float4 p : POSITION) {\n  v2f o = (v2f)0;\n  o.pos = p;\n  return o;\n}",
     2, "too many varyings: no register left for 'main().l' (vs_3_0 has 12 output registers)"},
    {"MoreVaryingsThanPixelInputRegisters", PS,
     "struct v2f { float4 a, b, c, d, e, f, g, h, i, j;\n  float4 k; };\n"
     "float4 main(v2f IN) : COLOR {\n  float4 sum = 0;\n  v2f copy = IN;\n  return copy.a;\n}",
     2, "too many varyings: no register left for 'IN.k' (ps_3_0 has 10 input registers)"},
    {"MatrixArrayCarriedBetweenTheStages", VS,
     "struct v2f { float4 pos : POSITION;\n  float4x4 m[2]; };\n"
     "v2f main(float4 p : POSITION) {\n  v2f o = (v2f)0;\n  return o;\n}",
     2, "'main().m' of type float4x4[2] cannot be a varying"},
    {"MatrixRowsPastTheLastTexcoord", VS,
     "void main(float4 p : POSITION, out float4 o : POSITION,\n"
     "          out float4x4 m : TEXCOORD14) { o = p; m = 0; }",
     2, "semantic 'TEXCOORD16' of 'm[2]' is not a vertex output"},
    {"MatrixRowsPastTheColourRegisters", VS,
     "struct v2f { float4 pos : POSITION; float2 uv : TEXCOORD0;\n  float3x4 c : COLOR0; };\n"
     "v2f main(float4 p : POSITION) { v2f o = (v2f)0; o.pos = p; return o; }",
     2, "semantic 'COLOR2' of 'main().c[2]' is not a vertex output"},
    {"MatrixRowOverlapsAnotherVarying", VS,
     "void main(float4 p : POSITION, out float4 o : POSITION, out float3x3 a : TEXCOORD0,\n"
     "          out float4 b : TEXCOORD2) { o = p; a = 0; b = p; }",
     2, "semantic 'TEXCOORD2' is written twice"},
    {"MatrixRowsPastTheVertexOutputRegisters", VS,
     "struct v2f { float4 pos : POSITION; float4x4 a; float4x4 b;\n  float4x4 c; };\n"
     "v2f main(float4 p : POSITION) { v2f o = (v2f)0; o.pos = p; return o; }",
     2, "too many varyings: no register left for 'main().c[3]' (vs_3_0 has 12 output registers)"},
    {"MatrixRowsPastThePixelInputRegisters", PS,
     "struct v2f { float4x4 a; float4x4 b;\n  float3x4 c; };\n"
     "float4 main(v2f IN) : COLOR { return IN.a[0] + IN.b[3] + IN.c[2]; }",
     2, "too many varyings: no register left for 'IN.c[2]' (ps_3_0 has 10 input registers)"},
    {"SemanticlessMatrixPastTheTexcoords", PS,
     "struct v2f { float4x4 a, b, c; float4 d : TEXCOORD15;\n  float4x4 m; };\n"
     "float4 main(v2f IN) : COLOR { return IN.d + IN.m[0]; }",
     2, "no TEXCOORD register left for 'IN.m[3]'"},
    {"LocalSamplerGivenTwoSamplers", PS,
     "float4 main(float2 uv : TEXCOORD0, uniform sampler2D a, uniform sampler2D b) : COLOR {\n"
     "  sampler2D s = a;\n  if (uv.x > 0)\n    s = b;\n  return tex2D(s, uv);\n}",
     4,
     "which sampler 's' holds cannot be known at compile time: it is given one under a condition"},
    {"LocalSamplerUsedBeforeItHoldsOne", PS,
     "float4 main(float2 uv : TEXCOORD0) : COLOR {\n  sampler2D s;\n  return tex2D(s, uv);\n}", 3,
     "sampler 's' holds no sampler yet"},
    {"SamplerAssignedInsideAnExpression", PS,
     "float4 main(float2 uv : TEXCOORD0, uniform sampler2D a) : COLOR {\n  sampler2D s = a;\n"
     "  float4 c = tex2D(s = a, uv);\n  return c;\n}",
     3, "a sampler is given only by an initializer or an assignment statement"},
    {"StructFromAnExpression", PS,
     "struct S { float a; };\nfloat4 main(float4 c : COLOR0) : COLOR {\n  S s = (S)(c.x + 1);\n"
     "  return s.a;\n}",
     3, "only a constant or a variable can become a struct"},
    {"StructConstructorArgumentCount", PS,
     "struct S { float a; float2 b; };\nfloat4 main() : COLOR {\n  S s = S(1, 2, 3);\n  return s.a;\n}",
     3, "constructor 'S' takes 2 arguments, not 3"},
    {"FlatInitialiserElementAcrossTwoElements", PS,
     "float4 main() : COLOR {\n  float2 k[2] = { 1, float2(2, 3), 4 };\n  return k[0].xyxy;\n}", 2,
     "initializer element of type 'float2' does not fit 'float2'"},
    {"ArithmeticOnIntMatrices", PS,
     "float4 main() : COLOR {\n  int2x2 a = 1, b = 2;\n  int2x2 c = a + b;\n  return c[0].xyxy;\n}",
     3, "'+' does not take 'int2x2'; convert it to a float matrix first"},
    {"ArraysOfIntMatrices", PS, "float4 main() : COLOR {\n  bool2x2 a[2];\n  return 0;\n}", 2,
     "arrays of arrays are not supported ('bool2x2' is an array of its rows)"},
    {"LibraryCallOnIntMatrix", PS,
     "float4 main() : COLOR {\n  int2x2 a = 1;\n  return transpose(a)[0].xyxy;\n}", 3,
     "'transpose' does not take int or bool matrices; convert them to float matrices first"},
    {"FunctionWithoutReturn", PS,
     "float helper(float x) {\n  x += 1;\n}\n"
     "float4 main() : COLOR { return helper(1); }",
     1, "function 'helper' does not return a value"},
    {"IntegerConstantTooLarge", PS,
     "float4 main() : COLOR {\n  int big = 4294967296;\n  return big;\n}", 2,
     "integer constant '4294967296' is too large"},
    {"FlatInitialiserComponentCount", PS,
     "float4 main() : COLOR {\n  float2 k[2] = { 1, 2, 3 };\n  return k[0].xyxy;\n}", 2,
     "initializer of 'float2[2]' needs 4 components"},
    {"VaryingArrayPastTheRegisters", VS,
     "struct v2f {\n  float4 p : POSITION;\n  float4 t[12] : TEXCOORD0;\n};\n"
     "v2f main(float4 p : POSITION) { v2f o = (v2f)0; o.p = p; return o; }",
     3, "too many varyings: no register left for 'main().t[11]' (vs_3_0 has 12 output registers)"},
    {"VaryingArrayPastTheColourRegisters", VS,
     "void main(float4 p : POSITION, out float4 o : POSITION,\n"
     "          out float4 c[3] : COLOR0) { o = p; c[0] = p; c[1] = p; c[2] = p; }",
     2, "semantic 'COLOR2' of 'c[2]' is not a vertex output"},
    {"VaryingArrayPastTheLastTexcoord", VS,
     "void main(float4 p : POSITION, out float4 o : POSITION,\n"
     "          out float4 t[8] : TEXCOORD9) { o = p; for (int i = 0; i < 8; i++) t[i] = p; }",
     2, "semantic 'TEXCOORD16' of 't[7]' is not a vertex output"},
    {"PixelOutputArrayWithoutSemantic", PS,
     "void main(float4 t[2] : TEXCOORD0,\n  out float4 u[2]) { u[0] = t[0]; u[1] = t[1]; }", 2,
     "'u' has no semantic"},
    {"UnsizedFlatInitialiserTakesWholeElements", PS,
     "float4 main() : COLOR {\n  float2 k[] = { 0, 1, 2, 3 };\n  return k[2].xyxy;\n}", 3,
     "index 2 out of range for 'float2[2]'"},
    {"UnsizedFlatInitialiserPartElement", PS,
     "float4 main() : COLOR {\n  float3 k[] = { 0, 1, 2, 3 };\n  return k[0].xyzz;\n}", 2,
     "initializer of 'float3[]' needs a multiple of 3 components, not 4"},
    {"SizedFlatInitialiserFillsElementByElement", PS,
     "float4 main() : COLOR {\n  float2 k[2] = { 0, 1 };\n  return k[0].xyxy;\n}", 2,
     "initializer of 'float2[2]' needs 4 components, not 2"},
    {"SamplerStructFromAConditional", PS,
     "struct L { sampler2D s; };\nfloat4 f(L l) { return tex2D(l.s, 0); }\n"
     "float4 main(uniform L a, uniform L b, float c : TEXCOORD0) : COLOR {\n"
     "  return f(c > 0 ? a : b);\n}",
     4, "samplers are passed by the name of a parameter or one of its members"},
    {"ReturningSamplers", PS,
     "struct L { sampler2D s; };\nuniform L u;\nL pick() { return u; }\n"
     "float4 main() : COLOR { return tex2D(pick().s, 0); }",
     3, "function 'pick' cannot return samplers"},
    {"ArrayOfSamplerStructs", PS,
     "struct L { sampler2D s; };\nstruct M { L layers[2]; };\nuniform M m;\n"
     "float4 main() : COLOR { return tex2D(m.layers[0].s, 0); }",
     2, "arrays of samplers are not supported"},
    {"ConstructingAStructHoldingSamplers", PS,
     "struct L { float2 k; sampler2D s; };\nuniform sampler2D u;\nfloat4 main() : COLOR {\n"
     "  return tex2D(L(float2(1, 1), u).s, 0);\n}",
     4, "cannot construct 'L': it holds samplers"},
    {"MemberRegisterOfTheWrongFile", PS,
     "struct W {\n  sampler2D c : register(c2);\n};\n"
     "float4 main(uniform W w) : COLOR { return tex2D(w.c, 0); }",
     2, "register 'c2' does not fit 'w.c'"},
    {"MemberSamplerOverlapsAnother", PS,
     "uniform sampler2D a : TEXUNIT1;\nstruct L {\n  sampler2D s : TEXUNIT1;\n};\n"
     "float4 main(uniform L l) : COLOR { return tex2D(l.s, 0) + tex2D(a, 0); }",
     3, "register of 'l.s' overlaps another parameter"},
    {"ImplicitLevelInAVertexProgram", VS,
     "float4 main(float4 p : POSITION, uniform sampler2D s) : POSITION {\n"
     "  return p + tex2D(s, p.xy);\n}",
     2, "'tex2D' is not available in vertex programs"},
    {"FiveSamplersAHelperOfTheVertexEntryReads", VS,
     "uniform sampler2D a, b, c, d;\nuniform sampler2D e;\nuniform sampler2D pixelOnly;\n"
     "float4 f(float4 p) { return tex2Dlod(a, p) + tex2Dlod(b, p) + tex2Dlod(c, p) + "
     "tex2Dlod(d, p) + tex2Dlod(e, p); }\nfloat4 main(float4 p : POSITION) : POSITION { return f(p); }",
     2, "too many sampler registers for 'e'"},
    {"SamplerRegisterBeyondTheVertexOnes", VS,
     "struct V { float4 p : POSITION; sampler2D s : TEXUNIT4; };\n"
     "float4 main(V IN) : POSITION {\n  return tex2Dlod(IN.s, IN.p);\n}",
     1, "too many sampler registers for 'IN.s'"},
};

// Carries a Refused row, whose line and message are checked separately from the column.
class RefusedProgram : public ::testing::TestWithParam<Refused> {};

// The line is checked along with the message because several rows hold a valid use of the same
// construct on another line; the right words in the wrong place would send a user to code that is
// in order.
TEST_P(RefusedProgram, FailsAtItsLineWithItsMessage) {
  const Refused& r = GetParam();
  cgtest::CompileResult result = cgtest::Compile(r.source, r.profile);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.shader.glsl.empty());
  // Asks for the severity "error", so a message that was turned into a warning fails this even if
  // its text and line are unchanged.
  EXPECT_TRUE(ListsAt(result.listing, r.line, "error", r.message))
      << "expected at line " << r.line << ": " << r.message << "\nlisting:\n"
      << result.listing;
}

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Cg, RefusedProgram, ::testing::ValuesIn(kRefusedPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// A fault in the semantic an array names is one error, not one per element.
TEST(CgSignature, ArraySemanticFaultIsReportedOnce) {
  constexpr const char* kSources[] = {
      "float4 main(float4 t[3] : TEXCOORDX) : COLOR { return t[1]; }",
      "void main(out float4 t[3]) { t[0] = t[1] = t[2] = 0; }",
      "float4 main(float3x3 m : TEXCOORDX) : COLOR { return m[1].xyzz; }",
      "void main(out float3x3 m) { m = 0; }",
      ("void main(float4 p : POSITION, out float4 o : POSITION, out float4 c[4] : COLOR1) {\n"
       "  o = p; c[0] = p; c[1] = p; c[2] = p; c[3] = p;\n}"),
  };
  for (const char* source : kSources) {
    // The sources carry no profile of their own, so it is read off the text: the last one mentions
    // POSITION and is compiled as a vertex program, the others as pixel programs. A new source
    // that uses the word for another purpose would end up in the wrong stage.
    Profile profile = std::string_view(source).find("POSITION") != std::string_view::npos ? VS : PS;
    cgtest::CompileResult result = cgtest::Compile(source, profile);
    EXPECT_FALSE(result.ok);
    // Each diagnostic ends with a newline, so counting newlines counts diagnostics, warnings
    // included. The last source shows why this matters: c[4] from COLOR1 asks for COLOR1 to
    // COLOR4, and three of those are past the vertex outputs, yet one line is expected.
    EXPECT_EQ(std::count(result.listing.begin(), result.listing.end(), '\n'), 1) << source << "\n"
                                                                                 << result.listing;
  }
}

// A sampler given one of two samplers by a run-time condition is one error, at the first
// assignment: not another for the else branch or for each read after it.
TEST(CgDiagnostics, SamplerGivenUnderAConditionIsOneError) {
  // Both branches assign l.image, and two lookups read it afterwards, so there are four places
  // that could each complain about the same cause. Which branch runs depends on an input and
  // cannot be settled while compiling.
  cgtest::CompileResult result = cgtest::Compile(
      "struct layer { float2 k; sampler2D image; };\n"
      "float4 main(float c : TEXCOORD0, uniform sampler2D a, uniform sampler2D b) : COLOR {\n"
      "  layer l;\n  if (c > 0)\n    l.image = a;\n  else\n    l.image = b;\n"
      "  return tex2D(l.image, 0) + tex2D(l.image, 1);\n}",
      Profile::PS_3_0);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.listing,
            "test.cg(5,13) : error: which sampler 'l.image' holds cannot be known at compile time: "
            "it is given one under a condition\n");
}

// A const's truncating initialiser is an error; the same initialiser of a variable stays a
// warning.
TEST(CgDiagnostics, TruncationIsAnErrorOnlyForConst) {
  cgtest::CompileResult result = cgtest::Compile(
      "float4 main(float4 v : COLOR0) : COLOR {\n  half q = v.rg;\n  const half r = v.rg;\n"
      "  return q + r;\n}",
      Profile::PS_3_0);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(ListsAt(result.listing, 2, "warning", "implicit truncation of 'float2' to 'half'"))
      << result.listing;
  EXPECT_FALSE(ListsAt(result.listing, 2, "error", "implicit truncation")) << result.listing;
  EXPECT_TRUE(ListsAt(result.listing, 3, "error", "implicit truncation")) << result.listing;
}

// One file with both entries and helpers for either stage.
constexpr const char* kBothEntries = R"(
float4 blur(sampler2D s, float2 uv) { return tex2D(s, uv) * 0.5; }
float4 edges(float4 v) { return ddx(v) + ddy(v); }
uniform float4 fragmentOnly;
static float4 fragmentStatic = fragmentOnly * 2;
uniform float4x4 mvp;
void main_vertex(float4 p : POSITION, out float4 o : POSITION) { o = mul(mvp, p); }
float4 main_fragment(float2 uv : TEXCOORD0, uniform sampler2D s : TEXUNIT0) : COLOR {
  return blur(s, uv) + edges(uv.xyxy) + fragmentStatic;
}
)";

// Compiles one source twice with different entry names, as a shader file with both programs in it
// is used. Each result must hold just what its own entry reaches, though both see the same
// globals.
TEST(CgReachability, EachEntryCompilesWhatItReaches) {
  cgtest::CompileResult vertex = cgtest::Compile(kBothEntries, Profile::VS_3_0, "main_vertex");
  ASSERT_TRUE(vertex.ok) << vertex.listing;
  const std::string& vs = vertex.shader.glsl;
  // The names are searched for as plain text. `edges` uses ddx and ddy, which a vertex program may
  // not call, so emitting it would be an error and not just dead weight; fragmentStatic must go
  // too, because its initializer would pull in the uniform fragmentOnly.
  for (const char* absent : {"blur", "edges", "fragmentStatic", "fragmentOnly", "main_fragment"})
    EXPECT_EQ(vs.find(absent), std::string::npos) << absent << "\n" << vs;
  // TEXUNIT0 belongs to a parameter of main_fragment, so it may not claim a slot in the vertex
  // program.
  EXPECT_EQ(vertex.shader.samplers[0], quenvail::SamplerKind::None);
  // The file's uniforms are all listed; only those the entry reads take registers.
  ASSERT_EQ(vertex.parameters.size(), 4u);
  // The globals come first, in the order of the file, so an unread uniform still has its place in
  // the list and a caller can find it by name. The size was asserted before, so the indexing here
  // stays in range.
  EXPECT_EQ(vertex.parameters[0].name, "fragmentOnly");
  // Register -1 with a count of 0 is how a listed uniform without registers looks. Code that
  // uploads constants has to test for this before using the index.
  EXPECT_EQ(vertex.parameters[0].registerIndex, -1);
  EXPECT_EQ(vertex.parameters[0].registerCount, 0);
  EXPECT_FALSE(vertex.parameters[0].referenced);
  EXPECT_EQ(vertex.parameters[1].name, "mvp");
  // mvp starts at register 0 although fragmentOnly is declared before it, because the unread
  // uniform reserves nothing. Registers therefore depend on the entry, and a position found for
  // one entry does not hold for the other.
  EXPECT_EQ(vertex.parameters[1].registerIndex, 0);
  EXPECT_TRUE(vertex.parameters[1].referenced);
  EXPECT_EQ(cgtest::GlslangErrors(vertex.shader), "");

  // The same text seen from the other side: blur and edges are now reached, derivatives are
  // allowed, and the vertex entry is what must be left out.
  cgtest::CompileResult pixel = cgtest::Compile(kBothEntries, Profile::PS_3_0, "main_fragment");
  ASSERT_TRUE(pixel.ok) << pixel.listing;
  EXPECT_EQ(pixel.shader.glsl.find("main_vertex"), std::string::npos);
  // main_fragment reads fragmentStatic, so the static has to be written along with its
  // initializer's use of fragmentOnly.
  EXPECT_NE(pixel.shader.glsl.find("fragmentStatic"), std::string::npos);
  EXPECT_EQ(pixel.shader.samplers[0], quenvail::SamplerKind::Sampler2D);
  EXPECT_EQ(cgtest::GlslangErrors(pixel.shader), "");
}

// A global sampler given one in the fragment entry: the vertex entry of the same file neither
// compiles that gift nor refuses it, and the fragment entry samples what it was given.
TEST(CgReachability, GlobalSamplerGivenInTheOtherEntry) {
  // g_src gets its sampler only in main_fragment, and `fetch` reads it without naming a parameter.
  // The vertex entry calls neither, so from its side the global is unused.
  constexpr const char* kSource = R"(
sampler2D g_src;
float4 fetch(float2 uv) { return tex2D(g_src, uv); }
void main_vertex(float4 p : POSITION, out float4 o : POSITION) { o = p; }
float4 main_fragment(float2 uv : TEXCOORD0, uniform sampler2D image : TEXUNIT1) : COLOR {
  g_src = image;
  return fetch(uv);
}
)";
  cgtest::CompileResult vertex = cgtest::Compile(kSource, Profile::VS_3_0, "main_vertex");
  ASSERT_TRUE(vertex.ok) << vertex.listing;
  // An empty listing means that not even a warning came from the other entry's assignment.
  EXPECT_EQ(vertex.listing, "");
  cgtest::CompileResult pixel = cgtest::Compile(kSource, Profile::PS_3_0, "main_fragment");
  ASSERT_TRUE(pixel.ok) << pixel.listing;
  // By the time `fetch` is written, g_src has become the sampler it was given: `image` on
  // TEXUNIT1, hence qv_s1. The coordinate goes through qv_nonan as in other filtered lookups.
  EXPECT_NE(pixel.shader.glsl.find("texture(qv_s1, qv_nonan(uv))"), std::string::npos)
      << pixel.shader.glsl;
  // The global is only another name for `image`, so it takes no unit of its own. If it did, it
  // would most likely show up in the first free slot, which is 0.
  EXPECT_EQ(pixel.shader.samplers[0], quenvail::SamplerKind::None);
}

// Semantic-less members take the free TEXCOORD slots in member order, the same in both
// programs, so the pair links.
TEST(CgSignature, SemanticlessMembersTakeTheFreeTexcoordsInOrder) {
  // The same struct text goes into both programs, because the numbering depends on the order of
  // its members and on the semantics they name. Two members without a semantic stand on either
  // side of one that names TEXCOORD1, and a third comes last.
  constexpr const char* kStruct =
      "struct v2f { float4 pos : POSITION; float4 t1; float2 uv : TEXCOORD1; float4 t2;\n"
      "             float4 c : COLOR0; bool dummy; };\n";
  cgtest::CompileResult vertex =
      cgtest::Compile(std::string(kStruct) +
                          "v2f main(float4 p : POSITION) { v2f o = (v2f)0; o.pos = p; return o; }",
                      Profile::VS_3_0);
  ASSERT_TRUE(vertex.ok) << vertex.listing;
  // t1 takes 0, the lowest free number; 1 is named by uv, so t2 takes 2 and dummy 3. The list is
  // in member order and not sorted by number, and the position is not part of it.
  EXPECT_EQ(vertex.shader.varyings, (std::vector<std::string>{"TEXCOORD0", "TEXCOORD1", "TEXCOORD2",
                                                              "COLOR0", "TEXCOORD3"}));
  // Only t2 is read, and it must still be TEXCOORD2. If the unread t1 gave up its number, t2 would
  // move to TEXCOORD0 and read what the vertex program wrote for t1. A member that names its
  // semantic, such as uv or c, is declared even when unread.
  cgtest::CompileResult pixel = cgtest::Compile(
      std::string(kStruct) + "float4 main(v2f IN) : COLOR { return IN.t2; }", Profile::PS_3_0);
  ASSERT_TRUE(pixel.ok) << pixel.listing;
  // t1 and dummy are never read, so they are not declared.
  EXPECT_EQ(pixel.shader.varyings, (std::vector<std::string>{"TEXCOORD1", "TEXCOORD2", "COLOR0"}));
}

// A matrix takes one register per row: from the semantic it names, or the free TEXCOORD slots
// in order when it names none; each row is one vec4 varying.
TEST(CgSignature, MatrixRowsTakeOneRegisterEach) {
  // Mixes the ways a matrix can get its registers: m and k have no semantic, tbn names the first
  // of its rows, and uv takes TEXCOORD0 from the back of the struct, which shows that named
  // semantics are set aside before any free one is handed out.
  constexpr const char* kStruct =
      "struct v2f { float4 pos : POSITION; float2x3 m; float3x3 tbn : TEXCOORD1;\n"
      "             float2 uv : TEXCOORD0; float4x2 k; };\n";
  cgtest::CompileResult vertex =
      cgtest::Compile(std::string(kStruct) +
                          "v2f main(float4 p : POSITION) { v2f o = (v2f)0; o.pos = p; return o; }",
                      Profile::VS_3_0);
  ASSERT_TRUE(vertex.ok) << vertex.listing;
  // tbn has three rows from TEXCOORD1, so 1 to 3 are taken, and uv has 0. The first free number is
  // 4: the two rows of m take 4 and 5, and the four rows of k take 6 to 9. The row count decides,
  // not the column count, so float4x2 needs four registers.
  EXPECT_EQ(
      vertex.shader.varyings,
      (std::vector<std::string>{"TEXCOORD4", "TEXCOORD5", "TEXCOORD1", "TEXCOORD2", "TEXCOORD3",
                                "TEXCOORD0", "TEXCOORD6", "TEXCOORD7", "TEXCOORD8", "TEXCOORD9"}));
  // Reads one row of k and one element of tbn, which must bring in the whole of both matrices. m
  // is not read and is not declared, but its numbers 4 and 5 stay reserved, so k begins at 6 as it
  // does in the vertex program.
  cgtest::CompileResult pixel = cgtest::Compile(
      std::string(kStruct) + "float4 main(v2f IN) : COLOR { return IN.k[3].xyxy + IN.tbn[2].x; }",
      Profile::PS_3_0);
  ASSERT_TRUE(pixel.ok) << pixel.listing;
  EXPECT_EQ(pixel.shader.varyings,
            (std::vector<std::string>{"TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TEXCOORD0",
                                      "TEXCOORD6", "TEXCOORD7", "TEXCOORD8", "TEXCOORD9"}));
}

// The semantic a parameter or member without one was given, as the parameter table lists it.
std::string SemanticOf(const cgtest::CompileResult& result, std::string_view name) {
  // Struct members are listed under their full path, such as "PREV.tex_coord", so the name has to
  // be given that way. The first entry of that name is taken.
  for (const quenvail::cgc::Parameter& p : result.parameters)
    if (p.name == name) return p.semantic;
  // Differs from the empty string on purpose: "" means the parameter is listed but was given no
  // semantic, which some tests expect, while this text shows that the name itself was not found.
  return "(not listed)";
}

// Plain entry parameters without a semantic take the next free TEXCOORD by the rule of struct
// members, so the two entries of one file agree.
TEST(CgSignature, SemanticlessEntryParametersTakeTheNextFreeTexcoord) {
  // The two entries declare the same values in a different order: `named` stands between phase and
  // rows in the first and after both in the second. The numbers can still agree because phase and
  // rows keep their order relative to each other and TEXCOORD0 is set aside for `named` in both.
  constexpr const char* kPair = R"(
void main_vertex(float4 p : POSITION, out float4 op : POSITION, out float phase,
                 out float2 named : TEXCOORD0, out float3x2 rows) {
  op = p; phase = p.x; named = p.xy; rows = 0;
}
float4 main_fragment(in float phase, float3x2 rows, float2 named : TEXCOORD0) : COLOR {
  return phase + rows[2].xyxy + named.xyxy;
})";
  cgtest::CompileResult vertex = cgtest::Compile(kPair, Profile::VS_3_0, "main_vertex");
  ASSERT_TRUE(vertex.ok) << vertex.listing;
  // phase cannot have 0, which `named` claims further on, so it gets 1, and the three rows of the
  // float3x2 get 2 to 4. The list follows the parameters' order, which puts TEXCOORD0 second.
  EXPECT_EQ(vertex.shader.varyings, (std::vector<std::string>{"TEXCOORD1", "TEXCOORD0", "TEXCOORD2",
                                                              "TEXCOORD3", "TEXCOORD4"}));
  EXPECT_EQ(SemanticOf(vertex, "phase"), "TEXCOORD1");
  // A matrix is reported by the register of its first row; the others follow it without gaps, here
  // 3 and 4.
  EXPECT_EQ(SemanticOf(vertex, "rows"), "TEXCOORD2");
  cgtest::CompileResult pixel = cgtest::Compile(kPair, Profile::PS_3_0, "main_fragment");
  ASSERT_TRUE(pixel.ok) << pixel.listing;
  // The same five names as in the vertex program in another order. Matching between the stages
  // goes by the name of the varying, so the order does not matter for the link.
  EXPECT_EQ(pixel.shader.varyings, (std::vector<std::string>{"TEXCOORD1", "TEXCOORD2", "TEXCOORD3",
                                                             "TEXCOORD4", "TEXCOORD0"}));
  EXPECT_EQ(SemanticOf(pixel, "phase"), "TEXCOORD1");
  EXPECT_EQ(SemanticOf(pixel, "rows"), "TEXCOORD2");
}

// A vertex input without a semantic that is read takes the next free TEXCOORD usage, which the
// parameter table reports; one that is not read takes none.
TEST(CgSignature, ReadVertexInputsWithoutASemanticTakeTheNextFreeTexcoordUsage) {
  // PREV and PREV1 share a struct type, but only PREV.tex_coord is read. PREV1 stands before
  // `weight`, so the number weight gets shows whether the unread member used one up.
  cgtest::CompileResult result = cgtest::Compile(R"(
struct prev { uniform sampler2D texture; float2 tex_coord; };
void main(float4 p : POSITION, float2 tex : TEXCOORD1, prev PREV, prev PREV1, float4 weight,
          out float4 op : POSITION, out float2 uv : TEXCOORD0) {
  op = p * weight;
  uv = PREV.tex_coord + tex;
})",
                                                 Profile::VS_3_0);
  ASSERT_TRUE(result.ok) << result.listing;
  // Each pair is a D3D9 usage and its index: usage 0 is POSITION and 5 is TEXCOORD. In parameter
  // order these are p, tex with its named 1, PREV.tex_coord with the free 0, and weight with 2,
  // which would be 3 if PREV1.tex_coord had been counted.
  const std::vector<quenvail::VertexInput> inputs = {{0, 0}, {5, 1}, {5, 0}, {5, 2}};
  EXPECT_EQ(result.shader.inputs, inputs);
  EXPECT_EQ(SemanticOf(result, "PREV.tex_coord"), "TEXCOORD0");
  EXPECT_EQ(SemanticOf(result, "weight"), "TEXCOORD2");
  // Unread vertex inputs differ here from unread varyings, which keep their number so that both
  // stages agree. A vertex input has no second program to agree with, so it is left without a
  // semantic altogether.
  EXPECT_EQ(SemanticOf(result, "PREV1.tex_coord"), "");
  EXPECT_EQ(cgtest::GlslangErrors(result.shader), "");
}

// Whether a member is read is decided per parameter: of two parameters of one struct type, the
// members each leaves unread take no vertex input and no pixel input register.
TEST(CgSignature, MembersAreReadPerParameter) {
  // X and Y are of one type but different members of each are read, a from X and b from Y.
  // Recording reads for the type and not for the parameter would give four inputs here in place of
  // two.
  cgtest::CompileResult vertex = cgtest::Compile(R"(
struct S { float4 a; float4 b; };
float4 main(float4 p : POSITION, S X, S Y) : POSITION { return p + X.a + Y.b; })",
                                                 Profile::VS_3_0);
  ASSERT_TRUE(vertex.ok) << vertex.listing;
  // The position comes first, then X.a with TEXCOORD0 and Y.b with TEXCOORD1: the unread X.b and
  // Y.a between them take no index.
  const std::vector<quenvail::VertexInput> inputs = {{0, 0}, {5, 0}, {5, 1}};
  EXPECT_EQ(vertex.shader.inputs, inputs);
  EXPECT_EQ(SemanticOf(vertex, "X.b"), "");
  EXPECT_EQ(SemanticOf(vertex, "Y.b"), "TEXCOORD1");

  // Six members read of twelve: within ps_3_0's ten input registers.
  cgtest::CompileResult pixel = cgtest::Compile(R"(
struct S { float4 a, b, c, d, e, f; };
float4 main(S X, S Y) : COLOR {
  float4 t = X.a + X.b + X.c;
  return t + Y.d + Y.e + Y.f;
})",
                                                Profile::PS_3_0);
  ASSERT_TRUE(pixel.ok) << pixel.listing;
  // The numbers are those of all twelve members: X.a to X.f are 0 to 5 and Y.a to Y.f are 6 to 11,
  // so Y.d to Y.f are 9 to 11. Only the six that are read are declared, which is how twelve
  // members can pass where ten registers are the limit. The gap from 3 to 8 must not be closed up,
  // or the vertex program's numbers would no longer match.
  EXPECT_EQ(pixel.shader.varyings,
            (std::vector<std::string>{"TEXCOORD0", "TEXCOORD1", "TEXCOORD2", "TEXCOORD9",
                                      "TEXCOORD10", "TEXCOORD11"}));
}

}  // namespace

namespace {

// A struct declared in an included file: a fault in one of its members is reported in that
// file, at the member's line and column, whichever file declares the parameter.
struct MemberFault {
  // Used as the test's name, as in the other tables, so the same limits on its characters apply.
  const char* name;
  Profile profile;
  const char* header;
  const char* main;
  const char* expected;  // the listing's first line
};

const MemberFault kMemberFaults[] = {
    {"VertexInputOfNoVaryingType", Profile::VS_3_0,
     "struct vin {\n  float4 pos : POSITION;\n  float2x2 uv[2];\n};\n",
     "#include \"types.cgh\"\n"
     "float4 main(vin IN) : POSITION { return IN.pos + IN.uv[0][0].xyxy; }",
     "types.cgh(3,12) : error: 'IN.uv' of type float2x2[2] cannot be a varying"},
    {"MatrixRowPastTheTexcoords", Profile::VS_3_0,
     "struct vout {\n  float4 pos : POSITION;\n  float2x2 tc : TEXCOORD15;\n};\n",
     "#include \"types.cgh\"\n"
     "vout main(float4 p : POSITION) { vout o = (vout)0; o.pos = p; return o; }",
     "types.cgh(3,12) : error: semantic 'TEXCOORD16' of 'main().tc[1]' is not a vertex output"},
};

class MemberFaultInHeader : public ::testing::TestWithParam<MemberFault> {};

// Calls the compiler directly, not through the Compile helper, because that one sets no file
// reader and so cannot serve an #include. The source is named main.cg here to make it plain in the
// listing which of the two files is blamed.
TEST_P(MemberFaultInHeader, IsReportedWhereTheMemberIsDeclared) {
  quenvail::cgc::CompileRequest request;
  request.source = GetParam().main;
  request.fileName = "main.cg";
  request.profile = GetParam().profile;
  std::string header = GetParam().header;
  // Stands in for the disk. Comparing only the end of the path lets the compiler put a folder in
  // front of the name, and any other path gets nullopt. The lambda holds `header` by reference, so
  // the string has to outlive the Compile call, as it does in this scope.
  request.readFile = [&](const std::string& path) -> std::optional<std::string> {
    if (path.ends_with("types.cgh")) return header;
    return std::nullopt;
  };
  quenvail::cgc::CompileResult result = quenvail::cgc::Compile(request);
  ASSERT_FALSE(result.ok);
  // Just the first line is compared, so later diagnostics caused by the same fault do not disturb
  // the test. If the listing has no newline, find gives npos and substr returns the whole text,
  // which also covers an empty listing.
  EXPECT_EQ(result.listing.substr(0, result.listing.find('\n')), GetParam().expected)
      << result.listing;
}

// Shows the row's name on failure, where the default output would be the bytes of its pointers and
// profile.
void PrintTo(const MemberFault& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Cg, MemberFaultInHeader, ::testing::ValuesIn(kMemberFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
