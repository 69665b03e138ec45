// The markers that make the wrapped compiler (refusing_compiler.cpp) hand the driver GLSL that it
// refuses: put one in a Cg program's source, in a comment.
#pragma once

namespace refusal_test {

// The program's GLSL does not compile: the driver's log names the marker.
constexpr const char* kRefusedMarker = "QV_TEST_DRIVER_REFUSES";
// Each program's GLSL compiles, but a vertex and a pixel program that both hold it do not link.
constexpr const char* kUnlinkableMarker = "QV_TEST_DRIVER_UNLINKABLE";

}  // namespace refusal_test
