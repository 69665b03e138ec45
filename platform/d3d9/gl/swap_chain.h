// The swap chain: the back buffer (a framebuffer of a fixed size, with the automatic depth
// buffer) and its presentation into the window, which scales it to the client area.
//
// Presenting is asynchronous: Present leaves a fence behind the frame and returns while the
// driver draws it. The frame is then blitted into the window's drawable and swapped as soon as
// it is drawn, found by the message pump's idle hook even when the program makes no device call
// after it, and at the latest when the device next draws on the back buffer, reads it, presents
// again or goes, so the frame keeps the picture it was presented with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gl/context.h"
#include "gl/gl_name.h"

namespace quenvail::d3d9::gl {

struct BackBufferDesc {
  int width = 0;
  int height = 0;
  bool depth = false;  // an automatic depth buffer
  int depthBits = 16;
  bool stencil = false;   // with stencil bits
  bool immediate = true;  // presentation without waiting for the vertical blank
  bool opaque = false;    // no alpha channel: alpha reads as 1 and is not stored
};

class SwapChain {
 public:
  // Null with the reason in error when the back buffer cannot be made; the context is current.
  static std::unique_ptr<SwapChain> Create(Context& context, const BackBufferDesc& desc,
                                           std::string& error);
  ~SwapChain();
  SwapChain(const SwapChain&) = delete;
  SwapChain& operator=(const SwapChain&) = delete;

  // Makes the context current for work on the back buffer, a pending frame shown first; false
  // once the context is lost.
  bool BeginDrawing();
  // Queues the back buffer's frame; false once the context is lost.
  bool Present();
  // The back buffer as top-down rows of 0xAARRGGBB; false (pixels left as they were) once lost.
  bool ReadBackBuffer(std::vector<std::uint32_t>& pixels);

  // Renews the context (Context::Renew) under the back buffer, whose contents stay; the
  // framebuffer is made again and bound. False when the context stays as it was.
  bool RenewContext();

  int width() const { return desc_.width; }
  int height() const { return desc_.height; }

  // The idle hook: shows the pending frame of every swap chain whose driver has drawn it.
  static void ShowDrawnFrames();

 private:
  SwapChain(Context& context, const BackBufferDesc& desc) : context_(context), desc_(desc) {}
  bool CreateBackBuffer(std::string& error);
  bool AttachFramebuffer();
  // Shows the pending frame, if any: at once when wait is set, else only once the driver has
  // drawn it. A lost context drops the frame.
  void ShowPendingFrame(bool wait);

  Context& context_;
  BackBufferDesc desc_;
  FramebufferName framebuffer_;
  RenderbufferName colour_;
  RenderbufferName depth_;
  Fence pending_ = nullptr;  // signalled once the driver has drawn the presented frame
};

}  // namespace quenvail::d3d9::gl
