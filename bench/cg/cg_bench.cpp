// Compiling a vertex and a pixel program of the demo's kind, as the program does every frame,
// beside the front end alone (preprocess, lex, parse) on the same text; and the real-world pair
// in bench/realworld, programs of the size users paste.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "parser.h"
#include "quenvail/cgc/compiler.h"
#include "quenvail/cgc/diagnostics.h"

namespace {

using quenvail::cgc::CompileRequest;
using quenvail::cgc::Profile;

// 40 lines: lighting with a reflection vector and a sphere-map lookup coordinate.
constexpr const char* kVertexProgram = R"(// Lit, reflective model
struct Light {
  float3 direction;
  float4 color;
};

float3 sphereMap(float3 r)
{
  float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (1.0 - r.z) * (1.0 - r.z)) + 0.0001;
  return float3(r.x / m + 0.5, 0.5 - r.y / m, m);
}

void main(float3 position : POSITION,
          float3 normal : NORMAL,
          float4 color : COLOR0,
          uniform float4x4 worldViewProj,
          uniform float4x4 worldViewInv,
          uniform float4 eyePosition,
          uniform float4 lightVector,
          out float4 oPosition : POSITION,
          out float4 oColor : COLOR0,
          out float2 oTexCoord : TEXCOORD0)
{
  oPosition = mul(worldViewProj, float4(position, 1.0));
  float3 eyeInModel = mul(eyePosition, worldViewInv).xyz;
  float3 n = normalize(mul(worldViewInv, float4(normal, 0.0)).xyz);
  float3 v = normalize(mul(worldViewInv, float4(position - eyeInModel, 0.0)).xyz);
  Light light;
  light.direction = normalize(lightVector.xyz);
  light.color = float4(1, 1, 1, 1);
  float diffuse = saturate(dot(n, light.direction));
  float3 h = normalize(light.direction - v);
  float specular = pow(saturate(dot(n, h)), 40.0) * (diffuse > 0.0 ? 1.0 : 0.0);
  oColor = float4(color.rgb * (0.25 + 0.75 * diffuse) * light.color.rgb, specular);
  float3 r = reflect(v, n);
  oTexCoord = sphereMap(r).xy;
}
)";

// 15 lines.
constexpr const char* kPixelProgram = R"(// Chrome tinted by the lit colour
float4 main(float4 color : COLOR0,
            float2 uv : TEXCOORD0,
            uniform sampler2D testTexture) : COLOR
{
  float3 environment = tex2D(testTexture, uv).rgb;
  float3 shade = environment * 0.8 + color.rgb * 0.45 + color.a;
  float luminance = dot(shade, float3(0.299, 0.587, 0.114));
  if (luminance > 1.0)
    shade /= luminance;
  return float4(saturate(shade), 1.0);
}


)";

// The real-world pair's text, read once from the source tree.
const std::string& RealWorld(const char* name) {
  static std::map<std::string, std::string> texts;
  std::string& text = texts[name];
  if (text.empty()) {
    std::ifstream file(std::string(QV_REALWORLD_DIR) + "/" + name, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
  }
  return text;
}

CompileRequest Request(const char* source, Profile profile) {
  CompileRequest request;
  request.source = source;
  request.fileName = profile == Profile::VS_3_0 ? "vertex_shader.cg" : "pixel_shader.cg";
  request.profile = profile;
  request.options = {"-DQV_BENCH=1"};
  return request;
}

void Compile(benchmark::State& state, const char* source, Profile profile) {
  CompileRequest request = Request(source, profile);
  for (auto _ : state) {
    quenvail::cgc::CompileResult result = quenvail::cgc::Compile(request);
    if (!result.ok) state.SkipWithError(result.listing.c_str());
    benchmark::DoNotOptimize(result);
  }
}

void FrontEnd(benchmark::State& state, const char* source, Profile profile) {
  CompileRequest request = Request(source, profile);
  for (auto _ : state) {
    quenvail::cgc::Diagnostics diagnostics;
    auto unit = quenvail::cgc::ParseProgram(request, diagnostics);
    benchmark::DoNotOptimize(unit);
  }
}

void BM_CompileVertexProgram(benchmark::State& s) { Compile(s, kVertexProgram, Profile::VS_3_0); }
void BM_CompilePixelProgram(benchmark::State& s) { Compile(s, kPixelProgram, Profile::PS_3_0); }
void BM_FrontEndVertexProgram(benchmark::State& s) { FrontEnd(s, kVertexProgram, Profile::VS_3_0); }
void BM_FrontEndPixelProgram(benchmark::State& s) { FrontEnd(s, kPixelProgram, Profile::PS_3_0); }
void BM_CompileRealWorldVertexProgram(benchmark::State& s) {
  Compile(s, RealWorld("vertex_shader.cg").c_str(), Profile::VS_3_0);
}
void BM_CompileRealWorldPixelProgram(benchmark::State& s) {
  Compile(s, RealWorld("pixel_shader.cg").c_str(), Profile::PS_3_0);
}
void BM_FrontEndRealWorldVertexProgram(benchmark::State& s) {
  FrontEnd(s, RealWorld("vertex_shader.cg").c_str(), Profile::VS_3_0);
}
void BM_FrontEndRealWorldPixelProgram(benchmark::State& s) {
  FrontEnd(s, RealWorld("pixel_shader.cg").c_str(), Profile::PS_3_0);
}

// A program of about `bytes` bytes: a chain of small functions, each calling the one before it,
// and an entry that calls the last, so that every function is reached. With `includes`, the
// functions are spread evenly over that many included files ("part0.h" ...), read from memory.
struct SizedProgram {
  std::string main;
  std::map<std::string, std::string> included;
};

SizedProgram MakeSizedProgram(std::size_t bytes, std::size_t includes) {
  std::vector<std::string> functions;
  std::size_t total = 0;
  for (std::size_t k = 0; total < bytes; ++k) {
    // Appended, not "f" + std::string: GCC 12 misreads that as overlapping copies (-Wrestrict).
    std::string name = "f";
    name += std::to_string(k);
    std::string previous = "a";
    if (k > 0) previous = std::string("f").append(std::to_string(k - 1)).append("(a * 0.5, uv)");
    std::string text = "float4 " + name + "(float4 a, float2 uv) {\n  float4 b = " + previous +
                       " + float4(uv, 0, 1);\n  b.xy += sin(b.zw) * " + std::to_string(k % 7) +
                       ".5;\n  return normalize(b) * dot(b, a);\n}\n";
    total += text.size();
    functions.push_back(std::move(text));
  }
  SizedProgram program;
  const std::size_t files = std::min(includes, functions.size());
  for (std::size_t i = 0; i < functions.size(); ++i) {
    if (files == 0) {
      program.main += functions[i];
      continue;
    }
    const std::size_t file = i * files / functions.size();
    const std::string name = "part" + std::to_string(file) + ".h";
    if (program.included[name].empty()) program.main += "#include \"" + name + "\"\n";
    program.included[name] += functions[i];
  }
  program.main += "float4 main(float4 c : COLOR0, float2 uv : TEXCOORD0) : COLOR {\n  return f" +
                  std::to_string(functions.size() - 1) + "(c, uv);\n}\n";
  return program;
}

// Compile time against program size (state.range(0) KB), in one file or over 200 includes; the
// bytes processed count every file, so bytes per second shows whether the cost per byte grows.
void CompileSized(benchmark::State& state, std::size_t includes) {
  const SizedProgram program =
      MakeSizedProgram(static_cast<std::size_t>(state.range(0)) * 1024, includes);
  CompileRequest request = Request(program.main.c_str(), Profile::PS_3_0);
  request.readFile = [&](const std::string& path) -> std::optional<std::string> {
    const auto found = program.included.find(path);
    if (found == program.included.end()) return std::nullopt;
    return found->second;
  };
  std::size_t bytes = program.main.size();
  for (const auto& [name, text] : program.included) bytes += text.size();
  for (auto _ : state) {
    quenvail::cgc::CompileResult result = quenvail::cgc::Compile(request);
    if (!result.ok) state.SkipWithError(result.listing.c_str());
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// A return of `levels` nested parentheses: the parser takes 128 and refuses the 129th, which
// should cost no more than compiling the 128 (a refusal that unwinds level by level would).
void CompileNestedParentheses(benchmark::State& state, int levels) {
  const std::string source = "float4 main() : COLOR {\n  return " + std::string(levels, '(') + "1" +
                             std::string(levels, ')') + ";\n}\n";
  CompileRequest request = Request(source.c_str(), Profile::PS_3_0);
  const bool refused = levels > 128;
  for (auto _ : state) {
    quenvail::cgc::CompileResult result = quenvail::cgc::Compile(request);
    if (result.ok == refused) state.SkipWithError("not the outcome the nesting should have");
    benchmark::DoNotOptimize(result);
  }
}

// A struct of `members` members, each member set and read once by name.
std::string MakeWideStruct(int members) {
  std::string source = "struct Wide {\n";
  for (int k = 0; k < members; ++k) source += "  float m" + std::to_string(k) + ";\n";
  source += "};\nfloat4 main(float4 c : COLOR0) : COLOR {\n  Wide w;\n";
  for (int k = 0; k < members; ++k)
    source += "  w.m" + std::to_string(k) + " = c[" + std::to_string(k % 4) + "];\n";
  source += "  float r = 0;\n";
  for (int k = 0; k < members; ++k) source += "  r += w.m" + std::to_string(k) + ";\n";
  return source + "  return float4(r, r, r, 1);\n}\n";
}

// Compile time against a struct's member count (state.range(0)): bytes per second stays flat
// only if finding a member by name does not search all the others.
void BM_CompileWideStruct(benchmark::State& state) {
  const std::string source = MakeWideStruct(static_cast<int>(state.range(0)));
  CompileRequest request = Request(source.c_str(), Profile::PS_3_0);
  for (auto _ : state) {
    quenvail::cgc::CompileResult result = quenvail::cgc::Compile(request);
    if (!result.ok) state.SkipWithError(result.listing.c_str());
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void BM_CompileBySize(benchmark::State& s) { CompileSized(s, 0); }
void BM_CompileBySizeOver200Includes(benchmark::State& s) { CompileSized(s, 200); }
void BM_CompileParenthesesAtTheLimit(benchmark::State& s) { CompileNestedParentheses(s, 128); }
void BM_RefuseParenthesesPastTheLimit(benchmark::State& s) { CompileNestedParentheses(s, 129); }

BENCHMARK(BM_CompileVertexProgram)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompilePixelProgram)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrontEndVertexProgram)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrontEndPixelProgram)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompileRealWorldVertexProgram)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompileRealWorldPixelProgram)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrontEndRealWorldVertexProgram)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrontEndRealWorldPixelProgram)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompileBySize)->RangeMultiplier(4)->Range(1, 256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompileBySizeOver200Includes)
    ->RangeMultiplier(4)
    ->Range(1, 256)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompileWideStruct)->RangeMultiplier(4)->Range(4, 4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompileParenthesesAtTheLimit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefuseParenthesesPastTheLimit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
