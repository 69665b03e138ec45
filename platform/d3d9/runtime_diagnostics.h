// The runtime's side of quenvail/d3d9_diagnostics.h: the hooks that feed its counts and trace.
#pragma once

#include <string>

#include "quenvail/d3d9_diagnostics.h"

namespace quenvail::d3d9 {

void CountCreated(ObjectKind kind);
void CountDestroyed(ObjectKind kind);
// Appends the name to the call trace when the trace is on.
void TraceCall(const char* name);
void SetLastShaderError(std::string message);
// Notes a caller's Release when the release trace is on.
void TraceRelease(ObjectKind kind, ULONG referencesLeft);

bool ClipControlAllowed();

void CountShaderCompile();
void CountProgramLink();
void CountBufferAllocation();
void CountVertexArraySetup();
void CountDraw();
void CountFrameShown();
void CountContextRenewal();

}  // namespace quenvail::d3d9
