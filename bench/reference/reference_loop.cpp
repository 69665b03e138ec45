// quenvail-reference [--frames N] [--dir MEDIADIR] [--out FILE.png] [--size WxH]
//                    [--vertex-glsl FILE --pixel-glsl FILE]
//
// Draws the demo's picture through raw OpenGL: the GLSL our compiler makes of the media's two
// Cg programs (or the two GLSL files given, as quenvail-shaderc prints them: the GLSL followed
// by the parameter table as comments), linked once; the model's vertex stream built once into a
// static buffer; the texture from image.bmp; each frame the same transforms, uniforms and
// states as the demo's device sets, into an offscreen framebuffer of the demo's size that is
// blitted to the window and swapped, as the device presents. Prints frames per second like
// quenvail-render.
#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frame_times.h"
#include "quenvail/cgc/compiler.h"
#include "scene.h"

namespace {

namespace cgc = quenvail::cgc;

struct Options {
  long frames = 2000;
  std::string dir = ".";
  std::string out;
  int width = 640;
  int height = 480;
  std::string vertexGlsl;
  std::string pixelGlsl;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i], value = argv[i + 1];
    if (arg == "--frames")
      options.frames = std::atol(value.c_str());
    else if (arg == "--dir")
      options.dir = value;
    else if (arg == "--out")
      options.out = value;
    else if (arg == "--vertex-glsl")
      options.vertexGlsl = value;
    else if (arg == "--pixel-glsl")
      options.pixelGlsl = value;
    else if (arg == "--size") {
      if (std::sscanf(value.c_str(), "%dx%d", &options.width, &options.height) != 2) return false;
    } else
      return false;
  }
  return argc % 2 == 1 && options.frames > 0 &&
         options.vertexGlsl.empty() == options.pixelGlsl.empty();
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The two programs' GLSL and where the vertex program keeps the uniforms the frame sets.
struct Programs {
  std::string vertexGlsl;
  std::string pixelGlsl;
  std::map<std::string, int> vertexRegisters;  // uniform name -> first constant register
};

bool CompileCg(const std::string& path, cgc::Profile profile, cgc::CompileResult& result) {
  cgc::CompileRequest request;
  request.source = ReadFile(path);
  request.fileName = path;
  request.profile = profile;
  result = cgc::Compile(request);
  if (!result.ok) std::fprintf(stderr, "%s", result.listing.c_str());
  return result.ok;
}

// The media's two Cg programs, compiled here.
bool CompileMedia(const std::string& dir, Programs& programs) {
  cgc::CompileResult vertex, pixel;
  if (!CompileCg(dir + "/vertex_shader.cg", cgc::Profile::VS_3_0, vertex) ||
      !CompileCg(dir + "/pixel_shader.cg", cgc::Profile::PS_3_0, pixel))
    return false;
  programs.vertexGlsl = vertex.shader.glsl;
  programs.pixelGlsl = pixel.shader.glsl;
  for (const cgc::Parameter& parameter : vertex.parameters)
    if (parameter.registerIndex >= 0)
      programs.vertexRegisters[parameter.name] = parameter.registerIndex;
  return true;
}

// A vertex constant register's number (c0..c255) or count at digits; -1 for anything else.
int RegisterNumber(const char* digits, int largest) {
  char* end = nullptr;
  const long number = std::strtol(digits, &end, 10);
  return end != digits && number >= 0 && number <= largest ? int(number) : -1;
}

// The uniforms' constant registers from the parameter table quenvail-shaderc appends to the
// GLSL: rows of "//   name type variability direction semantic register referenced", where a
// register reads c<first> or c<first>-c<last>.
std::map<std::string, int> TableRegisters(const std::string& glsl) {
  std::map<std::string, int> registers;
  std::istringstream lines(glsl.substr(std::min(glsl.find("// parameters:"), glsl.size())));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string slashes, name, type, variability, direction, semantic, reg;
    if (!(fields >> slashes >> name >> type >> variability >> direction >> semantic >> reg) ||
        variability != "uniform" || reg[0] != 'c')
      continue;
    if (const int first = RegisterNumber(reg.c_str() + 1, 255); first >= 0) registers[name] = first;
  }
  return registers;
}

// The two GLSL files as quenvail-shaderc prints them.
bool LoadGlsl(const Options& options, Programs& programs) {
  programs.vertexGlsl = ReadFile(options.vertexGlsl);
  programs.pixelGlsl = ReadFile(options.pixelGlsl);
  if (programs.vertexGlsl.empty() || programs.pixelGlsl.empty()) {
    std::fprintf(stderr, "cannot read %s or %s\n", options.vertexGlsl.c_str(),
                 options.pixelGlsl.c_str());
    return false;
  }
  programs.vertexRegisters = TableRegisters(programs.vertexGlsl);
  return true;
}

// The size of the vertex program's constant array, "uniform vec4 qv_vc[N];" (0 when it has none).
int VertexRegisterCount(const std::string& glsl) {
  const std::string declaration = "uniform vec4 qv_vc[";
  const std::size_t at = glsl.find(declaration);
  if (at == std::string::npos) return 0;
  return std::max(0, RegisterNumber(glsl.c_str() + at + declaration.size(), 256));
}

// Whether a shader compiled or a program linked; prints the driver's log when not.
template <class GetStatus, class GetLog>
bool Succeeded(GLuint object, GLenum status, GetStatus getStatus, GetLog getLog, const char* what) {
  GLint ok = 0;
  getStatus(object, status, &ok);
  if (ok) return true;
  char log[4096];
  getLog(object, sizeof log, nullptr, log);
  std::fprintf(stderr, "%s: %s\n", what, log);
  return false;
}

GLuint CompileGlsl(GLenum kind, const std::string& text) {
  GLuint shader = glCreateShader(kind);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  Succeeded(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "GLSL");
  return shader;
}

int RegisterOf(const Programs& programs, const char* name) {
  const auto found = programs.vertexRegisters.find(name);
  return found == programs.vertexRegisters.end() ? -1 : found->second;
}

void WriteRows(std::vector<float>& registers, int reg, const float* rows, int count) {
  if (reg < 0) return;
  for (int i = 0; i < count * 4; ++i)
    if (static_cast<std::size_t>(reg * 4 + i) < registers.size()) registers[reg * 4 + i] = rows[i];
}

// The model's attributes by the vertex inputs' semantics (the GLSL names them qv_in_<SEMANTIC>):
// position, normal, colour (BGRA bytes); any other input reads the default (0, 0, 0, 1).
void SetUpAttributes(GLuint program) {
  GLint count = 0;
  glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[256];
    GLint size = 0;
    GLenum type = 0;
    glGetActiveAttrib(program, GLuint(i), sizeof name, nullptr, &size, &type, name);
    const GLint found = glGetAttribLocation(program, name);
    if (found < 0) continue;  // a built-in such as gl_VertexID
    const auto location = GLuint(found);
    const GLsizei stride = sizeof(ModelVertex);
    const std::string attribute = name, prefix = "qv_in_";
    const std::string semantic =
        attribute.rfind(prefix, 0) == 0 ? attribute.substr(prefix.size()) : "";
    if (semantic == "POSITION" || semantic == "POSITION0") {
      glVertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, stride,
                            (void*)offsetof(ModelVertex, position));
      glEnableVertexAttribArray(location);
    } else if (semantic == "NORMAL" || semantic == "NORMAL0") {
      glVertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, stride,
                            (void*)offsetof(ModelVertex, normal));
      glEnableVertexAttribArray(location);
    } else if (semantic == "COLOR" || semantic == "COLOR0") {
      glVertexAttribPointer(location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            (void*)offsetof(ModelVertex, colour));
      glEnableVertexAttribArray(location);
    } else {
      glVertexAttrib4f(location, 0, 0, 0, 1);
    }
  }
}

GLuint LoadTexture(const std::string& path) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return 0;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, argb->pitch / 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, argb->w, argb->h, 0, GL_BGRA, GL_UNSIGNED_BYTE,
               argb->pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glGenerateMipmap(GL_TEXTURE_2D);
  // The device's default sampler states: point sampling, no mip filtering.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  SDL_FreeSurface(argb);
  return texture;
}

bool SavePng(int width, int height, const std::string& path) {
  std::vector<std::uint32_t> bottomUp(std::size_t(width) * height), pixels(bottomUp.size());
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[std::size_t(y) * width + x] =
          bottomUp[std::size_t(height - 1 - y) * width + x] | 0xFF000000u;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_ARGB8888);
  const bool saved = surface && IMG_SavePNG(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(
        stderr,
        "usage: quenvail-reference [--frames N] [--dir MEDIADIR] [--out FILE.png] [--size WxH]\n"
        "                          [--vertex-glsl FILE --pixel-glsl FILE]\n");
    return 2;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  const int width = options.width, height = options.height;
  SDL_Window* window =
      SDL_CreateWindow("quenvail-reference", 0, 0, width, height, SDL_WINDOW_OPENGL);
  SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!gl) {
    std::fprintf(stderr, "no OpenGL context: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetSwapInterval(0);
  const bool clipControl =
      epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
  if (clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);

  // The back buffer: colour and 16-bit depth in a framebuffer of the demo's size.
  GLuint framebuffer = 0, colour = 0, depth = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

  Programs programs;
  if (!(options.vertexGlsl.empty() ? CompileMedia(options.dir, programs)
                                   : LoadGlsl(options, programs)))
    return 1;
  GLuint program = glCreateProgram();
  glAttachShader(program, CompileGlsl(GL_VERTEX_SHADER, programs.vertexGlsl));
  glAttachShader(program, CompileGlsl(GL_FRAGMENT_SHADER, programs.pixelGlsl));
  glLinkProgram(program);
  if (!Succeeded(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "link")) return 1;
  glUseProgram(program);

  // The model, built once into a static buffer.
  std::vector<ModelVertex> stream(kModelVertexCount);
  BuildVertexStream(stream.data());
  GLuint vertexArray = 0, buffer = 0;
  glGenVertexArrays(1, &vertexArray);
  glBindVertexArray(vertexArray);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, kVertexStreamBytes, stream.data(), GL_STATIC_DRAW);
  SetUpAttributes(program);

  const GLuint texture = LoadTexture(options.dir + "/image.bmp");
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniform1i(glGetUniformLocation(program, "qv_s0"), 0);
  glUniform4f(glGetUniformLocation(program, "qv_posFixup"), 1.0f / width, -1.0f / height,
              clipControl ? 1.0f : 2.0f, clipControl ? 0.0f : -1.0f);
  glUniform4f(glGetUniformLocation(program, "qv_alphaTest"), 8, 0, 0, 0);  // D3DCMP_ALWAYS
  glUniform4f(glGetUniformLocation(program, "qv_target"), float(width), float(height), 1.0f / width,
              1.0f / height);
  const GLint vertexConstants = glGetUniformLocation(program, "qv_vc");
  std::vector<float> registers(std::size_t(std::max(1, VertexRegisterCount(programs.vertexGlsl))) *
                               4);

  // The device's states: depth test, back faces culled (Direct3D's clockwise fronts), alpha
  // blending by source alpha.
  glViewport(0, 0, width, height);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glClearColor(0.0f, 0x4C / 255.0f, 0x4C / 255.0f, 1.0f);
  glClearDepth(1.0);

  const int wvpReg = RegisterOf(programs, "worldViewProj");
  const int wviReg = RegisterOf(programs, "worldViewInv");
  const int eyeReg = RegisterOf(programs, "eyePosition");
  const int lightReg = RegisterOf(programs, "lightVector");

  using Clock = std::chrono::steady_clock;
  frame_times::FrameTimeHistogram times;
  for (long frame = 0; frame < options.frames; ++frame) {
    const Clock::time_point begin = Clock::now();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const FrameTransforms t = ComputeFrameTransforms();
    const float eye[4] = {t.eye.x, t.eye.y, t.eye.z, 1.0f};
    const float light[4] = {t.light.x, t.light.y, t.light.z, 0.0f};
    WriteRows(registers, wvpReg, &t.worldViewProj.m[0][0], 4);
    WriteRows(registers, wviReg, &t.worldViewInv.m[0][0], 4);
    WriteRows(registers, eyeReg, eye, 1);
    WriteRows(registers, lightReg, light, 1);
    glUniform4fv(vertexConstants, GLsizei(registers.size() / 4), registers.data());
    glDrawArrays(GL_TRIANGLES, 0, kModelVertexCount);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(window);
    times.Add(std::chrono::duration<double>(Clock::now() - begin).count());
  }

  std::fputs(frame_times::FrameRateLines(times).c_str(), stdout);
  if (!options.out.empty()) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    if (!SavePng(width, height, options.out))
      std::fprintf(stderr, "cannot write %s\n", options.out.c_str());
  }
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
