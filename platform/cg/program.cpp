// Contexts and programs: compiling Cg source through the compiler, keeping what it reports.
#include <filesystem>
#include <unordered_map>

#include "at_rest.h"
#include "compile_cache.h"
#include "listing_log.h"
#include "regular_file.h"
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

// What a program is made from, apart from its text.
struct Request {
  std::string name;  // the file; empty for a program given as text
  CGprofile profile = CG_PROFILE_UNKNOWN;
  cgc::Profile compilerProfile = cgc::Profile::VS_3_0;
  std::string entry;
  std::vector<std::string> options;
};

// One try at a program from one read of its file (or from the text given).
struct Attempt {
  cgc::SourceFile read;
  std::shared_ptr<const cgc::CompileResult> result;  // null when the file could not be read
  std::string readFailure;                           // then the listing that says why
  bool ok() const { return result && result->ok; }
  const std::string& listing() const { return result ? result->listing : readFailure; }
  const std::string& source() const {
    static const std::string none;
    return read.text ? *read.text : none;
  }
};

Attempt Try(const Request& request, cgc::SourceFile read) {
  Attempt attempt{std::move(read), nullptr, {}};
  if (!attempt.read.text) {
    attempt.readFailure = ReadFailure(request.name, attempt.read.problem);
    return attempt;
  }
  CompileKey key;
  key.source = std::move(*attempt.read.text);
  key.sourceHash = attempt.read.hash;
  key.fileName = request.name.empty() ? "(memory)" : request.name;
  key.profile = request.compilerProfile;
  key.entry = request.entry;
  key.options = request.options;
  attempt.result = RuntimeCompileCache().Compile(key, cgc::ReadSourceFile);
  *attempt.read.text = std::move(key.source);
  return attempt;
}

struct Settled {
  Attempt attempt;
  bool atRest = false;
};

// An attempt on a read that may be caught mid-save (it failed, or the read is torn): reads the
// file again until a read compiles or is at rest, within kSettleWithin, so that a broken save is
// known, and listed, before the frame goes on, and a save in progress is not taken for one.
Settled Settle(const Request& request, Attempt current) {
  RestClock& clock = TheRestClock();
  const auto deadline = clock.Now() + kSettleWithin;
  auto since = clock.Now();
  for (;;) {
    const auto now = clock.Now();
    const bool looksAtRest =
        !IsTorn(current.read) && (OldEnough(current.read, now) || now - since >= kAtRestAfter);
    if (!looksAtRest) {
      if (now >= deadline) break;
      clock.Sleep(kRereadEvery);
    }
    // Even a reading that looks at rest is read once more: the file may have changed since.
    cgc::SourceFile again = cgc::ReadSourceFile(request.name);
    if (SameReading(again, current.read)) {
      if (looksAtRest) return {std::move(current), true};
      continue;
    }
    current = Try(request, std::move(again));
    since = clock.Now();
    if ((current.ok() && !IsTorn(current.read)) || since >= deadline) break;
  }
  return {std::move(current), false};
}

// The last good compile of each file, which a frame that reads the file mid-save draws with.
struct LastGood {
  CGprofile profile = CG_PROFILE_UNKNOWN;
  std::string entry;
  std::vector<std::string> options;
  std::string source;
  std::shared_ptr<const cgc::CompileResult> result;
};
constexpr std::size_t kMaxLastGood = 64;

std::unordered_map<std::string, LastGood>& LastGoods() {
  static std::unordered_map<std::string, LastGood> lastGoods;
  return lastGoods;
}

void KeepAsLastGood(const Request& request, const Attempt& attempt) {
  auto& lastGoods = LastGoods();
  if (lastGoods.size() >= kMaxLastGood && !lastGoods.contains(request.name)) lastGoods.clear();
  LastGood& kept = lastGoods[request.name];
  if (kept.result == attempt.result) return;  // the same compile as last frame: nothing to copy
  kept = {request.profile, request.entry, request.options, attempt.source(), attempt.result};
}

const LastGood* LastGoodFor(const Request& request) {
  auto found = LastGoods().find(request.name);
  if (found == LastGoods().end()) return nullptr;
  const LastGood& kept = found->second;
  const bool same = kept.profile == request.profile && kept.entry == request.entry &&
                    kept.options == request.options;
  return same ? &kept : nullptr;
}

CGprogram MakeProgram(Context& context, const Request& request, std::string source,
                      std::shared_ptr<const cgc::CompileResult> result) {
  context.lastListing = result->listing;
  std::unique_ptr<Program> program = NewProgram();
  program->profile = request.profile;
  program->entry = request.entry;
  program->source = std::move(source);
  program->fileName = request.name;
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

// A program from the text given, or from the file named: a failure that is at rest is listed
// and makes no program; a file caught mid-save makes its last good program again.
CGprogram Create(Context& context, cgc::SourceFile source, const std::string& fileName,
                 CGprofile profile, const char* entry, const char** args) {
  std::optional<cgc::Profile> compilerProfile = CompilerProfile(profile);
  if (!compilerProfile) {
    SetError(cgGetProfileString(profile) == std::string("unknown") ? CG_UNKNOWN_PROFILE_ERROR
                                                                   : CG_INVALID_PROFILE_ERROR);
    return nullptr;
  }
  const Request request{fileName, profile, *compilerProfile, entry ? entry : "main",
                        OptionList(args)};
  Settled settled{Try(request, std::move(source)), true};
  Attempt& attempt = settled.attempt;
  const bool fromFile = !fileName.empty();
  if (fromFile && ((!attempt.ok() && !WasListed(fileName, attempt.source(), attempt.listing())) ||
                   IsTorn(attempt.read)))
    settled = Settle(request, std::move(attempt));

  if (attempt.ok()) {
    const bool atRest = !fromFile || OldEnough(attempt.read, TheRestClock().Now());
    // A compile the driver refused stays listed as failed until the file compiles differently.
    if (!RefusedByDriver(*attempt.result))
      ReportGoodCompile(fileName, attempt.source(), attempt.listing(), atRest);
    if (fromFile) KeepAsLastGood(request, attempt);
    return MakeProgram(context, request, std::move(*attempt.read.text), std::move(attempt.result));
  }
  if (settled.atRest) {
    ReportFailedCompile(fileName, attempt.source(), attempt.listing());
  } else {
    if (const LastGood* kept = LastGoodFor(request))
      return MakeProgram(context, request, kept->source, kept->result);
  }
  context.lastListing = attempt.listing();
  SetError(attempt.read.text ? CG_COMPILER_ERROR : CG_FILE_READ_ERROR);
  return nullptr;
}

// The context a program is to be made in, once the arguments cgCreateProgram and
// cgCreateProgramFromFile share are checked; null, the error set, when one is wrong.
Context* ContextForProgram(CGcontext handle, CGenum programType, const char* textOrFile) {
  Context* context = FindContext(handle);
  if (!context) return nullptr;
  if (programType != CG_SOURCE) {
    SetError(CG_INVALID_ENUMERANT_ERROR);
    return nullptr;
  }
  if (!textOrFile) {
    SetError(CG_INVALID_PARAMETER_ERROR);
    return nullptr;
  }
  return context;
}

// The work of cgCreateProgram and cgCreateProgramFromFile, which report their call and result
// around it.
CGprogram ProgramFromText(CGcontext handle, CGenum programType, const char* program,
                          CGprofile profile, const char* entry, const char** args) {
  Context* context = ContextForProgram(handle, programType, program);
  if (!context) return nullptr;
  cgc::SourceFile source;
  source.text = program;
  source.hash = files::ContentHash(*source.text);
  return Create(*context, std::move(source), "", profile, entry, args);
}

CGprogram ProgramFromFile(CGcontext handle, CGenum programType, const char* programFile,
                          CGprofile profile, const char* entry, const char** args) {
  Context* context = ContextForProgram(handle, programType, programFile);
  if (!context) return nullptr;
  return Create(*context, cgc::ReadSourceFile(programFile), programFile, profile, entry, args);
}

}  // namespace
}  // namespace quenvail::cg

using namespace quenvail;
using namespace quenvail::cg;

extern "C" {

CGcontext cgCreateContext(void) {
  ReportCall(Call::cgCreateContext);
  return ReportResult({.call = Call::cgCreateContext}, HandleOf(NewContext()));
}

void cgDestroyContext(CGcontext handle) {
  ReportCall({.call = Call::cgDestroyContext, .object = handle});
  if (Context* context = FindContext(handle)) DeleteContext(*context);
}

CGbool cgIsContext(CGcontext handle) {
  return FindContext(handle, Lookup::Quiet) ? CG_TRUE : CG_FALSE;
}

const char* cgGetLastListing(CGcontext handle) {
  ReportCall(Call::cgGetLastListing);
  Context* context = FindContext(handle);
  if (!context || !context->lastListing || context->lastListing->empty()) return nullptr;
  return context->lastListing->c_str();
}

CGprogram cgCreateProgram(CGcontext handle, CGenum programType, const char* program,
                          CGprofile profile, const char* entry, const char** args) {
  const CallEvent call{.call = Call::cgCreateProgram, .object = handle};
  ReportCall(call);
  return ReportResult(call, ProgramFromText(handle, programType, program, profile, entry, args));
}

CGprogram cgCreateProgramFromFile(CGcontext handle, CGenum programType, const char* programFile,
                                  CGprofile profile, const char* entry, const char** args) {
  const CallEvent call{.call = Call::cgCreateProgramFromFile,
                       .object = handle,
                       .data = args,
                       .text = programFile ? programFile : "null",
                       .entry = entry ? entry : "null",
                       .number = static_cast<std::uint32_t>(profile),
                       .flags = static_cast<std::uint32_t>(programType)};
  ReportCall(call);
  return ReportResult(call,
                      ProgramFromFile(handle, programType, programFile, profile, entry, args));
}

void cgDestroyProgram(CGprogram handle) {
  ReportCall({.call = Call::cgDestroyProgram, .object = handle});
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
  ReportCall(Call::cgGetProgramString);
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
