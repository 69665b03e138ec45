// The GL values that the GL half's headers hand to the bookkeeping, as types of our own, so no
// header the bookkeeping includes needs the GL header. gl_name.cpp checks each against the GL
// type it stands for.
#pragma once

struct __GLsync;  // the driver's, named as the GL header names it

namespace quenvail::d3d9::gl {

using ObjectName = unsigned int;  // GLuint: a buffer's, texture's, program's ... name; 0: none
using Enum = unsigned int;        // GLenum
using Location = int;             // GLint: a uniform's location; -1: none in the program
using Fence = ::__GLsync*;        // GLsync: the driver's fence object

}  // namespace quenvail::d3d9::gl
