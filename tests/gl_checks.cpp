// Linked into every suite: the Direct3D 9 runtime checks the driver's errors after each group of
// GL calls and aborts on one (see platform/d3d9/gl/context.h), in the suite and in the programs
// it starts. An environment variable, so it reaches those programs too.
#include <cstdlib>

namespace {

const int kGlChecksOn = setenv("QV_GL_CHECKS", "1", 0);

}  // namespace
