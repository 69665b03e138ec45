/*
 * Renders a program's parameter list as an aligned comment table or as one JSON object. Both forms
 * start from Fields, which turns a parameter into a row of seven strings, empty where something is
 * absent. ParameterTable prints those strings after measuring them, while ReflectionJson takes
 * most of them over but goes back to the parameter for values JSON can type, such as booleans and
 * register numbers. Strings that come from outside pass through JsonString.
 */
#include "reflection_output.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace shaderc {
namespace {

using quenvail::cgc::Direction;
using quenvail::cgc::Parameter;
using quenvail::cgc::ParameterType;
using quenvail::cgc::Variability;

constexpr std::size_t kFieldCount = 7;
using Row = std::array<std::string, kFieldCount>;
// Serves as the table's heading and as the JSON keys. The order must match the row Fields builds
// and the indices below.
const Row kFieldNames = {"name",     "type",     "variability", "direction",
                         "semantic", "register", "referenced"};
// The fields that may be absent, and the one that is a yes/no.
constexpr std::size_t kSemantic = 4, kRegister = 5, kReferenced = 6;

bool IsSampler(const ParameterType& type) {
  using Base = ParameterType::Base;
  return type.base == Base::Sampler1D || type.base == Base::Sampler2D ||
         type.base == Base::Sampler3D || type.base == Base::SamplerCube ||
         type.base == Base::SamplerRect;
}

// arraySize counts the elements of all dimensions together and is 0 for a plain type. With
// arraySize 12 and arrayRowSize 4 the suffix is "[3][4]"; with arrayRowSize 0 it is "[12]".
std::string TypeText(const ParameterType& type) {
  if (type.arraySize == 0) return type.name;
  if (type.arrayRowSize > 0)
    return type.name + '[' + std::to_string(type.arraySize / type.arrayRowSize) + "][" +
           std::to_string(type.arrayRowSize) + ']';
  return type.name + '[' + std::to_string(type.arraySize) + ']';
}

// "c4", "c0-c3", "s0"; empty when the parameter has no register.
std::string RegisterText(const Parameter& p) {
  if (p.registerIndex < 0) return "";
  const char letter = IsSampler(p.type) ? 's' : 'c';
  std::string text(1, letter);
  text += std::to_string(p.registerIndex);
  // The end of the range is inclusive, hence the minus one: index 4 with count 3 gives "c4-c6".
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
  // Reached only by a value outside the three enumerators.
  return "?";
}

// The fields of one parameter as text; semantic and register are empty when absent.
Row Fields(const Parameter& p) {
  return {p.name,
          TypeText(p.type),
          p.variability == Variability::Uniform ? "uniform"
          : p.variability == Variability::Mixed ? "mixed"
                                                : "varying",
          DirectionText(p.direction),
          p.semantic,
          RegisterText(p),
          p.referenced ? "yes" : "no"};
}

}  // namespace

std::string ParameterTable(const std::vector<Parameter>& parameters) {
  // The heading goes in as the first row, so it is measured and padded like the others.
  std::vector<Row> rows{kFieldNames};
  for (const Parameter& p : parameters) {
    Row row = Fields(p);
    // Must happen before the widths are taken. The dash keeps an absent field visible as a column
    // of its own.
    for (std::string& field : row)
      if (field.empty()) field.push_back('-');
    rows.push_back(std::move(row));
  }
  std::array<std::size_t, kFieldCount> widths{};
  for (const Row& row : rows)
    for (std::size_t i = 0; i < kFieldCount; ++i) widths[i] = std::max(widths[i], row[i].size());
  std::string table = "// parameters:\n";
  for (const Row& row : rows) {
    table += "//  ";
    for (std::size_t i = 0; i < kFieldCount; ++i) {
      table += ' ';
      table += row[i];
      // Pads to the column width plus one, and the next field adds its own leading space, so the
      // widest entry is followed by two spaces. In a column 8 wide, "float4" gets 3 here. The last
      // column is left unpadded to avoid trailing blanks.
      if (i + 1 < kFieldCount) table += std::string(widths[i] - row[i].size() + 1, ' ');
    }
    table += '\n';
  }
  return table;
}

std::string ReflectionJson(const ProgramHeader& header, const quenvail::CompiledShader& shader,
                           const std::vector<Parameter>& parameters) {
  const bool vertex = header.profile == quenvail::cgc::Profile::VS_3_0;
  const std::string constants =
      vertex ? quenvail::kVertexConstantsName : quenvail::kPixelConstantsName;
  const std::string samplers =
      vertex ? quenvail::kVertexSamplerPrefix : quenvail::kPixelSamplerPrefix;
  std::string json = "{\"tool\": " + JsonString(header.tool) + ", \"profile\": \"" +
                     (vertex ? "vs_3_0" : "ps_3_0") + "\", \"entry\": " + JsonString(header.entry) +
                     ",\n \"constants\": {\"glsl\": " + JsonString(constants) +
                     ", \"count\": " + std::to_string(shader.constantRegisterCount) + "},\n";
  // A null pointer leaves the key out altogether instead of writing null.
  if (header.glsl) json += " \"glsl\": " + JsonString(*header.glsl) + ",\n";
  json += " \"parameters\": [";
  for (std::size_t n = 0; n < parameters.size(); ++n) {
    const Parameter& p = parameters[n];
    const Row row = Fields(p);
    json += n == 0 ? "\n  {" : ",\n  {";
    for (std::size_t i = 0; i < kFieldCount; ++i) {
      json += JsonString(kFieldNames[i]) + ": ";
      if (i == kReferenced) {
        json += p.referenced ? "true" : "false";
      } else if (i == kRegister) {
        // Split into set, index and count so that a reader need not parse text such as "c0-c3".
        json += p.registerIndex < 0
                    ? "null"
                    : std::string("{\"set\": \"") + (IsSampler(p.type) ? 's' : 'c') +
                          "\", \"index\": " + std::to_string(p.registerIndex) +
                          ", \"count\": " + std::to_string(p.registerCount) + "}";
      } else {
        // Only an absent semantic becomes null; any other empty field stays an empty string.
        json += row[i].empty() && i == kSemantic ? "null" : JsonString(row[i]);
      }
      // The comma can be unconditional because "glsl" always follows as the last member.
      json += ", ";
    }
    json += "\"glsl\": ";
    if (p.registerIndex < 0) {
      json += "null";
    } else if (IsSampler(p.type)) {
      json += JsonString(samplers + std::to_string(p.registerIndex));
    } else {
      json += JsonString(constants + "[" + std::to_string(p.registerIndex) + "]");
    }
    json += '}';
  }
  // Without parameters the brackets close on the same line, as "[]".
  json += parameters.empty() ? "]}\n" : "\n ]}\n";
  return json;
}

std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\b': quoted += "\\b"; break;
      case '\f': quoted += "\\f"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          // Six characters and the terminator take 7 of the 8 bytes.
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          quoted += escape;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + '"';
}

}  // namespace shaderc
