// Reflection: the program's parameters (global uniforms and the entry's parameters) with their
// registers. Uniform numeric values take constant registers c0.. (one per vector, one per
// matrix row, one per array element row) in declaration order; explicit bindings
// (register(c4), : C4, register(s0), : TEXUNIT0) are honoured; samplers take s0.. in order,
// those inside structs too (each its own register), s0..s3 in vertex programs. Only what the
// entry reaches takes registers and counts against the profile's limits; the rest is listed
// without a register.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ast.h"
#include "check.h"
#include "quenvail/cgc/compiler.h"
#include "quenvail/cgc/diagnostics.h"
#include "types.h"

namespace quenvail::cgc {

// A uniform (global, or a uniform parameter of the entry), or a uniform member of one (a
// sampler inside a struct; a member declared uniform in a varying struct), and where it lives.
struct UniformBinding {
  const ast::VarDecl* decl = nullptr;
  std::string member;          // "image", "layer.image"; empty for the variable itself
  const Type* type = nullptr;  // of the variable or the member
  int registerIndex = -1;      // first c register, or the s register of a sampler
  int registerCount = 0;
  bool isSampler = false;
  bool read = false;  // reachable code reads it; only what is read takes registers
};

struct Reflection {
  std::vector<Parameter> parameters;
  // Globals first, then the entry's parameters, each in order; a variable's own binding (none
  // for a varying struct) before those of its members.
  std::vector<UniformBinding> uniforms;
  std::uint32_t constantRegisterCount = 0;  // one past the highest c register taken

  const UniformBinding* Find(const ast::VarDecl* decl, std::string_view member = {}) const;
};

// The samplers a value of type t holds, by member path ("image", "layer.image"; empty for a
// sampler itself), in declaration order.
struct SamplerLeaf {
  std::string path;
  const Type* type = nullptr;
};
std::vector<SamplerLeaf> SamplerLeaves(const Type& t);

// Constant registers a value of the type takes; 0 for samplers.
int RegisterCount(const Type& t);

// A semantic in its canonical spelling: upper case, COLOR and TEXCOORD always with their
// index ("COLOR0"), others with it only when not 0 ("POSITION", "NORMAL1"). `name` and `index`
// receive the parts. False for an empty or malformed semantic.
bool CanonicalSemantic(std::string_view text, std::string& canonical, std::string& name,
                       int& index);

// True when the entry parameter is uniform (declared so, or a sampler); a varying struct may
// still have uniform members.
bool IsUniformParameter(const ast::VarDecl& parameter);

bool Reflect(const CheckedProgram& program, Profile profile, Diagnostics& diagnostics,
             Reflection& reflection);

}  // namespace quenvail::cgc
