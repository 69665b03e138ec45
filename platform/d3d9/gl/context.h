// The OpenGL side of a device: the 3.3 core context on the SDL window, and the back buffer,
// an offscreen framebuffer of a fixed size that presenting scales into the window.
#pragma once

#include <epoxy/gl.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace quenvail::d3d9::gl {

struct BackBufferSpec {
  int width = 0;
  int height = 0;
  bool depth = false;    // an automatic depth buffer
  int depthBits = 16;
  bool stencil = false;  // with stencil bits
  bool immediate = true; // presentation without waiting for the vertical blank
};

class Context {
 public:
  // Null with the reason in error when no 3.3 core context can be made on the window.
  static std::unique_ptr<Context> Create(HWND window, const BackBufferSpec& spec,
                                         std::string& error);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // Makes this context current if another one is (several devices may exist).
  void MakeCurrent();
  // MakeCurrent, for work that changes the back buffer: a frame still being presented is
  // shown first, so it keeps the picture it was presented with.
  void MakeCurrentToDraw();
  // Presents the back buffer without waiting for the driver to draw it. The driver draws the
  // frame while the program prepares the next one; the frame is then blitted into the
  // window's drawable and swapped, as soon as the message pump finds it drawn, and at the
  // latest before the back buffer is next drawn on, presented again or destroyed.
  void Present();
  // The back buffer as top-down rows of 0xAARRGGBB.
  void ReadBackBuffer(std::vector<std::uint32_t>& pixels);

  int width() const { return spec_.width; }
  int height() const { return spec_.height; }
  bool clipControl() const { return clipControl_; }
  GLuint framebuffer() const { return framebuffer_; }

 private:
  Context() = default;
  bool CreateBackBuffer(std::string& error);
  // Shows the presented frame, if there is one: at once when wait is set, else only if the
  // driver has finished drawing it.
  void FinishPresenting(bool wait);
  static void PollPresenting(void* context);

  HWND handle_ = nullptr;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  BackBufferSpec spec_;
  bool clipControl_ = false;
  GLuint framebuffer_ = 0;
  GLuint colour_ = 0;
  GLuint depth_ = 0;
  GLsync presented_ = nullptr;  // signalled once the driver has drawn the presented frame
};

}  // namespace quenvail::d3d9::gl
