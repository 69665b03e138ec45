// GLSL generation for the device's shader contract (quenvail/compiled_shader.h): the checked
// program's reachable functions as GLSL functions, and a main() that loads the uniforms from
// the constant registers, reads the entry's inputs by semantic, calls the entry and writes its
// outputs. Cg matrices are row-major; each is held as the GLSL matrix whose column i is row i
// (a Cg floatRxC is a GLSL matRxC), so mul(a, b) becomes b * a.
#pragma once

#include "check.h"
#include "quenvail/cgc/compiler.h"
#include "reflect.h"
#include "signature.h"

namespace quenvail::cgc {

// Writes the GLSL of a program that passed every earlier stage; it reports nothing.
void Generate(const CheckedProgram& program, const Reflection& reflection,
              const EntrySignature& signature, Profile profile, CompiledShader& shader);

}  // namespace quenvail::cgc
