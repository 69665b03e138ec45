#include "gl/fixed_function.h"

#include <algorithm>

namespace quenvail::d3d9::gl {
namespace {

const D3DVERTEXELEMENT9* FindElement(const std::vector<D3DVERTEXELEMENT9>& elements, BYTE usage,
                                     BYTE index) {
  for (const D3DVERTEXELEMENT9& e : elements) {
    if (e.Usage == usage && e.UsageIndex == index) return &e;
  }
  return nullptr;
}

std::string Vec4(D3DCOLOR c) {
  auto channel = [&](int shift) { return std::to_string(((c >> shift) & 0xFF) / 255.0f); };
  return "vec4(" + channel(16) + ", " + channel(8) + ", " + channel(0) + ", " + channel(24) + ")";
}

void DeclareVarying(std::string& text, const std::string& semantic) {
  text += "#ifdef QV_UNWRITTEN_" + semantic + "\nconst vec4 qv_v_" + semantic +
          " = vec4(0.0);\n#else\nin vec4 qv_v_" + semantic + ";\n#endif\n";
}

// One argument of a stage (D3DTA_*), as a vec4 expression.
std::string Argument(DWORD arg, DWORD stage, const DeviceState& state) {
  std::string value;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: value = "diffuse"; break;
    case D3DTA_CURRENT: value = "current"; break;
    case D3DTA_TEXTURE: value = "tex" + std::to_string(stage); break;
    case D3DTA_TFACTOR: value = "qv_ffTextureFactor"; break;
    case D3DTA_SPECULAR: value = "specular"; break;
    case D3DTA_TEMP: value = "temp"; break;
    case D3DTA_CONSTANT: value = Vec4(state.stage[stage][D3DTSS_CONSTANT]); break;
    default: value = "vec4(0.0)"; break;
  }
  if (arg & D3DTA_ALPHAREPLICATE) value = "(" + value + ").aaaa";
  if (arg & D3DTA_COMPLEMENT) value = "(vec4(1.0) - " + value + ")";
  return value;
}

// The result of an operation (D3DTOP_*) as a vec4 expression; the caller keeps rgb or a.
std::string Operation(DWORD op, const std::string& a0, const std::string& a1, const std::string& a2,
                      DWORD stage) {
  const std::string tex = "tex" + std::to_string(stage);
  switch (op) {
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return "2.0 * " + a1 + " * " + a2;
    case D3DTOP_MODULATE4X: return "4.0 * " + a1 + " * " + a2;
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - vec4(0.5)";
    case D3DTOP_ADDSIGNED2X: return "2.0 * (" + a1 + " + " + a2 + " - vec4(0.5))";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + tex + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", qv_ffTextureFactor.a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", current.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - " + tex + ".a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return a1 + " + (" + a1 + ").a * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return a1 + " * " + a2 + " + (" + a1 + ").aaaa";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return a1 + " + (1.0 - (" + a1 + ").a) * " + a2;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
      return "(vec4(1.0) - " + a1 + ") * " + a2 + " + (" + a1 + ").aaaa";
    case D3DTOP_DOTPRODUCT3:
      return "vec4(4.0 * dot((" + a1 + ").rgb - 0.5, (" + a2 + ").rgb - 0.5))";
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return a1;  // SELECTARG1; the bump-mapping and premodulate operations read arg 1
  }
}

DWORD ActiveStages(const DeviceState& state) {
  DWORD n = 0;
  while (n < kTextureStageCount && state.stage[n][D3DTSS_COLOROP] != D3DTOP_DISABLE) ++n;
  return n;
}

DWORD TexcoordIndex(const DeviceState& state, DWORD stage) {
  return state.stage[stage][D3DTSS_TEXCOORDINDEX] & 0x7;
}

}  // namespace

CompiledShader FixedVertexShader(const std::vector<D3DVERTEXELEMENT9>& elements, bool lighting) {
  CompiledShader shader;
  shader.stage = ShaderStage::Vertex;
  std::string body;
  auto input = [&](BYTE usage, BYTE index) {
    shader.inputs.push_back({usage, index});
    return "qv_in" + std::to_string(shader.inputs.size() - 1);
  };

  const bool pretransformed = FindElement(elements, D3DDECLUSAGE_POSITIONT, 0) != nullptr;
  if (pretransformed) {
    const std::string t = input(D3DDECLUSAGE_POSITIONT, 0);
    body += "  float w = " + t + ".w == 0.0 ? 1.0 : 1.0 / " + t + ".w;\n";
    body += "  vec2 ndc = " + t + ".xy * qv_ffScreenToClip.xy + qv_ffScreenToClip.zw;\n";
    body += "  gl_Position = qv_finishPosition(vec4(ndc * w, " + t + ".z * w, w));\n";
  } else {
    const std::string p = input(D3DDECLUSAGE_POSITION, 0);
    body += "  gl_Position = qv_finishPosition(qv_ffWorldViewProj * vec4(" + p + ".xyz, 1.0));\n";
  }
  const bool hasDiffuse = FindElement(elements, D3DDECLUSAGE_COLOR, 0) != nullptr;
  const std::string diffuse = hasDiffuse ? input(D3DDECLUSAGE_COLOR, 0) : "vec4(1.0)";
  if (lighting && !pretransformed) {
    body += "  qv_v_COLOR0 = vec4(0.0, 0.0, 0.0, " + (hasDiffuse ? diffuse + ".a" : "0.0") + ");\n";
  } else {
    body += "  qv_v_COLOR0 = " + diffuse + ";\n";
  }
  shader.varyings.push_back("COLOR0");
  const bool hasSpecular = FindElement(elements, D3DDECLUSAGE_COLOR, 1) != nullptr;
  body += "  qv_v_COLOR1 = " + (hasSpecular ? input(D3DDECLUSAGE_COLOR, 1) : "vec4(0.0)") + ";\n";
  shader.varyings.push_back("COLOR1");
  for (BYTE set = 0; set < 8; ++set) {
    if (!FindElement(elements, D3DDECLUSAGE_TEXCOORD, set)) continue;
    const std::string semantic = "TEXCOORD" + std::to_string(set);
    body += "  qv_v_" + semantic + " = " + input(D3DDECLUSAGE_TEXCOORD, set) + ";\n";
    shader.varyings.push_back(semantic);
  }

  std::string& text = shader.glsl;
  text = "#version 330 core\n";
  text += kVertexPrelude;
  text += "uniform mat4 qv_ffWorldViewProj;\nuniform vec4 qv_ffScreenToClip;\n";
  for (std::size_t i = 0; i < shader.inputs.size(); ++i) {
    text +=
        "layout(location = " + std::to_string(i) + ") in vec4 qv_in" + std::to_string(i) + ";\n";
  }
  for (const std::string& v : shader.varyings) text += "out vec4 qv_v_" + v + ";\n";
  text += "void main() {\n" + body + "}\n";
  return shader;
}

std::string FixedPixelKey(const DeviceState& state, const std::array<bool, 8>& textured) {
  std::string key;
  const DWORD stages = ActiveStages(state);
  for (DWORD s = 0; s < stages; ++s) {
    for (DWORD type : {D3DTSS_COLOROP, D3DTSS_COLORARG0, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                       D3DTSS_ALPHAOP, D3DTSS_ALPHAARG0, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2,
                       D3DTSS_RESULTARG, D3DTSS_CONSTANT}) {
      key += std::to_string(state.stage[s][type]) + ",";
    }
    key += std::to_string(TexcoordIndex(state, s)) + (textured[s] ? "t;" : "n;");
  }
  return key;
}

CompiledShader FixedPixelShader(const DeviceState& state, const std::array<bool, 8>& textured) {
  CompiledShader shader;
  shader.stage = ShaderStage::Pixel;
  shader.varyings = {"COLOR0", "COLOR1"};
  std::string body =
      "  vec4 diffuse = qv_v_COLOR0;\n  vec4 specular = qv_v_COLOR1;\n"
      "  vec4 current = diffuse;\n  vec4 temp = vec4(0.0);\n";
  const DWORD stages = ActiveStages(state);
  for (DWORD s = 0; s < stages; ++s) {
    const auto& ts = state.stage[s];
    const std::string n = std::to_string(s);
    if (textured[s]) {
      const std::string coord = "TEXCOORD" + std::to_string(TexcoordIndex(state, s));
      if (std::find(shader.varyings.begin(), shader.varyings.end(), coord) ==
          shader.varyings.end()) {
        shader.varyings.push_back(coord);
      }
      shader.samplers[s] = SamplerKind::Sampler2D;
      body += "  vec4 tex" + n + " = texture(qv_s" + n + ", qv_v_" + coord + ".xy);\n";
    } else {
      body += "  vec4 tex" + n + " = vec4(1.0);\n";  // a stage with no texture reads white
    }
    const std::string colour = Operation(
        ts[D3DTSS_COLOROP], Argument(ts[D3DTSS_COLORARG0], s, state),
        Argument(ts[D3DTSS_COLORARG1], s, state), Argument(ts[D3DTSS_COLORARG2], s, state), s);
    const std::string alpha =
        ts[D3DTSS_ALPHAOP] == D3DTOP_DISABLE
            ? "current"
            : Operation(ts[D3DTSS_ALPHAOP], Argument(ts[D3DTSS_ALPHAARG0], s, state),
                        Argument(ts[D3DTSS_ALPHAARG1], s, state),
                        Argument(ts[D3DTSS_ALPHAARG2], s, state), s);
    const std::string target = ts[D3DTSS_RESULTARG] == D3DTA_TEMP ? "temp" : "current";
    body += "  " + target + " = clamp(vec4((" + colour + ").rgb, (" + alpha + ").a), 0.0, 1.0);\n";
  }
  body += "  qv_applyAlphaTest(current.a);\n  qv_oC0 = current;\n";

  std::string& text = shader.glsl;
  text = "#version 330 core\n";
  text += kPixelPrelude;
  text += "uniform vec4 qv_ffTextureFactor;\n";
  for (const std::string& v : shader.varyings) DeclareVarying(text, v);
  for (DWORD s = 0; s < stages; ++s) {
    if (textured[s]) text += "uniform sampler2D qv_s" + std::to_string(s) + ";\n";
  }
  text += "layout(location = 0) out vec4 qv_oC0;\nvoid main() {\n" + body + "}\n";
  return shader;
}

}  // namespace quenvail::d3d9::gl
