// Contexts and programs: compiling Cg source through the compiler, keeping what it reports.
#include <filesystem>

#include "compile_cache.h"
#include "listing_log.h"
#include "runtime.h"

namespace quenvail::cg {
namespace {

std::optional<cgc::Profile> CompilerProfile(CGprofile profile) {
  switch (profile) {
    case CG_PROFILE_VS_3_0: return cgc::Profile::VS_3_0;
    case CG_PROFILE_PS_3_0: return cgc::Profile::PS_3_0;
    default: return std::nullopt;
  }
}

// The listing line of a main file that cannot be read: the path in full and the working
// directory, so a program started from the wrong folder says why.
std::string ReadFailure(const std::string& name, const std::string& problem) {
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  const std::filesystem::path full = error ? std::filesystem::path(name) : cwd / name;
  return name + " : error: cannot read '" + full.lexically_normal().string() + "': " + problem +
         " (working directory: " + (error ? "unknown" : cwd.string()) + ")\n";
}

std::vector<std::string> OptionList(const char** args) {
  std::vector<std::string> options;
  for (; args && *args; ++args) options.emplace_back(*args);
  return options;
}

// fileName is empty for a program given as text; source holds its text.
CGprogram Create(Context& context, cgc::SourceFile source, const std::string& fileName,
                 CGprofile profile, const char* entry, const char** args) {
  std::optional<cgc::Profile> compilerProfile = CompilerProfile(profile);
  if (!compilerProfile) {
    SetError(cgGetProfileString(profile) == std::string("unknown") ? CG_UNKNOWN_PROFILE_ERROR
                                                                     : CG_INVALID_PROFILE_ERROR);
    return nullptr;
  }
  CompileKey key;
  key.source = std::move(*source.text);
  key.fileName = fileName.empty() ? "(memory)" : fileName;
  key.profile = *compilerProfile;
  key.entry = entry ? entry : "main";
  key.options = OptionList(args);
  std::shared_ptr<const cgc::CompileResult> result =
      RuntimeCompileCache().Compile(key, cgc::ReadSourceFile);

  context.lastListing = result->listing;
  if (!result->ok) {
    ReportFailedCompile(fileName, key.source, result->listing, source.modified);
    SetError(CG_COMPILER_ERROR);
    return nullptr;
  }
  // A compile the driver refused stays listed as failed until the file compiles differently.
  if (!RefusedByDriver(*result)) ReportGoodCompile(fileName);

  auto program = std::make_unique<Program>();
  program->profile = profile;
  program->entry = std::move(key.entry);
  program->source = std::move(key.source);
  program->fileName = fileName;
  program->modified = source.modified;
  program->parameters.reserve(result->parameters.size());
  for (const cgc::Parameter& info : result->parameters) {
    Parameter parameter;
    parameter.type = TypeOf(info.type);
    parameter.info = &info;
    program->parameters.push_back(std::move(parameter));
  }
  program->compiled = std::move(result);
  return HandleOf(AddProgram(std::move(program), context));
}

}  // namespace
}  // namespace quenvail::cg

using namespace quenvail;
using namespace quenvail::cg;

extern "C" {

CGcontext cgCreateContext(void) {
  Trace("cgCreateContext");
  return HandleOf(NewContext());
}

void cgDestroyContext(CGcontext handle) {
  Trace("cgDestroyContext");
  if (Context* context = FindContext(handle)) DeleteContext(*context);
}

CGbool cgIsContext(CGcontext handle) {
  return FindContext(handle, Lookup::Quiet) ? CG_TRUE : CG_FALSE;
}

const char* cgGetLastListing(CGcontext handle) {
  Trace("cgGetLastListing");
  Context* context = FindContext(handle);
  if (!context || !context->lastListing || context->lastListing->empty()) return nullptr;
  return context->lastListing->c_str();
}

CGprogram cgCreateProgram(CGcontext handle, CGenum programType, const char* program,
                          CGprofile profile, const char* entry, const char** args) {
  Trace("cgCreateProgram");
  Context* context = FindContext(handle);
  if (!context) return nullptr;
  if (programType != CG_SOURCE) {
    SetError(CG_INVALID_ENUMERANT_ERROR);
    return nullptr;
  }
  if (!program) {
    SetError(CG_INVALID_PARAMETER_ERROR);
    return nullptr;
  }
  cgc::SourceFile source;
  source.text = program;
  return Create(*context, std::move(source), "", profile, entry, args);
}

CGprogram cgCreateProgramFromFile(CGcontext handle, CGenum programType, const char* programFile,
                                  CGprofile profile, const char* entry, const char** args) {
  Trace("cgCreateProgramFromFile", programFile ? programFile : "null");
  Context* context = FindContext(handle);
  if (!context) return nullptr;
  if (programType != CG_SOURCE) {
    SetError(CG_INVALID_ENUMERANT_ERROR);
    return nullptr;
  }
  if (!programFile) {
    SetError(CG_INVALID_PARAMETER_ERROR);
    return nullptr;
  }
  cgc::SourceFile file = cgc::ReadSourceFile(programFile);
  if (!file.text) {
    const std::string message = ReadFailure(programFile, file.problem);
    context->lastListing = message;
    ReportFailedCompile(programFile, "", message, file.modified);
    SetError(CG_FILE_READ_ERROR);
    return nullptr;
  }
  return Create(*context, std::move(file), programFile, profile, entry, args);
}

void cgDestroyProgram(CGprogram handle) {
  Trace("cgDestroyProgram");
  if (Program* program = FindProgram(handle)) DeleteProgram(*program);
}

CGbool cgIsProgram(CGprogram handle) {
  return FindProgram(handle, Lookup::Quiet) ? CG_TRUE : CG_FALSE;
}

// Programs exist only once compiled: a failed compile makes none.
CGbool cgIsProgramCompiled(CGprogram handle) { return FindProgram(handle) ? CG_TRUE : CG_FALSE; }

CGcontext cgGetProgramContext(CGprogram handle) {
  Program* program = FindProgram(handle);
  return program ? reinterpret_cast<CGcontext>(program->context) : nullptr;
}

CGprofile cgGetProgramProfile(CGprogram handle) {
  Program* program = FindProgram(handle);
  return program ? program->profile : CG_PROFILE_UNKNOWN;
}

const char* cgGetProgramString(CGprogram handle, CGenum pname) {
  Trace("cgGetProgramString");
  Program* program = FindProgram(handle);
  if (!program) return "";
  switch (pname) {
    case CG_PROGRAM_SOURCE: return program->source.c_str();
    case CG_PROGRAM_ENTRY: return program->entry.c_str();
    case CG_PROGRAM_PROFILE: return cgGetProfileString(program->profile);
    case CG_COMPILED_PROGRAM: return program->shader().glsl.c_str();
    default: SetError(CG_INVALID_ENUMERANT_ERROR); return "";
  }
}

}  // extern "C"
