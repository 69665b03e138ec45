#include "gl/context.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>

#include "quenvail/platform_messages.h"
#include "quenvail/win32_sdl.h"
#include "runtime_diagnostics.h"

namespace quenvail::d3d9::gl {

namespace {

// The context this class last made current, so a device that is current already asks SDL
// nothing. Only Context makes contexts current (SDL's own release of a destroyed window's
// context is caught by the window lookup in MakeCurrent).
void* g_current = nullptr;

void MakeCurrentOn(SDL_Window* window, void* context) {
  SDL_GL_MakeCurrent(window, context);
  g_current = context;
}

}  // namespace

std::unique_ptr<Context> Context::Create(HWND handle, bool immediate, std::string& error) {
  SDL_Window* window = QvGetSDLWindow(handle);
  if (!window) {
    error = "no window";
    return nullptr;
  }
  std::unique_ptr<Context> context(new Context);
  context->handle_ = handle;
  context->window_ = window;
  context->immediate_ = immediate;
  context->context_ = NewContext(window, false);
  if (!context->context_) {
    error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    return nullptr;
  }
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 is not available";
    return nullptr;
  }
  context->clipControl_ = ClipControlAllowed() && (epoxy_gl_version() >= 45 ||
                                                   epoxy_has_gl_extension("GL_ARB_clip_control"));
  context->ApplySettings();
  return context;
}

bool Context::Renew() {
  if (!MakeCurrent()) return false;
  void* renewed = NewContext(window_, true);
  if (!renewed) return false;  // the old context stays, and its memory with it
  // Made current by its creation; the old one goes, taking its driver state along.
  SDL_GL_DeleteContext(context_);
  context_ = renewed;
  ApplySettings();
  CountContextRenewal();
  return true;
}

// A 3.3 core context on the window, made current; sharing the current context's objects when
// share is set.
void* Context::NewContext(SDL_Window* window, bool share) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // depth lives in the swap chain's framebuffer
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, share ? 1 : 0);
  void* made = SDL_GL_CreateContext(window);
  if (made) g_current = made;  // SDL makes a new context current
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  return made;
}

// The context's own state every draw and upload relies on.
void Context::ApplySettings() {
  SDL_GL_SetSwapInterval(immediate_ ? 0 : 1);
  if (clipControl_) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glFrontFace(GL_CW);  // Direct3D's front faces wind clockwise on screen
  CheckErrors();
}

Context::~Context() {
  if (!context_) return;
  if (SDL_GL_GetCurrentContext() == context_) MakeCurrentOn(nullptr, nullptr);
  if (g_current == context_) g_current = nullptr;
  SDL_GL_DeleteContext(context_);
}

bool Context::MakeCurrent() {
  // A lost context leaves nothing current, so no GL call meant for it lands in another device's.
  if (lost_) {
    if (SDL_GL_GetCurrentContext()) MakeCurrentOn(nullptr, nullptr);
    return false;
  }
  // The handle is looked up afresh: the SDL window may be gone, and its address reused.
  if (QvGetSDLWindow(handle_) != window_) {
    lost_ = true;
    window_ = nullptr;
    MakeCurrentOn(nullptr, nullptr);
    return false;
  }
  if (g_current != context_) MakeCurrentOn(window_, context_);
  return true;
}

bool HasCurrentContext() { return SDL_GL_GetCurrentContext() != nullptr; }

namespace {

bool ChecksOn() {
#ifndef NDEBUG
  return true;
#else
  static const bool on = [] {
    const char* value = std::getenv("QV_GL_CHECKS");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
  }();
  return on;
#endif
}

const char* ErrorName(GLenum error) {
  switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "unknown GL error";
  }
}

}  // namespace

void CheckErrors(const char* file, unsigned line, const char* function) {
  if (!ChecksOn() || !HasCurrentContext()) return;
  bool failed = false;
  for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
    PrintMessageF("quenvail: %s (0x%04X) from the GL calls before %s:%u (%s)", ErrorName(error),
                  error, file, line, function);
    failed = true;
  }
  if (failed) std::abort();
}

}  // namespace quenvail::d3d9::gl
