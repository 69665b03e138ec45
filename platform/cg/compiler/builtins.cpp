#include "builtins.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace quenvail::cgc {

namespace {

// Shapes of a library function's parameters and result. T is a float scalar or vector of one
// to four components (also int where the entry allows it), the same T for every T parameter.
enum class Sig : std::uint8_t {
  Gen1,         // T f(T)
  Gen2,         // T f(T, T)
  Gen3,         // T f(T, T, T)
  GenBool1,     // boolT f(T)
  Reduce1,      // scalar f(T)
  Reduce2,      // scalar f(T, T)
  AnyAll,       // bool f(boolT)
  Refract,      // T f(T, T, scalar)
  SinCos,       // void f(T, out T, out T)
  OutGen2,      // T f(T, out T)
  Clip,         // void f(T)
  Mul,          // matrix and vector products
  Transpose,    // CxR f(RxC)
  Determinant,  // scalar f(NxN)
  Fixed,        // the parameter and result types below
};

struct Entry {
  BuiltinInfo info;
  Sig sig = Sig::Gen1;
  bool allowInt = false;
  Type result{};
  int paramCount = 0;
  std::array<Type, 5> params{};
};

constexpr Type F = Type::Scalar(BaseType::Float);
constexpr Type F2 = Type::Vector(BaseType::Float, 2);
constexpr Type F3 = Type::Vector(BaseType::Float, 3);
constexpr Type F4 = Type::Vector(BaseType::Float, 4);
constexpr Type I = Type::Scalar(BaseType::Int);
constexpr Type I2 = Type::Vector(BaseType::Int, 2);
constexpr Type I3 = Type::Vector(BaseType::Int, 3);
constexpr Type I4 = Type::Vector(BaseType::Int, 4);
constexpr Type S1 = Type::Scalar(BaseType::Sampler1D);
constexpr Type S2 = Type::Scalar(BaseType::Sampler2D);
constexpr Type S3 = Type::Scalar(BaseType::Sampler3D);
constexpr Type SC = Type::Scalar(BaseType::SamplerCube);
constexpr Type SR = Type::Scalar(BaseType::SamplerRect);

Entry Generic(std::string_view name, Sig sig, std::string_view glsl, int helper = -1,
              bool allowInt = false) {
  Entry e;
  e.info = BuiltinInfo{name, glsl, helper, false, BuiltinSpecial::None, -1};
  e.sig = sig;
  e.allowInt = allowInt;
  return e;
}

Entry Pixel(Entry e) {
  e.info.pixelOnly = true;
  return e;
}

// The last parameter is a texel offset.
Entry Offset(Entry e) {
  e.info.offsetArg = e.paramCount - 1;
  return e;
}

Entry Fixed(std::string_view name, std::string_view glsl, int helper, Type result,
            std::initializer_list<Type> params) {
  Entry e;
  e.info = BuiltinInfo{name, glsl, helper, false, BuiltinSpecial::None, -1};
  e.sig = Sig::Fixed;
  e.result = result;
  for (Type p : params) e.params[e.paramCount++] = p;
  return e;
}

Entry Special(std::string_view name, Sig sig, std::string_view glsl, BuiltinSpecial special) {
  Entry e = Generic(name, sig, glsl);
  e.info.special = special;
  return e;
}

// Marks the entries whose GLSL, or whose helper's, samples through qv_nonan.
std::vector<Entry> WithNanChecks(std::vector<Entry> table) {
  constexpr std::string_view kNoNan = "qv_nonan(";
  for (Entry& e : table) {
    e.info.needsNoNan =
        e.info.glsl.find(kNoNan) != std::string_view::npos ||
        (e.info.helper >= 0 && HelperText(e.info.helper).find(kNoNan) != std::string_view::npos);
  }
  return table;
}

const std::vector<Entry>& Table() {
  static const std::vector<Entry> table = WithNanChecks({
      Generic("abs", Sig::Gen1, "abs($0)", -1, true),
      Generic("acos", Sig::Gen1, "acos($0)"),
      Special("all", Sig::AnyAll, "all($0)", BuiltinSpecial::AnyAll),
      Special("any", Sig::AnyAll, "any($0)", BuiltinSpecial::AnyAll),
      Generic("asin", Sig::Gen1, "asin($0)"),
      Generic("atan", Sig::Gen1, "atan($0)"),
      Generic("atan2", Sig::Gen2, "atan($0, $1)"),
      Generic("ceil", Sig::Gen1, "ceil($0)"),
      Generic("clamp", Sig::Gen3, "clamp($0, $1, $2)", -1, true),
      Pixel(Generic("clip", Sig::Clip, "qv_clip($0)", kHelperClip)),
      Generic("cos", Sig::Gen1, "cos($0)"),
      Generic("cosh", Sig::Gen1, "cosh($0)"),
      Fixed("cross", "cross($0, $1)", -1, F3, {F3, F3}),
      Pixel(Generic("ddx", Sig::Gen1, "qv_ddx($0)")),
      Pixel(Generic("ddy", Sig::Gen1, "qv_ddy($0)")),
      Generic("degrees", Sig::Gen1, "degrees($0)"),
      Special("determinant", Sig::Determinant, "determinant($0)", BuiltinSpecial::None),
      Generic("distance", Sig::Reduce2, "distance($0, $1)"),
      Generic("dot", Sig::Reduce2, "dot($0, $1)"),
      Generic("exp", Sig::Gen1, "exp($0)"),
      Generic("exp2", Sig::Gen1, "exp2($0)"),
      Generic("faceforward", Sig::Gen3, "faceforward($0, $1, $2)"),
      Generic("floor", Sig::Gen1, "floor($0)"),
      Generic("fmod", Sig::Gen2, "qv_fmod($0, $1)", kHelperFmod),
      Generic("frac", Sig::Gen1, "fract($0)"),
      Generic("frexp", Sig::OutGen2, "qv_frexp($0, $1)", kHelperFrexp),
      Pixel(Generic("fwidth", Sig::Gen1, "fwidth($0)")),
      Generic("isfinite", Sig::GenBool1, "qv_isfinite($0)", kHelperIsFinite),
      Generic("isinf", Sig::GenBool1, "isinf($0)"),
      Generic("isnan", Sig::GenBool1, "isnan($0)"),
      Generic("ldexp", Sig::Gen2, "qv_ldexp($0, $1)", kHelperLdexp),
      Generic("length", Sig::Reduce1, "length($0)"),
      Generic("lerp", Sig::Gen3, "mix($0, $1, $2)"),
      Fixed("lit", "qv_lit($0, $1, $2)", kHelperLit, F4, {F, F, F}),
      Generic("log", Sig::Gen1, "log($0)"),
      Generic("log10", Sig::Gen1, "qv_log10($0)", kHelperLog10),
      Generic("log2", Sig::Gen1, "log2($0)"),
      Generic("max", Sig::Gen2, "max($0, $1)", -1, true),
      Generic("min", Sig::Gen2, "min($0, $1)", -1, true),
      Generic("modf", Sig::OutGen2, "modf($0, $1)"),
      Special("mul", Sig::Mul, "@1 * @0", BuiltinSpecial::Mul),
      Generic("normalize", Sig::Gen1, "normalize($0)"),
      // The profiles' pow computes |x|^y; GLSL leaves a negative base undefined.
      Generic("pow", Sig::Gen2, "pow(abs($0), $1)"),
      Generic("radians", Sig::Gen1, "radians($0)"),
      Generic("reflect", Sig::Gen2, "reflect($0, $1)"),
      Generic("refract", Sig::Refract, "refract($0, $1, $2)"),
      Generic("round", Sig::Gen1, "qv_round($0)", kHelperRound),
      Generic("rsqrt", Sig::Gen1, "inversesqrt($0)"),
      Generic("saturate", Sig::Gen1, "clamp($0, 0.0, 1.0)"),
      Generic("sign", Sig::Gen1, "sign($0)", -1, true),
      Generic("sin", Sig::Gen1, "sin($0)"),
      Generic("sincos", Sig::SinCos, "qv_sincos($0, $1, $2)", kHelperSinCos),
      Generic("sinh", Sig::Gen1, "sinh($0)"),
      Generic("smoothstep", Sig::Gen3, "qv_smoothstep($0, $1, $2)", kHelperSmoothstep),
      Generic("sqrt", Sig::Gen1, "sqrt($0)"),
      Generic("step", Sig::Gen2, "step($0, $1)"),
      Generic("tan", Sig::Gen1, "tan($0)"),
      Generic("tanh", Sig::Gen1, "tanh($0)"),
      Special("transpose", Sig::Transpose, "transpose($0)", BuiltinSpecial::None),
      Generic("trunc", Sig::Gen1, "trunc($0)"),
      // Texture lookups. The forms that pick a level from screen-space derivatives (plain,
      // offset, proj, bias) are pixel-only; vertex programs have the lod, gradient, fetch and
      // size forms. A coordinate with one component more than the texture's dimensions holds
      // the depth of a shadow comparison, which a colour texture ignores. Rectangle textures
      // are GLSL 2D textures addressed in texels, hence the divisions by the size. A texel
      // offset has a component per dimension; Cg's reference writes it `int` throughout, and a
      // scalar offset is splatted, as any scalar argument. A size is (width, height, depth),
      // 0 where the texture has no such dimension.
      // Every coordinate a lookup samples at goes through qv_nonan (kHelperNoNan), after any
      // projection or division by the size.
      // Direct3D feeds a sampler1D from a 2D texture, so the 1D forms read a GLSL 2D texture at
      // y = 0, the top edge of row 0: what the real platform's lookup reads from a coordinate
      // with no y. On a texture of height 1 every address mode but BORDER keeps a filtered
      // lookup in row 0 (the rows beyond the edge wrap, clamp or mirror onto it).
      Pixel(Fixed("tex1D", "texture($0, qv_nonan(vec2($1, 0.0)))", -1, F4, {S1, F})),
      Pixel(Fixed("tex1D", "texture($0, qv_nonan(vec2(#1.x, 0.0)))", -1, F4, {S1, F2})),
      Pixel(Offset(Fixed("tex1D", "textureOffset($0, qv_nonan(vec2($1, 0.0)), ivec2($2, 0))", -1,
                         F4, {S1, F, I}))),
      Pixel(Offset(Fixed("tex1D", "textureOffset($0, qv_nonan(vec2(#1.x, 0.0)), ivec2($2, 0))", -1,
                         F4, {S1, F2, I}))),
      Fixed("tex1D", "textureGrad($0, qv_nonan(vec2($1, 0.0)), vec2($2, 0.0), vec2($3, 0.0))", -1,
            F4, {S1, F, F, F}),
      Fixed("tex1D", "textureGrad($0, qv_nonan(vec2(#1.x, 0.0)), vec2($2, 0.0), vec2($3, 0.0))", -1,
            F4, {S1, F2, F, F}),
      Offset(Fixed(
          "tex1D",
          "textureGradOffset($0, qv_nonan(vec2($1, 0.0)), vec2($2, 0.0), vec2($3, 0.0), ivec2($4, 0))",
          -1, F4, {S1, F, F, F, I})),
      Offset(Fixed(
          "tex1D",
          "textureGradOffset($0, qv_nonan(vec2(#1.x, 0.0)), vec2($2, 0.0), vec2($3, 0.0), ivec2($4, 0))",
          -1, F4, {S1, F2, F, F, I})),
      // (s, q) and (s, depth, q) project to (s / q, 0).
      Pixel(Fixed("tex1Dproj", "qv_tex1dproj($0, $1)", kHelperTexProj, F4, {S1, F2})),
      Pixel(Fixed("tex1Dproj", "qv_tex1dproj($0, $1)", kHelperTexProj, F4, {S1, F3})),
      Pixel(Offset(Fixed("tex1Dproj",
                         "textureOffset($0, qv_nonan(vec2(#1.x / #1.y, 0.0)), ivec2($2, 0))", -1,
                         F4, {S1, F2, I}))),
      Pixel(Offset(Fixed("tex1Dproj",
                         "textureOffset($0, qv_nonan(vec2(#1.x / #1.z, 0.0)), ivec2($2, 0))", -1,
                         F4, {S1, F3, I}))),
      Fixed("tex1Dlod", "qv_tex1dlod($0, $1)", kHelperTexLod, F4, {S1, F4}),
      Offset(Fixed("tex1Dlod",
                   "textureLodOffset($0, qv_nonan(vec2(#1.x, 0.0)), #1.w, ivec2($2, 0))", -1, F4,
                   {S1, F4, I})),
      Pixel(Fixed("tex1Dbias", "qv_tex1dbias($0, $1)", kHelperTexBias, F4, {S1, F4})),
      Pixel(Offset(Fixed("tex1Dbias",
                         "textureOffset($0, qv_nonan(vec2(#1.x, 0.0)), ivec2($2, 0), #1.w)", -1, F4,
                         {S1, F4, I}))),
      // The cmp forms are the bias and lod ones with the depth to compare after the coordinates.
      Pixel(Fixed("tex1Dcmpbias", "qv_tex1dbias($0, $1)", kHelperTexBias, F4, {S1, F4})),
      Pixel(Offset(Fixed("tex1Dcmpbias",
                         "textureOffset($0, qv_nonan(vec2(#1.x, 0.0)), ivec2($2, 0), #1.w)", -1, F4,
                         {S1, F4, I}))),
      Fixed("tex1Dcmplod", "qv_tex1dlod($0, $1)", kHelperTexLod, F4, {S1, F4}),
      Offset(Fixed("tex1Dcmplod",
                   "textureLodOffset($0, qv_nonan(vec2(#1.x, 0.0)), #1.w, ivec2($2, 0))", -1, F4,
                   {S1, F4, I})),
      Fixed("tex1Dgrad", "textureGrad($0, qv_nonan(vec2($1, 0.0)), vec2($2, 0.0), vec2($3, 0.0))",
            -1, F4, {S1, F, F, F}),
      Fixed("tex1Dfetch", "qv_tex1dfetch($0, $1)", kHelperTexFetch, F4, {S1, I4}),
      Offset(Fixed("tex1Dfetch", "texelFetchOffset($0, ivec2(#1.x, 0), #1.w, ivec2($2, 0))", -1, F4,
                   {S1, I4, I})),
      Fixed("tex1Dsize", "ivec3(textureSize($0, $1).x, 0, 0)", -1, I3, {S1, I}),
      Pixel(Fixed("tex2D", "texture($0, qv_nonan($1))", -1, F4, {S2, F2})),
      Pixel(Fixed("tex2D", "texture($0, qv_nonan(#1.xy))", -1, F4, {S2, F3})),
      Pixel(Offset(Fixed("tex2D", "textureOffset($0, qv_nonan($1), $2)", -1, F4, {S2, F2, I2}))),
      Pixel(Offset(Fixed("tex2D", "textureOffset($0, qv_nonan(#1.xy), $2)", -1, F4, {S2, F3, I2}))),
      Fixed("tex2D", "textureGrad($0, qv_nonan($1), $2, $3)", -1, F4, {S2, F2, F2, F2}),
      Fixed("tex2D", "textureGrad($0, qv_nonan(#1.xy), $2, $3)", -1, F4, {S2, F3, F2, F2}),
      Offset(Fixed("tex2D", "textureGradOffset($0, qv_nonan($1), $2, $3, $4)", -1, F4,
                   {S2, F2, F2, F2, I2})),
      Offset(Fixed("tex2D", "textureGradOffset($0, qv_nonan(#1.xy), $2, $3, $4)", -1, F4,
                   {S2, F3, F2, F2, I2})),
      Pixel(Fixed("tex2Dproj", "qv_texproj($0, $1)", kHelperTexProj, F4, {S2, F3})),
      Pixel(Fixed("tex2Dproj", "qv_texproj($0, $1)", kHelperTexProj, F4, {S2, F4})),
      Pixel(Offset(Fixed("tex2Dproj", "textureOffset($0, qv_nonan(#1.xy / #1.z), $2)", -1, F4,
                         {S2, F3, I2}))),
      Pixel(Offset(Fixed("tex2Dproj", "textureOffset($0, qv_nonan(#1.xy / #1.w), $2)", -1, F4,
                         {S2, F4, I2}))),
      Fixed("tex2Dlod", "qv_texlod($0, $1)", kHelperTexLod, F4, {S2, F4}),
      Offset(Fixed("tex2Dlod", "textureLodOffset($0, qv_nonan(#1.xy), #1.w, $2)", -1, F4,
                   {S2, F4, I2})),
      Pixel(Fixed("tex2Dbias", "qv_texbias($0, $1)", kHelperTexBias, F4, {S2, F4})),
      Pixel(Offset(Fixed("tex2Dbias", "textureOffset($0, qv_nonan(#1.xy), $2, #1.w)", -1, F4,
                         {S2, F4, I2}))),
      Pixel(Fixed("tex2Dcmpbias", "qv_texbias($0, $1)", kHelperTexBias, F4, {S2, F4})),
      Pixel(Offset(Fixed("tex2Dcmpbias", "textureOffset($0, qv_nonan(#1.xy), $2, #1.w)", -1, F4,
                         {S2, F4, I2}))),
      Fixed("tex2Dcmplod", "qv_texlod($0, $1)", kHelperTexLod, F4, {S2, F4}),
      Offset(Fixed("tex2Dcmplod", "textureLodOffset($0, qv_nonan(#1.xy), #1.w, $2)", -1, F4,
                   {S2, F4, I2})),
      Fixed("tex2Dgrad", "textureGrad($0, qv_nonan($1), $2, $3)", -1, F4, {S2, F2, F2, F2}),
      Fixed("tex2Dfetch", "qv_texfetch($0, $1)", kHelperTexFetch, F4, {S2, I4}),
      Offset(Fixed("tex2Dfetch", "texelFetchOffset($0, #1.xy, #1.w, $2)", -1, F4, {S2, I4, I2})),
      Fixed("tex2Dsize", "ivec3(textureSize($0, $1), 0)", -1, I3, {S2, I}),
      Pixel(Fixed("tex3D", "texture($0, qv_nonan($1))", -1, F4, {S3, F3})),
      Pixel(Offset(Fixed("tex3D", "textureOffset($0, qv_nonan($1), $2)", -1, F4, {S3, F3, I3}))),
      Fixed("tex3D", "textureGrad($0, qv_nonan($1), $2, $3)", -1, F4, {S3, F3, F3, F3}),
      Offset(Fixed("tex3D", "textureGradOffset($0, qv_nonan($1), $2, $3, $4)", -1, F4,
                   {S3, F3, F3, F3, I3})),
      Pixel(Fixed("tex3Dproj", "qv_texproj($0, $1)", kHelperTexProj, F4, {S3, F4})),
      Pixel(Offset(Fixed("tex3Dproj", "textureOffset($0, qv_nonan(#1.xyz / #1.w), $2)", -1, F4,
                         {S3, F4, I3}))),
      Fixed("tex3Dlod", "qv_texlod($0, $1)", kHelperTexLod, F4, {S3, F4}),
      Offset(Fixed("tex3Dlod", "textureLodOffset($0, qv_nonan(#1.xyz), #1.w, $2)", -1, F4,
                   {S3, F4, I3})),
      Pixel(Fixed("tex3Dbias", "qv_texbias($0, $1)", kHelperTexBias, F4, {S3, F4})),
      Pixel(Offset(Fixed("tex3Dbias", "textureOffset($0, qv_nonan(#1.xyz), $2, #1.w)", -1, F4,
                         {S3, F4, I3}))),
      Fixed("tex3Dgrad", "textureGrad($0, qv_nonan($1), $2, $3)", -1, F4, {S3, F3, F3, F3}),
      Fixed("tex3Dfetch", "qv_texfetch($0, $1)", kHelperTexFetch, F4, {S3, I4}),
      Offset(Fixed("tex3Dfetch", "texelFetchOffset($0, #1.xyz, #1.w, $2)", -1, F4, {S3, I4, I3})),
      Fixed("tex3Dsize", "textureSize($0, $1)", -1, I3, {S3, I}),
      // GLSL has no texel offsets and no fetch for cube textures; neither has Cg.
      Pixel(Fixed("texCUBE", "texture($0, qv_nonan($1))", -1, F4, {SC, F3})),
      Pixel(Fixed("texCUBE", "texture($0, qv_nonan(#1.xyz))", -1, F4, {SC, F4})),
      Fixed("texCUBE", "textureGrad($0, qv_nonan($1), $2, $3)", -1, F4, {SC, F3, F3, F3}),
      Fixed("texCUBE", "textureGrad($0, qv_nonan(#1.xyz), $2, $3)", -1, F4, {SC, F4, F3, F3}),
      Pixel(Fixed("texCUBEproj", "qv_texcubeproj($0, $1)", kHelperTexCubeProj, F4, {SC, F4})),
      Fixed("texCUBElod", "qv_texlod($0, $1)", kHelperTexLod, F4, {SC, F4}),
      Pixel(Fixed("texCUBEbias", "qv_texbias($0, $1)", kHelperTexBias, F4, {SC, F4})),
      Fixed("texCUBEgrad", "textureGrad($0, qv_nonan($1), $2, $3)", -1, F4, {SC, F3, F3, F3}),
      Fixed("texCUBEsize", "ivec3(textureSize($0, $1), 0)", -1, I3, {SC, I}),
      Pixel(Fixed("texRECT", "qv_texrect($0, $1)", kHelperTexRect, F4, {SR, F2})),
      Pixel(Fixed("texRECT", "qv_texrect($0, #1.xy)", kHelperTexRect, F4, {SR, F3})),
      Pixel(
          Offset(Fixed("texRECT", "textureOffset($0, qv_nonan(@1 / vec2(textureSize($0, 0))), $2)",
                       -1, F4, {SR, F2, I2}))),
      Pixel(Offset(Fixed("texRECT",
                         "textureOffset($0, qv_nonan(#1.xy / vec2(textureSize($0, 0))), $2)", -1,
                         F4, {SR, F3, I2}))),
      Fixed("texRECT", "qv_texrect($0, $1, $2, $3)", kHelperTexRect, F4, {SR, F2, F2, F2}),
      Fixed("texRECT", "qv_texrect($0, #1.xy, $2, $3)", kHelperTexRect, F4, {SR, F3, F2, F2}),
      Offset(Fixed(
          "texRECT",
          "textureGradOffset($0, qv_nonan(@1 / vec2(textureSize($0, 0))), @2 / vec2(textureSize($0, "
          "0)), @3 / vec2(textureSize($0, 0)), $4)",
          -1, F4, {SR, F2, F2, F2, I2})),
      Offset(Fixed(
          "texRECT",
          "textureGradOffset($0, qv_nonan(#1.xy / vec2(textureSize($0, 0))), @2 / vec2(textureSize("
          "$0, 0)), @3 / vec2(textureSize($0, 0)), $4)",
          -1, F4, {SR, F3, F2, F2, I2})),
      Pixel(Fixed("texRECTproj", "qv_texrectproj($0, $1)", kHelperTexRect, F4, {SR, F3})),
      Pixel(Fixed("texRECTproj", "qv_texrectproj($0, $1)", kHelperTexRect, F4, {SR, F4})),
      Pixel(Offset(Fixed("texRECTproj",
                         "textureOffset($0, qv_nonan(#1.xy / #1.z / vec2(textureSize($0, 0))), $2)",
                         -1, F4, {SR, F3, I2}))),
      Pixel(Offset(Fixed("texRECTproj",
                         "textureOffset($0, qv_nonan(#1.xy / #1.w / vec2(textureSize($0, 0))), $2)",
                         -1, F4, {SR, F4, I2}))),
      Fixed("texRECTlod", "qv_texrectlod($0, $1)", kHelperTexLod, F4, {SR, F4}),
      Offset(Fixed("texRECTlod",
                   "textureLodOffset($0, qv_nonan(#1.xy / vec2(textureSize($0, 0))), #1.w, $2)", -1,
                   F4, {SR, F4, I2})),
      Pixel(Fixed("texRECTbias", "qv_texrectbias($0, $1)", kHelperTexBias, F4, {SR, F4})),
      Pixel(Offset(Fixed("texRECTbias",
                         "textureOffset($0, qv_nonan(#1.xy / vec2(textureSize($0, 0))), $2, #1.w)",
                         -1, F4, {SR, F4, I2}))),
      Fixed("texRECTfetch", "qv_texfetch($0, $1)", kHelperTexFetch, F4, {SR, I4}),
      Offset(Fixed("texRECTfetch", "texelFetchOffset($0, #1.xy, #1.w, $2)", -1, F4, {SR, I4, I2})),
      Fixed("texRECTsize", "ivec3(textureSize($0, $1), 0)", -1, I3, {SR, I}),
  });
  return table;
}

// First entry and count of every name, built once (the entries of one name stand together).
const std::unordered_map<std::string_view, std::pair<int, int>>& Index() {
  static const auto index = [] {
    std::unordered_map<std::string_view, std::pair<int, int>> map;
    const auto& table = Table();
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
      auto [it, added] = map.try_emplace(table[i].info.name, i, 0);
      ++it->second.second;
    }
    return map;
  }();
  return index;
}

Type GenType(BaseType base, int n) { return n == 0 ? Type::Scalar(base) : Type::Vector(base, n); }

// The float base a generic call computes in: the highest precision among the arguments.
BaseType GenericBase(const Type* args, int argCount, bool allowInt) {
  BaseType base = BaseType::Void;
  bool allInt = true;
  for (int i = 0; i < argCount; ++i) {
    if (args[i].isFloatBase()) {
      allInt = false;
      if (args[i].base > base) base = args[i].base;
    } else if (args[i].base != BaseType::Int && args[i].base != BaseType::Bool) {
      allInt = false;
    }
  }
  if (allowInt && allInt) return BaseType::Int;
  return base == BaseType::Void ? BaseType::Float : base;
}

// Fills the parameters of a generic signature for T = GenType(base, n); false if the signature
// takes a different number of arguments.
bool GenericSignature(Sig sig, BaseType base, int n, int argCount, BuiltinMatch& m) {
  Type t = GenType(base, n);
  Type scalar = Type::Scalar(base);
  auto set = [&](std::initializer_list<Type> params, Type result) {
    m.paramCount = 0;
    for (Type p : params) {
      m.isOut[m.paramCount] = false;
      m.params[m.paramCount++] = p;
    }
    m.result = result;
  };
  switch (sig) {
    case Sig::Gen1: set({t}, t); break;
    case Sig::Gen2: set({t, t}, t); break;
    case Sig::Gen3: set({t, t, t}, t); break;
    case Sig::GenBool1: set({t}, GenType(BaseType::Bool, n)); break;
    case Sig::Reduce1: set({t}, scalar); break;
    case Sig::Reduce2: set({t, t}, scalar); break;
    case Sig::AnyAll: set({GenType(BaseType::Bool, n)}, Type::Scalar(BaseType::Bool)); break;
    case Sig::Refract: set({t, t, scalar}, t); break;
    case Sig::SinCos:
      set({t, t, t}, Type{});
      m.isOut[1] = m.isOut[2] = true;
      break;
    case Sig::OutGen2:
      set({t, t}, t);
      m.isOut[1] = true;
      break;
    case Sig::Clip: set({t}, Type{}); break;
    default: return false;
  }
  return m.paramCount == argCount;
}

int ArgumentCost(const Type& arg, const Type& param, bool isOut) {
  Conversion c = ImplicitConversion(arg, param);
  if (isOut) {
    // An out argument is written back as it is; only the GLSL type has to agree.
    bool same = c == Conversion::Exact || c == Conversion::Precision;
    return same ? 0 : ConversionCost(Conversion::None);
  }
  return ConversionCost(c);
}

bool ResolveGeneric(const Entry& e, const Type* args, int argCount, BuiltinMatch& best) {
  BaseType base = GenericBase(args, argCount, e.allowInt);
  // Candidate sizes, the first argument's own size first so that ties keep its shape.
  int first = argCount > 0 && !args[0].isMatrix() && args[0].cols <= 4 ? args[0].cols : 0;
  const int order[5] = {first, first == 0 ? 1 : 0, first <= 1 ? 2 : 1, first <= 2 ? 3 : 2,
                        first <= 3 ? 4 : 3};
  bool found = false;
  for (int n : order) {
    BuiltinMatch m;
    if (!GenericSignature(e.sig, base, n, argCount, m)) return false;
    m.cost = 0;
    for (int i = 0; i < argCount; ++i) m.cost += ArgumentCost(args[i], m.params[i], m.isOut[i]);
    if (m.cost < ConversionCost(Conversion::None) && (!found || m.cost < best.cost)) {
      best = m;
      found = true;
    }
  }
  return found;
}

bool ResolveMatrixForm(const Entry& e, const Type* args, int argCount, BuiltinMatch& m) {
  for (int i = 0; i < argCount; ++i)
    if (!args[i].isNumeric() || args[i].base == BaseType::Bool) return false;
  m.paramCount = argCount;
  for (int i = 0; i < argCount; ++i) m.params[i] = args[i];
  m.cost = 0;
  if (e.sig == Sig::Transpose || e.sig == Sig::Determinant) {
    if (argCount != 1 || !args[0].isMatrix()) return false;
    const Type& a = args[0];
    if (e.sig == Sig::Transpose) {
      m.result = Type::Matrix(a.base, a.cols, a.rows);
      return true;
    }
    m.result = Type::Scalar(a.base);
    return a.rows == a.cols;
  }
  // mul
  if (argCount != 2) return false;
  const Type& a = args[0];
  const Type& b = args[1];
  BaseType base = ArithmeticBase(a.base, b.base);
  if (base == BaseType::Int) base = BaseType::Float;
  if (a.isMatrix() && b.isVector() && b.cols == a.cols) {
    m.result = Type::Vector(base, a.rows);
  } else if (a.isVector() && b.isMatrix() && a.cols == b.rows) {
    m.result = Type::Vector(base, b.cols);
  } else if (a.isMatrix() && b.isMatrix() && a.cols == b.rows) {
    m.result = Type::Matrix(base, a.rows, b.cols);
  } else {
    return false;
  }
  // The operands take the result's float base so that GLSL multiplies like with like.
  for (int i = 0; i < 2; ++i) m.params[i] = m.params[i].withBase(base);
  return true;
}

bool ResolveFixed(const Entry& e, const Type* args, int argCount, BuiltinMatch& m) {
  if (argCount != e.paramCount) return false;
  m.paramCount = e.paramCount;
  m.params = e.params;
  m.isOut = {};
  m.result = e.result;
  m.cost = 0;
  for (int i = 0; i < argCount; ++i) m.cost += ArgumentCost(args[i], e.params[i], false);
  return m.cost < ConversionCost(Conversion::None);
}

constexpr std::string_view kHelpers[kHelperCount] = {
    // kHelperFmod: the remainder keeps the sign of x, as C's fmod.
    "float qv_fmod(float x, float y) { return x - y * trunc(x / y); }\n"
    "vec2 qv_fmod(vec2 x, vec2 y) { return x - y * trunc(x / y); }\n"
    "vec3 qv_fmod(vec3 x, vec3 y) { return x - y * trunc(x / y); }\n"
    "vec4 qv_fmod(vec4 x, vec4 y) { return x - y * trunc(x / y); }\n",
    // kHelperLit
    "vec4 qv_lit(float nDotL, float nDotH, float m) {\n"
    "  float specular = (nDotL < 0.0 || nDotH < 0.0) ? 0.0 : pow(nDotH, m);\n"
    "  return vec4(1.0, max(nDotL, 0.0), specular, 1.0);\n"
    "}\n",
    // kHelperIsFinite: NaN compares false, so it is not finite either.
    "bool qv_isfinite(float x) { return abs(x) < uintBitsToFloat(0x7F800000u); }\n"
    "bvec2 qv_isfinite(vec2 x) { return lessThan(abs(x), vec2(uintBitsToFloat(0x7F800000u))); }\n"
    "bvec3 qv_isfinite(vec3 x) { return lessThan(abs(x), vec3(uintBitsToFloat(0x7F800000u))); }\n"
    "bvec4 qv_isfinite(vec4 x) { return lessThan(abs(x), vec4(uintBitsToFloat(0x7F800000u))); }\n",
    // kHelperSinCos
    "void qv_sincos(float x, out float s, out float c) { s = sin(x); c = cos(x); }\n"
    "void qv_sincos(vec2 x, out vec2 s, out vec2 c) { s = sin(x); c = cos(x); }\n"
    "void qv_sincos(vec3 x, out vec3 s, out vec3 c) { s = sin(x); c = cos(x); }\n"
    "void qv_sincos(vec4 x, out vec4 s, out vec4 c) { s = sin(x); c = cos(x); }\n",
    // kHelperFrexp: x = m * 2^e with 0.5 <= |m| < 1; Cg gives the exponent as a float.
    "float qv_frexp(float x, out float e) {\n"
    "  if (x == 0.0) { e = 0.0; return 0.0; }\n"
    "  e = floor(log2(abs(x))) + 1.0;\n"
    "  float m = x * exp2(-e);\n"
    "  if (abs(m) >= 1.0) { m *= 0.5; e += 1.0; }\n"
    "  if (abs(m) < 0.5) { m *= 2.0; e -= 1.0; }\n"
    "  return m;\n"
    "}\n"
    "vec2 qv_frexp(vec2 x, out vec2 e) {\n"
    "  return vec2(qv_frexp(x.x, e.x), qv_frexp(x.y, e.y));\n"
    "}\n"
    "vec3 qv_frexp(vec3 x, out vec3 e) {\n"
    "  return vec3(qv_frexp(x.x, e.x), qv_frexp(x.y, e.y), qv_frexp(x.z, e.z));\n"
    "}\n"
    "vec4 qv_frexp(vec4 x, out vec4 e) {\n"
    "  return vec4(qv_frexp(x.x, e.x), qv_frexp(x.y, e.y), qv_frexp(x.z, e.z), qv_frexp(x.w, e.w));\n"
    "}\n",
    // kHelperClip
    "void qv_clip(float x) { if (x < 0.0) discard; }\n"
    "void qv_clip(vec2 x) { if (any(lessThan(x, vec2(0.0)))) discard; }\n"
    "void qv_clip(vec3 x) { if (any(lessThan(x, vec3(0.0)))) discard; }\n"
    "void qv_clip(vec4 x) { if (any(lessThan(x, vec4(0.0)))) discard; }\n",
    // kHelperAnd: && and || work per component on bool vectors.
    "bvec2 qv_and(bvec2 a, bvec2 b) { return bvec2(a.x && b.x, a.y && b.y); }\n"
    "bvec3 qv_and(bvec3 a, bvec3 b) { return bvec3(a.x && b.x, a.y && b.y, a.z && b.z); }\n"
    "bvec4 qv_and(bvec4 a, bvec4 b) {\n"
    "  return bvec4(a.x && b.x, a.y && b.y, a.z && b.z, a.w && b.w);\n"
    "}\n",
    // kHelperOr
    "bvec2 qv_or(bvec2 a, bvec2 b) { return bvec2(a.x || b.x, a.y || b.y); }\n"
    "bvec3 qv_or(bvec3 a, bvec3 b) { return bvec3(a.x || b.x, a.y || b.y, a.z || b.z); }\n"
    "bvec4 qv_or(bvec4 a, bvec4 b) {\n"
    "  return bvec4(a.x || b.x, a.y || b.y, a.z || b.z, a.w || b.w);\n"
    "}\n",
    // kHelperNoNan: the coordinates every lookup samples at, a NaN component read as 0. A
    // lookup's result at a NaN coordinate is undefined; llvmpipe's sampling code, as LLVM 15
    // compiles it for AVX2, reads outside the texture or reaches an illegal instruction there.
    "vec2 qv_nonan(vec2 c) { return mix(c, vec2(0.0), isnan(c)); }\n"
    "vec3 qv_nonan(vec3 c) { return mix(c, vec3(0.0), isnan(c)); }\n",
    // kHelperTexLod: the level of detail rides in w.
    "vec4 qv_tex1dlod(sampler2D s, vec4 t) { return textureLod(s, qv_nonan(vec2(t.x, 0.0)), t.w); }\n"
    "vec4 qv_texlod(sampler2D s, vec4 t) { return textureLod(s, qv_nonan(t.xy), t.w); }\n"
    "vec4 qv_texlod(sampler3D s, vec4 t) { return textureLod(s, qv_nonan(t.xyz), t.w); }\n"
    "vec4 qv_texlod(samplerCube s, vec4 t) { return textureLod(s, qv_nonan(t.xyz), t.w); }\n"
    "vec4 qv_texrectlod(sampler2D s, vec4 t) {\n"
    "  return textureLod(s, qv_nonan(t.xy / vec2(textureSize(s, 0))), t.w);\n"
    "}\n",
    // kHelperTexBias: the level-of-detail bias rides in w.
    "vec4 qv_tex1dbias(sampler2D s, vec4 t) { return texture(s, qv_nonan(vec2(t.x, 0.0)), t.w); }\n"
    "vec4 qv_texbias(sampler2D s, vec4 t) { return texture(s, qv_nonan(t.xy), t.w); }\n"
    "vec4 qv_texbias(sampler3D s, vec4 t) { return texture(s, qv_nonan(t.xyz), t.w); }\n"
    "vec4 qv_texbias(samplerCube s, vec4 t) { return texture(s, qv_nonan(t.xyz), t.w); }\n"
    "vec4 qv_texrectbias(sampler2D s, vec4 t) {\n"
    "  return texture(s, qv_nonan(t.xy / vec2(textureSize(s, 0))), t.w);\n"
    "}\n",
    // kHelperTexProj: the division is done here, so that its NaN (0 / 0) is caught too.
    "vec4 qv_tex1dproj(sampler2D s, vec2 t) { return texture(s, qv_nonan(vec2(t.x / t.y, 0.0))); }\n"
    "vec4 qv_tex1dproj(sampler2D s, vec3 t) { return texture(s, qv_nonan(vec2(t.x / t.z, 0.0))); }\n"
    "vec4 qv_texproj(sampler2D s, vec3 t) { return texture(s, qv_nonan(t.xy / t.z)); }\n"
    "vec4 qv_texproj(sampler2D s, vec4 t) { return texture(s, qv_nonan(t.xy / t.w)); }\n"
    "vec4 qv_texproj(sampler3D s, vec4 t) { return texture(s, qv_nonan(t.xyz / t.w)); }\n",
    // kHelperTexCubeProj
    "vec4 qv_texcubeproj(samplerCube s, vec4 t) { return texture(s, qv_nonan(t.xyz / t.w)); }\n",
    // kHelperTexRect: rectangle textures take texel coordinates, and derivatives in texels.
    "vec4 qv_texrect(sampler2D s, vec2 t) {\n"
    "  return texture(s, qv_nonan(t / vec2(textureSize(s, 0))));\n"
    "}\n"
    "vec4 qv_texrect(sampler2D s, vec2 t, vec2 dx, vec2 dy) {\n"
    "  vec2 size = vec2(textureSize(s, 0));\n"
    "  return textureGrad(s, qv_nonan(t / size), dx / size, dy / size);\n"
    "}\n"
    "vec4 qv_texrectproj(sampler2D s, vec3 t) { return qv_texrect(s, t.xy / t.z); }\n"
    "vec4 qv_texrectproj(sampler2D s, vec4 t) { return qv_texrect(s, t.xy / t.w); }\n",
    // kHelperTexFetch: the level rides in w.
    "vec4 qv_tex1dfetch(sampler2D s, ivec4 t) { return texelFetch(s, ivec2(t.x, 0), t.w); }\n"
    "vec4 qv_texfetch(sampler2D s, ivec4 t) { return texelFetch(s, t.xy, t.w); }\n"
    "vec4 qv_texfetch(sampler3D s, ivec4 t) { return texelFetch(s, t.xyz, t.w); }\n",
    // kHelperSmoothstep: defined for any pair of edges.
    "float qv_smoothstep(float a, float b, float x) {\n"
    "  float t = clamp((x - a) / (b - a), 0.0, 1.0); return t * t * (3.0 - 2.0 * t);\n}\n"
    "vec2 qv_smoothstep(vec2 a, vec2 b, vec2 x) {\n"
    "  vec2 t = clamp((x - a) / (b - a), 0.0, 1.0); return t * t * (3.0 - 2.0 * t);\n}\n"
    "vec3 qv_smoothstep(vec3 a, vec3 b, vec3 x) {\n"
    "  vec3 t = clamp((x - a) / (b - a), 0.0, 1.0); return t * t * (3.0 - 2.0 * t);\n}\n"
    "vec4 qv_smoothstep(vec4 a, vec4 b, vec4 x) {\n"
    "  vec4 t = clamp((x - a) / (b - a), 0.0, 1.0); return t * t * (3.0 - 2.0 * t);\n}\n",
    // kHelperRound: halves round up, as on the profiles without a rounding instruction.
    "float qv_round(float x) { return floor(x + 0.5); }\n"
    "vec2 qv_round(vec2 x) { return floor(x + 0.5); }\n"
    "vec3 qv_round(vec3 x) { return floor(x + 0.5); }\n"
    "vec4 qv_round(vec4 x) { return floor(x + 0.5); }\n",
    // kHelperLog10
    "float qv_log10(float x) { return log2(x) * 0.30102999566398120; }\n"
    "vec2 qv_log10(vec2 x) { return log2(x) * 0.30102999566398120; }\n"
    "vec3 qv_log10(vec3 x) { return log2(x) * 0.30102999566398120; }\n"
    "vec4 qv_log10(vec4 x) { return log2(x) * 0.30102999566398120; }\n",
    // kHelperLdexp: Cg's exponent is a float.
    "float qv_ldexp(float x, float e) { return x * exp2(e); }\n"
    "vec2 qv_ldexp(vec2 x, vec2 e) { return x * exp2(e); }\n"
    "vec3 qv_ldexp(vec3 x, vec3 e) { return x * exp2(e); }\n"
    "vec4 qv_ldexp(vec4 x, vec4 e) { return x * exp2(e); }\n",
};

}  // namespace

BuiltinLookup ResolveBuiltin(std::string_view name, const Type* args, int argCount,
                             BuiltinMatch& match) {
  const auto& index = Index();
  auto it = index.find(name);
  if (it == index.end()) return BuiltinLookup::NotFound;
  const auto& table = Table();
  bool found = false;
  for (int i = it->second.first; i < it->second.first + it->second.second; ++i) {
    const Entry& e = table[i];
    BuiltinMatch m;
    bool ok = false;
    switch (e.sig) {
      case Sig::Fixed: ok = ResolveFixed(e, args, argCount, m); break;
      case Sig::Mul:
      case Sig::Transpose:
      case Sig::Determinant: ok = ResolveMatrixForm(e, args, argCount, m); break;
      default: ok = ResolveGeneric(e, args, argCount, m); break;
    }
    if (ok && (!found || m.cost < match.cost)) {
      m.id = i;
      match = m;
      found = true;
    }
  }
  return found ? BuiltinLookup::Match : BuiltinLookup::NoMatch;
}

const BuiltinInfo& GetBuiltin(int id) { return Table()[id].info; }

int BuiltinCount() { return static_cast<int>(Table().size()); }

std::string_view HelperText(int helper) { return kHelpers[helper]; }

}  // namespace quenvail::cgc
