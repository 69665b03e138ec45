// The entry's signature: every value the entry reads from the previous stage or writes for the
// next one (a parameter, or a member of a struct parameter or result, down to its leaves), with
// the semantic it travels by. This pass holds the profiles' rules on semantics and outputs; it
// runs between reflection and generation, so that generation only writes GLSL.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "quenvail/cgc/compiler.h"
#include "quenvail/cgc/diagnostics.h"
#include "types.h"

namespace quenvail::cgc {

struct SignatureLeaf {
  enum class Kind : std::uint8_t {
    Unread,     // an input nothing reads: it needs no semantic and gets no value
    Attribute,  // vertex input from the vertex stream
    Varying,    // pixel input or vertex output carried between the stages (COLORn, TEXCOORDn, FOG)
    FragCoord,  // pixel input VPOS / WPOS / POSITION
    Face,       // pixel input VFACE / FACE
    Position,   // vertex output POSITION / HPOS
    PointSize,  // vertex output PSIZE
    Color,      // pixel output COLORn
    Depth,      // pixel output DEPTH
  };
  Kind kind = Kind::Unread;
  const ast::VarDecl* parameter = nullptr;  // null for the entry's result
  std::vector<std::string_view> members;    // struct members below the parameter or result
  int element = -1;  // an element of an array of vectors or a row of a matrix; else -1
  Type type;
  std::string semantic;    // canonical: "TEXCOORD0", "COLOR1", "POSITION"
  int index = 0;           // the semantic's index
  std::uint8_t usage = 0;  // Attribute: the D3DDECLUSAGE value
};

struct EntrySignature {
  std::vector<SignatureLeaf> inputs;   // in parameter order, members in order
  std::vector<SignatureLeaf> outputs;  // the result first, then out parameters in order
};

// Resolves every leaf of the entry's interface; false when errors were reported.
bool BuildSignature(const CheckedProgram& program, Profile profile, Diagnostics& diagnostics,
                    EntrySignature& signature);

// Gives the parameter table's leaves written without a semantic the one the signature chose
// (an array or matrix shows the semantic of its first register).
void ListGivenSemantics(const EntrySignature& signature, std::vector<Parameter>& parameters);

}  // namespace quenvail::cgc
