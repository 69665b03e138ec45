// What the Cg runtime holds right now, and a trace of the calls made on it, for tests and tools.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace quenvail::cg {

struct RuntimeObjects {
  int contexts = 0;
  int programs = 0;
  int parameters = 0;
  int deviceShaders = 0;      // device shaders made by cgD3D9LoadProgram and not yet released
  int deviceReferences = 0;   // 1 while the binding holds a device
  int textureReferences = 0;  // textures kept for shadowed sampler parameters
  bool operator==(const RuntimeObjects&) const = default;
};

RuntimeObjects LiveRuntimeObjects();

// How often the GL driver refused the GLSL of a shader or a pair the device was given (each
// failed create or draw counts), since the process started; each refusal is listed once.
std::uint64_t DriverRefusals();

// Shows at once the warnings of good compiles still waiting for their text to be at rest before
// they are listed, as the end of the process would; for tools that end a run and sum it up.
// (A failed compile waits for its text to be at rest itself, so none is ever left waiting.)
void ShowPendingListings();

// How many listings of warnings (of programs that compiled) have been shown on standard error.
std::uint64_t WarningListingsShown();

// Receives one entry per runtime call, in order: the call's name, and for a few calls the
// argument that tells them apart, as in "cgGetNamedParameter(worldViewProj)",
// "cgCreateProgramFromFile(vertex_shader.cg)", "cgD3D9SetDevice(null)". An empty sink stops it.

using RuntimeCallSink = std::function<void(std::string_view call)>;
void SetRuntimeCallTrace(RuntimeCallSink sink);

}  // namespace quenvail::cg
