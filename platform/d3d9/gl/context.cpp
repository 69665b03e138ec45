#include "gl/context.h"

#include <SDL.h>

#include "diagnostics.h"
#include "quenvail/win32_sdl.h"

namespace quenvail::d3d9::gl {

std::unique_ptr<Context> Context::Create(HWND handle, bool immediate, std::string& error) {
  SDL_Window* window = QvGetSDLWindow(handle);
  if (!window) {
    error = "no window";
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // depth lives in the swap chain's framebuffer
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);

  std::unique_ptr<Context> context(new Context);
  context->handle_ = handle;
  context->window_ = window;
  context->context_ = SDL_GL_CreateContext(window);
  if (!context->context_) {
    error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_SetSwapInterval(immediate ? 0 : 1);
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 is not available";
    return nullptr;
  }
  context->clipControl_ =
      ClipControlAllowed() &&
      (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"));
  if (context->clipControl_) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glFrontFace(GL_CW);  // Direct3D's front faces wind clockwise on screen
  return context;
}

Context::~Context() {
  if (!context_) return;
  if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(nullptr, nullptr);
  SDL_GL_DeleteContext(context_);
}

bool Context::MakeCurrent() {
  if (lost_) return false;
  // The handle is looked up afresh: the SDL window may be gone, and its address reused.
  if (QvGetSDLWindow(handle_) != window_) {
    lost_ = true;
    window_ = nullptr;
    SDL_GL_MakeCurrent(nullptr, nullptr);
    return false;
  }
  if (SDL_GL_GetCurrentContext() != context_ || SDL_GL_GetCurrentWindow() != window_) {
    SDL_GL_MakeCurrent(window_, context_);
  }
  return true;
}

bool HasCurrentContext() { return SDL_GL_GetCurrentContext() != nullptr; }

}  // namespace quenvail::d3d9::gl
