// cg_driver_check: compiles and links shader pairs with the real OpenGL driver, for the whole-path
// fuzzer, in a process of its own so that a driver that crashes takes only this process down.
// It reads requests on standard input and answers each on standard output:
//   request: u32 vertex length, vertex GLSL, u32 pixel length, pixel GLSL (lengths little-endian)
//   answer:  u8 verdict (0 linked, 1 vertex refused, 2 pixel refused, 3 link refused), u32 log
//            length, the driver's log
// It ends at the end of its input, and with its parent (a fuzzer that stops leaves no server).
#include <SDL.h>
#include <epoxy/gl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver_check_protocol.h"

namespace {

using namespace quenvail::fuzz;

std::string Log(GLuint object, bool program) {
  GLint length = 0;
  (program ? glGetProgramiv : glGetShaderiv)(object, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  (program ? glGetProgramInfoLog : glGetShaderInfoLog)(object, length, nullptr, log.data());
  log.resize(std::strlen(log.c_str()));
  return log;
}

GLuint CompileStage(GLenum type, const std::string& glsl, std::string& log) {
  const GLuint shader = glCreateShader(type);
  const char* text = glsl.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  log = Log(shader, false);
  glDeleteShader(shader);
  return 0;
}

Verdict Check(const std::string& vertex, const std::string& pixel, std::string& log) {
  const GLuint vs = CompileStage(GL_VERTEX_SHADER, vertex, log);
  if (!vs) return Verdict::VertexRefused;
  const GLuint fs = CompileStage(GL_FRAGMENT_SHADER, pixel, log);
  if (!fs) {
    glDeleteShader(vs);
    return Verdict::PixelRefused;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) log = Log(program, true);
  glDeleteProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  return ok ? Verdict::Linked : Verdict::LinkRefused;
}

}  // namespace

int main() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);  // every text is compiled, none written to disk
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "cg_driver_check: SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* window = SDL_CreateWindow("cg_driver_check", 0, 0, 16, 16,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window || !SDL_GL_CreateContext(window)) {
    std::fprintf(stderr, "cg_driver_check: no GL context: %s\n", SDL_GetError());
    return 1;
  }
  std::string vertex, pixel;
  while (ReadText(STDIN_FILENO, vertex) && ReadText(STDIN_FILENO, pixel)) {
    std::string log;
    const Verdict verdict = Check(vertex, pixel, log);
    if (!WriteAnswer(STDOUT_FILENO, verdict, log)) break;
  }
  return 0;
}
