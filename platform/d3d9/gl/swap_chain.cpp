#include "gl/swap_chain.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "quenvail/win32_sdl.h"
#include "runtime_diagnostics.h"

namespace quenvail::d3d9::gl {
namespace {

// The swap chains whose frames the idle hook looks at. Never destroyed: a device released while
// the process exits may still take its swap chain out.
std::vector<SwapChain*>& SwapChains() {
  static auto* chains = new std::vector<SwapChain*>;
  return *chains;
}

}  // namespace

std::unique_ptr<SwapChain> SwapChain::Create(Context& context, const BackBufferDesc& desc,
                                             std::string& error) {
  std::unique_ptr<SwapChain> chain(new SwapChain(context, desc));
  if (!chain->CreateBackBuffer(error)) return nullptr;
  if (SwapChains().empty()) QvSetIdleHook(ShowDrawnFrames);
  SwapChains().push_back(chain.get());
  return chain;
}

bool SwapChain::CreateBackBuffer(std::string& error) {
  colour_ = RenderbufferName::Generate();
  glBindRenderbuffer(GL_RENDERBUFFER, colour_.get());
  // Without alpha an opaque target needs no colour mask to keep alpha at 1: draws and clears
  // then write all channels alike, and a clear stays the driver's fast clear.
  glRenderbufferStorage(GL_RENDERBUFFER, desc_.opaque ? GL_RGB8 : GL_RGBA8, desc_.width,
                        desc_.height);
  if (desc_.depth) {
    depth_ = RenderbufferName::Generate();
    glBindRenderbuffer(GL_RENDERBUFFER, depth_.get());
    const GLenum format = desc_.stencil          ? GL_DEPTH24_STENCIL8
                          : desc_.depthBits > 16 ? GL_DEPTH_COMPONENT24
                                                 : GL_DEPTH_COMPONENT16;
    glRenderbufferStorage(GL_RENDERBUFFER, format, desc_.width, desc_.height);
  }
  if (!AttachFramebuffer()) {
    error = "the back buffer framebuffer is incomplete";
    return false;
  }
  // Defined contents from the start: black, depth at the far plane, stencil 0.
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  CheckErrors();
  return true;
}

// The framebuffer over the back buffer's renderbuffers, bound: a framebuffer belongs to one
// context, the renderbuffers to every context sharing its objects.
bool SwapChain::AttachFramebuffer() {
  framebuffer_ = FramebufferName::Generate();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.get());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_.get());
  if (depth_) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                              desc_.stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, depth_.get());
  }
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool SwapChain::RenewContext() {
  if (!BeginDrawing()) return false;  // the pending frame is shown through the old framebuffer
  framebuffer_.Reset();
  const bool renewed = context_.Renew();
  // In the new context, or again in the old one when none could be made.
  AttachFramebuffer();
  CheckErrors();
  return renewed;
}

SwapChain::~SwapChain() {
  std::erase(SwapChains(), this);
  if (SwapChains().empty()) QvSetIdleHook(nullptr);
  ShowPendingFrame(true);
  if (!context_.MakeCurrent()) return;  // the objects go with the lost context
  framebuffer_.Reset();
  colour_.Reset();
  depth_.Reset();
  CheckErrors();
}

bool SwapChain::BeginDrawing() {
  if (!context_.MakeCurrent()) return false;
  ShowPendingFrame(true);
  return true;
}

bool SwapChain::Present() {
  if (!BeginDrawing()) return false;
  pending_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();  // the driver starts drawing the frame now, not at the next flush
  CheckErrors();
  return true;
}

void SwapChain::ShowPendingFrame(bool wait) {
  if (!pending_) return;
  if (!context_.MakeCurrent()) {
    pending_ = nullptr;  // the sync object went with the lost context
    return;
  }
  if (!wait && glClientWaitSync(pending_, 0, 0) == GL_TIMEOUT_EXPIRED) return;
  glDeleteSync(pending_);
  pending_ = nullptr;
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(context_.window(), &width, &height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.get());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  const bool same = width == desc_.width && height == desc_.height;
  glBlitFramebuffer(0, 0, desc_.width, desc_.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                    same ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SwapWindow(context_.window());
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.get());
  CheckErrors();
  CountFrameShown();
}

void SwapChain::ShowDrawnFrames() {
  for (SwapChain* chain : SwapChains()) chain->ShowPendingFrame(false);
}

bool SwapChain::ReadBackBuffer(std::vector<std::uint32_t>& pixels) {
  if (!context_.MakeCurrent()) return false;
  const std::size_t w = static_cast<std::size_t>(desc_.width);
  const std::size_t h = static_cast<std::size_t>(desc_.height);
  std::vector<std::uint32_t> bottomUp(w * h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.get());
  // BGRA bytes read as one little-endian word are 0xAARRGGBB.
  glReadPixels(0, 0, desc_.width, desc_.height, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
  pixels.resize(w * h);
  for (std::size_t y = 0; y < h; ++y) {
    std::memcpy(&pixels[y * w], &bottomUp[(h - 1 - y) * w], w * 4);
  }
  CheckErrors();
  return true;
}

}  // namespace quenvail::d3d9::gl
