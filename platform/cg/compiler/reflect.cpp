#include "reflect.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "profile.h"

namespace quenvail::cgc {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// "c4" / "C4" -> ('c', 4); "TEXUNIT3" -> ('s', 3); "s0" -> ('s', 0).
bool ParseRegister(std::string_view text, char& file, int& index) {
  std::string_view digits;
  if (text.size() > 7 && std::equal(text.begin(), text.begin() + 7, "TEXUNIT",
                                    [](char a, char b) { return Upper(a) == b; })) {
    file = 's';
    digits = text.substr(7);
  } else if (text.size() > 1 && (Upper(text[0]) == 'C' || Upper(text[0]) == 'S')) {
    file = static_cast<char>(Upper(text[0]) == 'C' ? 'c' : 's');
    digits = text.substr(1);
  } else {
    return false;
  }
  if (digits.empty() || digits.size() > 3) return false;
  index = 0;
  for (char d : digits) {
    if (d < '0' || d > '9') return false;
    index = index * 10 + (d - '0');
  }
  return true;
}

ParameterType::Base ReflectedBase(BaseType b) {
  using P = ParameterType::Base;
  switch (b) {
    case BaseType::Bool: return P::Bool;
    case BaseType::Int: return P::Int;
    case BaseType::Half: return P::Half;
    case BaseType::Fixed: return P::Fixed;
    case BaseType::Sampler1D: return P::Sampler1D;
    case BaseType::Sampler2D: return P::Sampler2D;
    case BaseType::Sampler3D: return P::Sampler3D;
    case BaseType::SamplerCube: return P::SamplerCube;
    case BaseType::SamplerRect: return P::SamplerRect;
    case BaseType::Struct: return P::Struct;
    default: return P::Float;
  }
}

ParameterType Reflected(const Type& t) {
  ParameterType p;
  p.base = ReflectedBase(t.base);
  p.rows = t.isMatrix() ? t.rows : 1;
  p.columns = t.isMatrix() || t.isVector() ? t.cols : 1;
  p.isMatrix = t.isMatrix();
  p.isVector = t.isVector();
  p.arraySize = t.arraySize;
  p.arrayRowSize = t.rowSize;
  p.name = TypeName(t.element());
  return p;
}

Direction ReflectedDirection(ast::Direction d) {
  switch (d) {
    case ast::Direction::Out: return Direction::Out;
    case ast::Direction::InOut: return Direction::InOut;
    default: return Direction::In;
  }
}

// A varying parameter or member: mixed when a struct of it holds members declared uniform.
Variability VaryingVariability(const Type& t) {
  return HoldsUniformMembers(t) && !t.isArray() ? Variability::Mixed : Variability::Varying;
}

class Reflector {
 public:
  Reflector(const CheckedProgram& program, Profile profile, Diagnostics& diagnostics,
            Reflection& out)
      : program_(program), diag_(diagnostics), out_(out),
        constantsTaken_(CapabilitiesOf(profile).constantRegisters, false),
        samplersTaken_(CapabilitiesOf(profile).samplerRegisters, false) {}

  void Run() {
    // One entry per global and entry parameter, more only for struct members.
    const std::size_t declared = program_.globals.size() + program_.entry->parameters.size();
    out_.uniforms.reserve(declared);
    out_.parameters.reserve(declared);
    for (const ast::VarDecl* g : program_.globals)
      if (IsUniformGlobal(*g) && !g->resolvedType->isVoid()) AddUniform(g);
    for (const ast::VarDecl* p : program_.entry->parameters) {
      if (IsUniformParameter(*p)) {
        AddUniform(p);
      } else if (!p->resolvedType->isArray()) {
        AddMembers(p, *p->resolvedType, "", false);
      }
    }
    Allocate(true);
    Allocate(false);
    for (const ast::VarDecl* g : program_.globals)
      if (IsUniformGlobal(*g) && !g->resolvedType->isVoid()) ListUniform(g);
    for (const ast::VarDecl* p : program_.entry->parameters) {
      if (IsUniformParameter(*p)) {
        ListUniform(p);
      } else {
        ListVarying(p);
      }
    }
  }

 private:
  void AddBinding(const ast::VarDecl* decl, std::string member, const Type& type) {
    UniformBinding b;
    b.decl = decl;
    b.member = std::move(member);
    b.type = &type;
    b.isSampler = type.isSampler();
    b.registerCount = b.isSampler ? 1 : RegisterCount(type);
    b.read = IsRead(decl, b.member);
    out_.uniforms.push_back(std::move(b));
  }

  // A variable, or a member of it by path ("layer.image"), that reachable code reads.
  bool IsRead(const ast::VarDecl* decl, std::string_view member) const {
    if (!program_.IsReferenced(decl)) return false;
    if (member.empty()) return true;
    std::vector<std::string_view> path;
    for (std::size_t dot; (dot = member.find('.')) != std::string_view::npos;) {
      path.push_back(member.substr(0, dot));
      member.remove_prefix(dot + 1);
    }
    path.push_back(member);
    return program_.IsFieldRead(decl, path);
  }

  void AddUniform(const ast::VarDecl* decl) {
    AddBinding(decl, "", *decl->resolvedType);
    if (!decl->resolvedType->isArray()) AddMembers(decl, *decl->resolvedType, "", true);
  }

  // The uniform members of a struct: its samplers, and inside a varying struct the members
  // declared uniform.
  void AddMembers(const ast::VarDecl* decl, const Type& t, const std::string& prefix,
                  bool insideUniform) {
    if (!t.isStruct() || t.isArray()) return;
    for (const StructField& f : t.record->fields) {
      std::string path = prefix + std::string(f.name);
      const bool uniform = insideUniform || f.isUniform;
      if (f.type.isSampler() || (uniform && !insideUniform)) AddBinding(decl, path, f.type);
      AddMembers(decl, f.type, path + ".", uniform);
    }
  }

  // The explicit register of a binding ("c4", "s0", "TEXUNIT1"), or its semantic.
  static std::string_view BindingText(const UniformBinding& b) {
    const ast::Binding& own = b.decl->binding;
    if (b.member.empty()) return !own.registerName.empty() ? own.registerName : own.semantic;
    const StructField* field = MemberField(*b.decl->resolvedType, b.member);
    if (!field) return {};
    return !field->registerName.empty() ? field->registerName : field->semantic;
  }

  static const StructField* MemberField(const Type& t, std::string_view path) {
    const StructField* field = nullptr;
    const Type* at = &t;
    while (at->isStruct() && at->record) {
      const std::size_t dot = path.find('.');
      field = at->record->find(path.substr(0, dot));
      if (!field || dot == std::string_view::npos) return field;
      at = &field->type;
      path.remove_prefix(dot + 1);
    }
    return nullptr;
  }

  // Where a binding's messages point: the variable, or the member's own declaration.
  static SourceLocation LocationOf(const UniformBinding& b) {
    const StructField* field =
        b.member.empty() ? nullptr : MemberField(*b.decl->resolvedType, b.member);
    if (!field || field->location.line == 0) return b.decl->location;
    return field->location;
  }

  static std::string DisplayName(const UniformBinding& b) {
    std::string name(b.decl->name);
    if (!b.member.empty()) name += "." + b.member;
    return name;
  }

  // Explicit bindings first, so that the others fill the registers around them.
  void Allocate(bool explicitPass) {
    for (UniformBinding& b : out_.uniforms) {
      std::string_view text = BindingText(b);
      char file = 0;
      int index = 0;
      bool bound = !text.empty() && ParseRegister(text, file, index);
      if (bound != explicitPass) continue;
      const SourceLocation at = LocationOf(b);
      if (bound && (file == 's') != b.isSampler) {
        diag_.Error(b.member.empty() ? b.decl->binding.location : at,
                    "register '" + std::string(text) + "' does not fit '" + DisplayName(b) + "'");
        continue;
      }
      if (!b.read) continue;
      std::vector<bool>& taken = b.isSampler ? samplersTaken_ : constantsTaken_;
      int count = b.registerCount;
      if (count == 0) continue;
      int start = bound ? index : FirstFree(taken, count);
      if (start < 0 || start + count > static_cast<int>(taken.size())) {
        diag_.Error(at, std::string("too many ") + (b.isSampler ? "sampler" : "constant") +
                            " registers for '" + DisplayName(b) + "'");
        continue;
      }
      for (int i = start; i < start + count; ++i) {
        if (taken[i])
          diag_.Error(at, "register of '" + DisplayName(b) + "' overlaps another parameter");
        taken[i] = true;
      }
      b.registerIndex = start;
      if (!b.isSampler)
        out_.constantRegisterCount =
            std::max<std::uint32_t>(out_.constantRegisterCount, start + count);
    }
  }

  static int FirstFree(const std::vector<bool>& taken, int count) {
    int run = 0;
    for (int i = 0; i < static_cast<int>(taken.size()); ++i) {
      run = taken[i] ? 0 : run + 1;
      if (run == count) return i - count + 1;
    }
    return -1;
  }

  void ListUniform(const ast::VarDecl* decl) {
    const UniformBinding* b = out_.Find(decl);
    Parameter p;
    p.name = std::string(decl->name);
    p.type = Reflected(*decl->resolvedType);
    p.variability = Variability::Uniform;
    p.direction = Direction::In;
    std::string canonical, name;
    int index = 0;
    char file = 0;
    int reg = 0;
    if (!ParseRegister(decl->binding.semantic, file, reg) &&
        CanonicalSemantic(decl->binding.semantic, canonical, name, index))
      p.semantic = canonical;
    p.registerIndex = b ? b->registerIndex : -1;
    p.registerCount = b && b->registerIndex >= 0 ? b->registerCount : 0;
    p.referenced = program_.IsReferenced(decl);
    List(decl, std::move(p), *decl->resolvedType);
  }

  void ListVarying(const ast::VarDecl* decl) {
    Parameter p;
    p.name = std::string(decl->name);
    p.type = Reflected(*decl->resolvedType);
    p.variability = VaryingVariability(*decl->resolvedType);
    p.direction = ReflectedDirection(decl->qualifiers.direction);
    std::string name;
    int index = 0;
    CanonicalSemantic(decl->binding.semantic, p.semantic, name, index);
    p.referenced = program_.IsReferenced(decl) || p.direction != Direction::In;
    List(decl, std::move(p), *decl->resolvedType);
  }

  // Lists p, then the members of its struct type after it; p itself moves in when it has none.
  void List(const ast::VarDecl* decl, Parameter p, const Type& t) {
    if (!t.isStruct() || t.isArray()) {
      out_.parameters.push_back(std::move(p));
      return;
    }
    out_.parameters.push_back(p);
    ListFields(decl, t, p);
  }

  // Struct members as leaves "IN.position", each after its struct. A member with a binding of
  // its own (a sampler, a uniform member of a varying struct) is uniform and has its register;
  // the others of a uniform struct follow each other from the struct's first register.
  void ListFields(const ast::VarDecl* decl, const Type& t, const Parameter& parent) {
    if (!t.isStruct() || t.isArray()) return;
    const bool uniformParent = parent.variability == Variability::Uniform;
    int reg = parent.registerIndex;
    for (const StructField& f : t.record->fields) {
      Parameter p;
      p.name = parent.name + "." + std::string(f.name);
      p.type = Reflected(f.type);
      p.direction = parent.direction;
      p.referenced = parent.referenced;
      const std::string member = p.name.substr(decl->name.size() + 1);
      if (const UniformBinding* own = out_.Find(decl, member)) {
        p.variability = Variability::Uniform;
        p.referenced = own->read;
        p.registerIndex = own->registerIndex;
        p.registerCount = own->registerIndex >= 0 ? own->registerCount : 0;
      } else if (uniformParent) {
        p.variability = Variability::Uniform;
        if (reg >= 0) {
          p.registerIndex = reg;
          p.registerCount = RegisterCount(f.type);
          reg += p.registerCount;
        }
      } else {
        p.variability = VaryingVariability(f.type);
        if (p.direction == Direction::In) p.referenced = p.referenced && IsRead(decl, member);
        std::string name;
        int index = 0;
        CanonicalSemantic(f.semantic, p.semantic, name, index);
      }
      List(decl, std::move(p), f.type);
    }
  }

  const CheckedProgram& program_;
  Diagnostics& diag_;
  Reflection& out_;
  std::vector<bool> constantsTaken_;
  std::vector<bool> samplersTaken_;
};

void CollectSamplerLeaves(const Type& t, const std::string& prefix, std::vector<SamplerLeaf>& out) {
  if (t.isSampler()) {
    out.push_back(SamplerLeaf{prefix, &t});
    return;
  }
  if (!t.isStruct() || t.isArray() || !t.record) return;
  for (const StructField& f : t.record->fields) {
    std::string path = prefix.empty() ? std::string(f.name) : prefix + "." + std::string(f.name);
    CollectSamplerLeaves(f.type, path, out);
  }
}

}  // namespace

const UniformBinding* Reflection::Find(const ast::VarDecl* decl, std::string_view member) const {
  for (const UniformBinding& b : uniforms)
    if (b.decl == decl && b.member == member) return &b;
  return nullptr;
}

std::vector<SamplerLeaf> SamplerLeaves(const Type& t) {
  std::vector<SamplerLeaf> leaves;
  CollectSamplerLeaves(t, "", leaves);
  return leaves;
}

int RegisterCount(const Type& t) {
  // Nested arrays of structs can ask for more than an int holds; any count past every
  // register file is as good as that limit.
  constexpr std::int64_t kLimit = 1 << 20;
  std::int64_t perElement = 0;
  if (t.isSampler() || t.isVoid() || t.isError()) {
    perElement = 0;
  } else if (t.isStruct()) {
    for (const StructField& f : t.record->fields)
      perElement = std::min(kLimit, perElement + RegisterCount(f.type));
  } else if (t.isMatrix()) {
    perElement = t.rows;
  } else {
    perElement = 1;
  }
  return static_cast<int>(t.isArray() ? std::min(kLimit, perElement * t.arraySize) : perElement);
}

bool CanonicalSemantic(std::string_view text, std::string& canonical, std::string& name,
                       int& index) {
  canonical.clear();
  name.clear();
  index = 0;
  size_t digitsAt = text.size();
  while (digitsAt > 0 && text[digitsAt - 1] >= '0' && text[digitsAt - 1] <= '9') --digitsAt;
  if (digitsAt == 0 || text.size() - digitsAt > 2) return false;
  for (size_t i = 0; i < digitsAt; ++i) name += Upper(text[i]);
  for (size_t i = digitsAt; i < text.size(); ++i) index = index * 10 + (text[i] - '0');
  // The later Direct3D spellings of the clip position and the render targets.
  if (name == "SV_POSITION") name = "POSITION";
  if (name == "SV_TARGET") name = "COLOR";
  canonical = name;
  if (index != 0 || name == "COLOR" || name == "TEXCOORD") canonical += std::to_string(index);
  return true;
}

bool IsUniformParameter(const ast::VarDecl& parameter) {
  return parameter.qualifiers.isUniform || parameter.resolvedType->isSampler();
}

bool Reflect(const CheckedProgram& program, Profile profile, Diagnostics& diagnostics,
             Reflection& reflection) {
  std::size_t errorsBefore = diagnostics.ErrorCount();
  Reflector(program, profile, diagnostics, reflection).Run();
  return diagnostics.ErrorCount() == errorsBefore;
}

}  // namespace quenvail::cgc
