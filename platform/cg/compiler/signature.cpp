#include "signature.h"

#include <algorithm>
#include <bitset>

#include "profile.h"
#include "reflect.h"

namespace quenvail::cgc {

namespace {

// Vertex input usages (D3DDECLUSAGE values) by semantic name.
struct Usage {
  std::string_view name;
  std::uint8_t usage;
};
constexpr Usage kVertexUsages[] = {
    {"POSITION", 0}, {"BLENDWEIGHT", 1}, {"BLENDINDICES", 2}, {"NORMAL", 3},     {"PSIZE", 4},
    {"TEXCOORD", 5}, {"TANGENT", 6},     {"BINORMAL", 7},     {"TESSFACTOR", 8}, {"POSITIONT", 9},
    {"COLOR", 10},   {"FOG", 11},        {"DEPTH", 12},       {"SAMPLE", 13},
};

// A varying semantic names one of the profile's registers between the stages.
constexpr int kTexcoordSlots = 16;

bool IsVaryingSemantic(std::string_view name, int index) {
  return (name == "COLOR" && index < 2) || (name == "TEXCOORD" && index < kTexcoordSlots) ||
         (name == "FOG" && index == 0);
}

// A leaf as the pass sees it: where it is written in the source, and its semantic as written.
struct Candidate {
  SignatureLeaf leaf;
  std::string_view written;  // semantic as written; empty when none
  std::string displayName;   // Cg name for messages: "IN.uv", "main()"
  SourceLocation location;
  bool read = true;  // inputs: whether reachable code reads it; outputs are always written
};

class SignatureBuilder {
 public:
  SignatureBuilder(const CheckedProgram& program, Profile profile, Diagnostics& diagnostics,
                   EntrySignature& signature)
      : program_(program), diag_(diagnostics), out_(signature), caps_(CapabilitiesOf(profile)),
        vertex_(caps_.stage == ShaderStage::Vertex) {}

  void Run() {
    const ast::FunctionDecl* entry = program_.entry;
    std::vector<Candidate> inputs, outputs;
    if (!entry->resolvedType->isVoid()) {
      Candidate root;
      root.displayName = std::string(entry->name) + "()";
      Leaves(*entry->resolvedType, root, entry->returnBinding.semantic, entry->location, outputs);
    }
    for (const ast::VarDecl* p : entry->parameters) {
      if (IsUniformParameter(*p)) continue;
      Candidate root;
      root.leaf.parameter = p;
      root.displayName = std::string(p->name);
      ast::Direction d = p->qualifiers.direction;
      if (d != ast::Direction::Out)
        Leaves(*p->resolvedType, root, p->binding.semantic, p->location, inputs);
      if (d == ast::Direction::Out || d == ast::Direction::InOut)
        Leaves(*p->resolvedType, root, p->binding.semantic, p->location, outputs);
    }
    // Whether an input is read is decided per parameter: of two parameters of one struct
    // type, each has its own members read.
    for (Candidate& c : inputs)
      c.read = c.leaf.members.empty() ? program_.IsReferenced(c.leaf.parameter)
                                      : program_.IsFieldRead(c.leaf.parameter, c.leaf.members);
    AssignTexcoords(vertex_ ? outputs : inputs, true);
    if (vertex_) AssignTexcoords(inputs, false);
    for (Candidate& c : inputs) Input(c);
    std::vector<std::string> written;
    for (Candidate& c : outputs) Output(c, written);
    if (vertex_ && std::find(written.begin(), written.end(), "POSITION") == written.end() &&
        std::find(written.begin(), written.end(), "HPOS") == written.end())
      diag_.Warning(entry->location, "'" + std::string(entry->name) +
                                         "' writes no POSITION: nothing it draws will show");
  }

 private:
  // The leaves below `parent` (a parameter or the result, or a member of one), in member order.
  void Leaves(const Type& t, const Candidate& parent, std::string_view semantic, SourceLocation at,
              std::vector<Candidate>& out) {
    Candidate c = parent;
    c.leaf.type = t;
    c.written = semantic;
    c.location = at;
    // An array of vectors takes one register per element, and a matrix one per row, its
    // semantic's index counting up.
    const bool vectorArray = t.isArray() && CanBeVarying(t.element());
    if (vectorArray || (t.isNumeric() && !CanBeVarying(t))) {
      const Type part = vectorArray ? t.element() : Type::Vector(t.base, t.cols);
      for (int i = 0; i < (vectorArray ? t.arraySize : t.rows); ++i) {
        Candidate element = c;
        element.leaf.type = part;
        element.leaf.element = i;
        element.displayName += '[';
        element.displayName += std::to_string(i);
        element.displayName += ']';
        out.push_back(std::move(element));
      }
      return;
    }
    if (!t.isStruct() || t.isArray()) {
      out.push_back(std::move(c));
      return;
    }
    for (size_t i = 0; i < t.record->fields.size(); ++i) {
      const StructField& f = t.record->fields[i];
      if (f.isUniform || f.type.isSampler()) continue;  // a uniform member: not an input
      Candidate member = parent;
      member.leaf.members.push_back(f.name);
      member.displayName += '.';
      member.displayName += f.name;
      Leaves(f.type, member, f.semantic, f.location.line ? f.location : at, out);
    }
  }

  // What one register carries: a scalar, a vector, or a matrix of one row (held as a vector).
  static bool CanBeVarying(const Type& t) { return t.isNumeric() && t.rows <= 1; }

  // Parameters and struct members without a semantic (not the entry's result itself) take the
  // free TEXCOORD slots in order, after those the others name, so that the same struct or the
  // same parameter list links in both programs. Unread pixel inputs take their slot as well,
  // for the same reason; a vertex input takes one only when read (`unreadTakeSlots` false): its
  // usage, which reflection reports, is what the vertex declaration must feed.
  void AssignTexcoords(std::vector<Candidate>& leaves, bool unreadTakeSlots) {
    std::bitset<kTexcoordSlots> taken;
    std::string canonical, name;
    int index = 0;
    for (const Candidate& c : leaves)
      if (CanonicalSemantic(c.written, canonical, name, index) && name == "TEXCOORD" &&
          index + ElementOffset(c) < kTexcoordSlots)
        taken.set(static_cast<size_t>(index + ElementOffset(c)));
    for (Candidate& c : leaves) {
      if (!c.written.empty() || (!c.leaf.parameter && c.leaf.members.empty()) ||
          !CanBeVarying(c.leaf.type) || (!c.read && !unreadTakeSlots))
        continue;
      int slot = 0;
      while (slot < kTexcoordSlots && taken[static_cast<size_t>(slot)]) ++slot;
      if (slot == kTexcoordSlots) {
        if (c.read)
          diag_.Error(c.location, "no TEXCOORD register left for '" + c.displayName + "'");
        continue;
      }
      taken.set(static_cast<size_t>(slot));
      c.leaf.semantic = "TEXCOORD" + std::to_string(slot);
      c.leaf.index = slot;
    }
  }

  static int ElementOffset(const Candidate& c) { return std::max(c.leaf.element, 0); }

  // The leaf's name for messages, without the index of an array element or matrix row.
  static std::string ArrayName(const Candidate& c) {
    std::string name = c.displayName;
    if (c.leaf.element >= 0) name.resize(name.rfind('['));
    return name;
  }

  // The canonical semantic of a leaf, its own or the one AssignTexcoords gave it; an array's
  // semantic names its first element, a matrix's its first row.
  bool Semantic(Candidate& c, std::string& name) {
    if (!c.leaf.semantic.empty()) {
      name = "TEXCOORD";
      return true;
    }
    // A fault of the semantic an array or matrix names is reported once, at its first register.
    const bool report = c.leaf.element <= 0;
    if (c.written.empty()) {
      std::string message = "'";
      message += ArrayName(c);
      message += "' has no semantic";
      if (report) diag_.Error(c.location, message);
      return false;
    }
    if (!CanonicalSemantic(c.written, c.leaf.semantic, name, c.leaf.index)) {
      if (report) diag_.Error(c.location, "invalid semantic '" + std::string(c.written) + "'");
      return false;
    }
    if (ElementOffset(c) > 0) {
      c.leaf.index += ElementOffset(c);
      c.leaf.semantic = name + std::to_string(c.leaf.index);
    }
    return true;
  }

  bool CheckType(const Candidate& c) {
    if (CanBeVarying(c.leaf.type)) return true;
    diag_.Error(c.location, "'" + c.displayName + "' of type " + TypeName(c.leaf.type) +
                                " cannot be a varying");
    return false;
  }

  void BadSemantic(const Candidate& c, const char* role) {
    // An array element's (or matrix row's) semantic is its own, counted up from the one the
    // array names. Only the first element of an array past what the profile allows is named.
    std::string semantic =
        c.written.empty() || ElementOffset(c) > 0 ? c.leaf.semantic : std::string(c.written);
    if (c.leaf.element >= 0 && ArrayName(c) == badArray_) return;
    if (c.leaf.element >= 0) badArray_ = ArrayName(c);
    diag_.Error(c.location,
                "semantic '" + semantic + "' of '" + c.displayName + "' is not " + role);
  }

  void Input(Candidate& c) {
    using Kind = SignatureLeaf::Kind;
    if (!c.read && c.written.empty()) {
      c.leaf.kind = Kind::Unread;
      c.leaf.semantic.clear();
      out_.inputs.push_back(std::move(c.leaf));
      return;
    }
    std::string name;
    if (!CheckType(c) || !Semantic(c, name)) return;
    const int index = c.leaf.index;
    if (vertex_) {
      const Usage* usage = nullptr;
      for (const Usage& u : kVertexUsages)
        if (u.name == name) usage = &u;
      if (!usage || index >= caps_.inputUsageIndices) return BadSemantic(c, "a vertex input");
      c.leaf.kind = Kind::Attribute;
      c.leaf.usage = usage->usage;
    } else if (name == "VPOS" || name == "WPOS" || name == "POSITION") {
      c.leaf.kind = Kind::FragCoord;
    } else if (name == "FACE" || name == "VFACE") {
      c.leaf.kind = Kind::Face;
    } else if (IsVaryingSemantic(name, index)) {
      c.leaf.kind = Kind::Varying;
      TakeRegister(c);
    } else {
      return BadSemantic(c, "a pixel input");
    }
    out_.inputs.push_back(std::move(c.leaf));
  }

  void Output(Candidate& c, std::vector<std::string>& written) {
    using Kind = SignatureLeaf::Kind;
    std::string name;
    if (!CheckType(c) || !Semantic(c, name)) return;
    if (std::find(written.begin(), written.end(), c.leaf.semantic) != written.end()) {
      diag_.Error(c.location, "semantic '" + c.leaf.semantic + "' is written twice");
      return;
    }
    written.push_back(c.leaf.semantic);
    const int index = c.leaf.index;
    if (vertex_) {
      if ((name == "POSITION" || name == "HPOS") && index == 0) {
        c.leaf.kind = Kind::Position;
      } else if (name == "PSIZE" && index == 0) {
        c.leaf.kind = Kind::PointSize;
      } else if (IsVaryingSemantic(name, index)) {
        c.leaf.kind = Kind::Varying;
      } else {
        return BadSemantic(c, "a vertex output");
      }
    } else if (name == "COLOR" && index < caps_.colorOutputs) {
      c.leaf.kind = Kind::Color;
    } else if (name == "DEPTH" && index == 0) {
      c.leaf.kind = Kind::Depth;
    } else {
      return BadSemantic(c, "a pixel output");
    }
    if (vertex_) TakeRegister(c);
    out_.outputs.push_back(std::move(c.leaf));
  }

  // Each distinct semantic between the stages takes one of the profile's registers; the
  // first leaf past their count is named.
  void TakeRegister(const Candidate& c) {
    if (std::find(registers_.begin(), registers_.end(), c.leaf.semantic) != registers_.end())
      return;
    registers_.push_back(c.leaf.semantic);
    if (static_cast<int>(registers_.size()) != caps_.varyingRegisters + 1) return;
    diag_.Error(c.location, "too many varyings: no register left for '" + c.displayName + "' (" +
                                std::string(caps_.name) + " has " +
                                std::to_string(caps_.varyingRegisters) + " " +
                                std::string(caps_.varyingRegisterFile) + " registers)");
  }

  const CheckedProgram& program_;
  Diagnostics& diag_;
  EntrySignature& out_;
  const ProfileCapabilities& caps_;
  bool vertex_;
  std::vector<std::string> registers_;  // semantics given a register between the stages
  std::string badArray_;                // the array whose semantic was last refused
};

}  // namespace

bool BuildSignature(const CheckedProgram& program, Profile profile, Diagnostics& diagnostics,
                    EntrySignature& signature) {
  std::size_t errorsBefore = diagnostics.ErrorCount();
  SignatureBuilder(program, profile, diagnostics, signature).Run();
  return diagnostics.ErrorCount() == errorsBefore;
}

void ListGivenSemantics(const EntrySignature& signature, std::vector<Parameter>& parameters) {
  for (const auto* leaves : {&signature.inputs, &signature.outputs}) {
    for (const SignatureLeaf& leaf : *leaves) {
      if (!leaf.parameter || leaf.element > 0 || leaf.semantic.empty()) continue;
      std::string name(leaf.parameter->name);
      for (std::string_view member : leaf.members) {
        name += '.';
        name += member;
      }
      for (Parameter& p : parameters)
        if (p.name == name && p.semantic.empty()) p.semantic = leaf.semantic;
    }
  }
}

}  // namespace quenvail::cgc
