#include "gl/context.h"

#include <SDL.h>

#include <cstring>

#include "diagnostics.h"
#include "quenvail/win32_sdl.h"

namespace quenvail::d3d9::gl {
namespace {

Context* g_current = nullptr;

}  // namespace

std::unique_ptr<Context> Context::Create(HWND handle, const BackBufferSpec& spec,
                                         std::string& error) {
  SDL_Window* window = QvGetSDLWindow(handle);
  if (!window) {
    error = "no window";
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // depth lives in our own framebuffer
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);

  std::unique_ptr<Context> context(new Context);
  context->handle_ = handle;
  context->window_ = window;
  context->spec_ = spec;
  context->context_ = SDL_GL_CreateContext(window);
  if (!context->context_) {
    error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    return nullptr;
  }
  g_current = context.get();
  SDL_GL_SetSwapInterval(spec.immediate ? 0 : 1);
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 is not available";
    return nullptr;
  }
  context->clipControl_ =
      ClipControlAllowed() &&
      (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"));
  if (context->clipControl_) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  if (!context->CreateBackBuffer(error)) return nullptr;

  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glFrontFace(GL_CW);  // Direct3D's front faces wind clockwise on screen
  QvAddPumpTask(PollPresenting, context.get());
  return context;
}

bool Context::CreateBackBuffer(std::string& error) {
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glGenRenderbuffers(1, &colour_);
  glBindRenderbuffer(GL_RENDERBUFFER, colour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, spec_.width, spec_.height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  if (spec_.depth) {
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    const GLenum format = spec_.stencil          ? GL_DEPTH24_STENCIL8
                          : spec_.depthBits > 16 ? GL_DEPTH_COMPONENT24
                                                 : GL_DEPTH_COMPONENT16;
    glRenderbufferStorage(GL_RENDERBUFFER, format, spec_.width, spec_.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                              spec_.stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, depth_);
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "the back buffer framebuffer is incomplete";
    return false;
  }
  // Defined contents from the start: black, depth at the far plane, stencil 0.
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  return true;
}

Context::~Context() {
  QvRemovePumpTask(PollPresenting, this);
  if (!context_) return;
  FinishPresenting(true);
  MakeCurrent();
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteRenderbuffers(1, &colour_);
  glDeleteRenderbuffers(1, &depth_);
  SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_DeleteContext(context_);
  if (g_current == this) g_current = nullptr;
}

void Context::MakeCurrent() {
  if (g_current == this) return;
  SDL_GL_MakeCurrent(window_, context_);
  g_current = this;
}

void Context::MakeCurrentToDraw() {
  MakeCurrent();
  FinishPresenting(true);
}

void Context::Present() {
  MakeCurrentToDraw();
  presented_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();  // the driver starts drawing the frame now, not at the next flush
}

void Context::FinishPresenting(bool wait) {
  if (!presented_) return;
  MakeCurrent();
  if (!wait && glClientWaitSync(presented_, 0, 0) == GL_TIMEOUT_EXPIRED) return;
  glDeleteSync(presented_);
  presented_ = nullptr;
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window_, &width, &height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  const bool same = width == spec_.width && height == spec_.height;
  glBlitFramebuffer(0, 0, spec_.width, spec_.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                    same ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SwapWindow(window_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  CountFrameShown();
}

void Context::PollPresenting(void* context) {
  auto* self = static_cast<Context*>(context);
  if (!self->presented_) return;
  // A window destroyed from outside takes the drawable, and the frame has nowhere to go.
  if (QvGetSDLWindow(self->handle_) != self->window_) {
    self->presented_ = nullptr;  // the sync object goes with the context
    return;
  }
  self->FinishPresenting(false);
}

void Context::ReadBackBuffer(std::vector<std::uint32_t>& pixels) {
  MakeCurrent();
  const std::size_t w = static_cast<std::size_t>(spec_.width);
  const std::size_t h = static_cast<std::size_t>(spec_.height);
  std::vector<std::uint32_t> bottomUp(w * h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  // BGRA bytes read as one little-endian word are 0xAARRGGBB.
  glReadPixels(0, 0, spec_.width, spec_.height, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
  pixels.resize(w * h);
  for (std::size_t y = 0; y < h; ++y) {
    std::memcpy(&pixels[y * w], &bottomUp[(h - 1 - y) * w], w * 4);
  }
}

}  // namespace quenvail::d3d9::gl
