// The runtime's side of quenvail/d3d9_diagnostics.h: the hooks that feed its counts, and the
// reports of calls, releases and GL work to quenvail/platform_observer.h.
#pragma once

#include <string>

#include "quenvail/d3d9_diagnostics.h"
#include "quenvail/platform_observer.h"

namespace quenvail::d3d9 {

void CountCreated(ObjectKind kind);
void CountDestroyed(ObjectKind kind);
void SetLastShaderError(std::string message);
// Reports a caller's Release, with the object's kind and the references left.
void TraceRelease(ObjectKind kind, ULONG referencesLeft);

bool ClipControlAllowed();

// The GL side's work, reported as it is done (and counted for Counters).
inline void CountShaderCompile() { ReportCall(Call::GlShaderCompile); }
inline void CountProgramLink() { ReportCall(Call::GlProgramLink); }
inline void CountBufferAllocation() { ReportCall(Call::GlBufferAllocation); }
inline void CountVertexArraySetup() { ReportCall(Call::GlVertexArraySetup); }
inline void CountDraw() { ReportCall(Call::GlDraw); }
inline void CountFrameShown() { ReportCall(Call::GlFrameShown); }
inline void CountContextRenewal() { ReportCall(Call::GlContextRenewal); }

}  // namespace quenvail::d3d9
