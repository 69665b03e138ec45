// quenvail-shaderc -profile vs_3_0|ps_3_0 [-entry main] [-DNAME[=VALUE]]... [-o out.glsl] FILE.cg
//
// Compiles one Cg file as the runtime does. Diagnostics go to standard error; on success the
// generated GLSL goes to the -o file (standard output without -o), followed on standard output by
// the parameter table as GLSL comments. Exit status 0 on success, 1 on any error.
#include <algorithm>
#include <array>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "compiler.h"

namespace {

using quenvail::cgc::CompileRequest;
using quenvail::cgc::CompileResult;
using quenvail::cgc::Direction;
using quenvail::cgc::Parameter;
using quenvail::cgc::ParameterType;
using quenvail::cgc::Profile;
using quenvail::cgc::Variability;

constexpr const char* kUsage =
    "usage: quenvail-shaderc -profile vs_3_0|ps_3_0 [-entry main] [-DNAME[=VALUE]]... "
    "[-o out.glsl] FILE.cg\n";

int Usage(const std::string& problem) {
  std::cerr << "quenvail-shaderc: " << problem << "\n" << kUsage;
  return 1;
}

bool IsSampler(const ParameterType& type) {
  using Base = ParameterType::Base;
  return type.base == Base::Sampler1D || type.base == Base::Sampler2D ||
         type.base == Base::Sampler3D || type.base == Base::SamplerCube ||
         type.base == Base::SamplerRect;
}

std::string TypeText(const ParameterType& type) {
  std::string text = type.name;
  if (type.arraySize > 0) {
    text += '[';
    text += std::to_string(type.arraySize);
    text += ']';
  }
  return text;
}

std::string RegisterText(const Parameter& p) {
  if (p.registerIndex < 0) return "-";
  char letter = IsSampler(p.type) ? 's' : 'c';
  std::string text(1, letter);
  text += std::to_string(p.registerIndex);
  if (p.registerCount > 1) {
    text += '-';
    text += letter;
    text += std::to_string(p.registerIndex + p.registerCount - 1);
  }
  return text;
}

const char* DirectionText(Direction d) {
  switch (d) {
    case Direction::In: return "in";
    case Direction::Out: return "out";
    case Direction::InOut: return "inout";
  }
  return "?";
}

// One row per parameter, columns padded to their widest entry.
std::string ParameterTable(const std::vector<Parameter>& parameters) {
  std::vector<std::array<std::string, 7>> rows;
  rows.push_back({"name", "type", "variability", "direction", "semantic", "register", "referenced"});
  for (const Parameter& p : parameters) {
    rows.push_back({p.name, TypeText(p.type),
                    p.variability == Variability::Uniform  ? "uniform"
                    : p.variability == Variability::Mixed ? "mixed"
                                                          : "varying",
                    DirectionText(p.direction), p.semantic.empty() ? "-" : p.semantic,
                    RegisterText(p), p.referenced ? "yes" : "no"});
  }
  std::array<std::size_t, 7> widths{};
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string table = "// parameters:\n";
  for (const auto& row : rows) {
    std::string line = "//  ";
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += ' ';
      line += row[i];
      if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 1, ' ');
    }
    table += line + "\n";
  }
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  CompileRequest request;
  bool haveProfile = false;
  std::string outputPath;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "-profile") {
      const char* profile = value();
      if (!profile) return Usage("-profile needs a value");
      std::string_view name = profile;
      if (name == "vs_3_0") {
        request.profile = Profile::VS_3_0;
      } else if (name == "ps_3_0") {
        request.profile = Profile::PS_3_0;
      } else {
        return Usage("unknown profile '" + std::string(name) + "'");
      }
      haveProfile = true;
    } else if (arg == "-entry") {
      const char* entry = value();
      if (!entry) return Usage("-entry needs a value");
      request.entry = entry;
    } else if (arg == "-o") {
      const char* path = value();
      if (!path) return Usage("-o needs a value");
      outputPath = path;
    } else if (arg.substr(0, 2) == "-D" && arg.size() > 2) {
      request.options.emplace_back(arg);
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage("unknown option '" + std::string(arg) + "'");
    } else if (request.fileName.empty()) {
      request.fileName = std::string(arg);
    } else {
      return Usage("more than one input file");
    }
  }
  if (!haveProfile) return Usage("no -profile given");
  if (request.fileName.empty()) return Usage("no input file");

  std::ifstream input(request.fileName, std::ios::binary);
  if (!input) {
    std::cerr << "quenvail-shaderc: cannot read '" << request.fileName << "'\n";
    return 1;
  }
  std::stringstream source;
  source << input.rdbuf();
  request.source = source.str();

  CompileResult result = quenvail::cgc::Compile(request);
  std::cerr << result.listing;
  if (!result.ok) return 1;

  if (outputPath.empty()) {
    std::cout << result.shader.glsl;
  } else {
    std::ofstream output(outputPath, std::ios::binary);
    output << result.shader.glsl;
    if (!output.flush()) {
      std::cerr << "quenvail-shaderc: cannot write '" << outputPath << "'\n";
      return 1;
    }
  }
  std::cout << ParameterTable(result.parameters);
  return 0;
}
