// The OpenGL 3.3 core context of a device, on its window's SDL window. The window may go before
// the device does (DestroyWindow, or another X client destroying it): the context is then lost
// for good, nothing is made current any more, and the GL objects go with the context.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

struct SDL_Window;

namespace quenvail::d3d9::gl {

class Context {
 public:
  // Null with the reason in error when no 3.3 core context can be made on the window.
  static std::unique_ptr<Context> Create(HWND window, bool immediate, std::string& error);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // Makes this context current on its window unless it already is (several devices may
  // exist, and SDL knows which context is current). False, with no context current, once the
  // window is gone.
  bool MakeCurrent();
  // Replaces the driver's context by a new one that shares its objects (textures, buffers,
  // renderbuffers, samplers, shaders, programs, fences) and has the same settings, and makes it
  // current. Framebuffers, vertex arrays and every binding and state of the old context are
  // gone: their owners make them again. False, the old context kept, when none can be made.
  bool Renew();
  bool clipControl() const { return clipControl_; }
  // The window's SDL window; only while MakeCurrent answers true.
  SDL_Window* window() const { return window_; }

 private:
  Context() = default;
  static void* NewContext(SDL_Window* window, bool share);
  void ApplySettings();

  HWND handle_ = nullptr;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  bool immediate_ = true;
  bool clipControl_ = false;
  bool lost_ = false;
};

// Whether any context is current, so GL objects can be deleted: a lost context makes none
// current, and the objects it held go with it.
bool HasCurrentContext();

// Called after each group of GL calls: when checks are on (Debug builds, or QV_GL_CHECKS=1 in
// the environment, as the tests set it) and the driver reports an error, prints the errors and
// the call site and aborts, so a wrong GL call is found where it is made. The call site comes
// from the compiler's builtins, which as default arguments name the caller (clang 14 with this
// standard library has no std::source_location).
void CheckErrors(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                 const char* function = __builtin_FUNCTION());

}  // namespace quenvail::d3d9::gl
