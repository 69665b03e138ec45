/*
 * Feeds small shader sources to the preprocessor and compares the result with exact expected
 * strings. Successful runs are judged mostly by their tokens, rendered with the file and line they
 * came from, so an expansion and its location are checked together. Failing runs are judged by the
 * listing, the text of the diagnostics; comparing it whole also proves that one mistake gives one
 * message. Included files come from a map or a callback and macro options from a list of strings,
 * passed in with each request.
 */
#include "preprocess.h"

#include <gtest/gtest.h>

#include "front_support.h"

namespace quenvail::cgc {
namespace {

using testing::Request;
using testing::RunPreprocessor;

struct Case {
  const char* source;
  const char* expected;  // RenderTokens: "file:line: tokens" per located line
};

// The cases share files and options, but each one gets its own request, so a macro defined in one
// must not reach the next.
void ExpectOutputs(const Case* cases, std::size_t count,
                   const std::map<std::string, std::string>& files = {},
                   const std::vector<std::string>& options = {}) {
  for (std::size_t i = 0; i < count; ++i) {
    auto result = RunPreprocessor(Request(cases[i].source, files, options));
    EXPECT_EQ(result.text, cases[i].expected) << cases[i].source;
    // An empty listing is required as well, so even a warning fails a case whose tokens are right.
    EXPECT_EQ(result.listing, "") << cases[i].source;
  }
}

TEST(PreprocessTest, ExpandsMacros) {
  // In the case that defines a as "a b" and b as "a", the first a gives a b, whose b becomes an a
  // that may not expand again. The second b gives a, which becomes a b with that b blocked.
  // Together: a a a b.
  const Case cases[] = {
      {"#define A 1\nA + A", "main.cg:2: 1 + 1"},
      {"#define MAX(a, b) ((a) > (b) ? (a) : (b))\nMAX(f(1, 2), 3)",
       "main.cg:2: ( ( f ( 1 , 2 ) ) > ( 3 ) ? ( f ( 1 , 2 ) ) : ( 3 ) )"},
      {"#define S(x) #x\nS(a  \"b\\n\" c)", "main.cg:2: \"a \\\"b\\\\n\\\" c\""},
      {"#define CAT(a, b) a ## b\nCAT(TEX, COORD0) CAT(x, ) CAT(, y) CAT(1, .5f)",
       "main.cg:2: TEXCOORD0 x y 1.5f"},
      {"#define f(x) x + f(x)\nf(1)", "main.cg:2: 1 + f ( 1 )"},
      {"#define a a b\n#define b a\na b", "main.cg:3: a a a b"},
      {"#define F(x) x\nF", "main.cg:2: F"},             // no '(': not an invocation
      {"#define F(x) [x]\nF\n(1)", "main.cg:2: [ 1 ]"},  // '(' on the next line
      {"#define E()  e\nE()", "main.cg:2: e"},
      {"#define V(a, ...) a(__VA_ARGS__)\nV(f, 1, (2, 3))", "main.cg:2: f ( 1 , ( 2 , 3 ) )"},
      {"#define V(...) [__VA_ARGS__]\nV()", "main.cg:2: [ ]"},
      {"#define X 1\n#undef X\nX", "main.cg:3: X"},
      {"#define ID(x) x\nID(ID(ID(7)))", "main.cg:2: 7"},
      {"#define L __LINE__\n\nL __LINE__", "main.cg:3: 3 3"},
      {"#define TWO(x, y) x y\nTWO(\na,\nb)\nc", "main.cg:2: a b\nmain.cg:5: c"},
      {"#pragma pack(1)\n#\nx", "main.cg:3: x"},
      {"#define X 1\n#define X 1\nX", "main.cg:3: 1"},  // the same definition again is fine
      // A lone CR ends a directive as a newline does; lines count the same.
      {"#define A 1\rA\r#ifdef A\rb\r#else\rc\r#endif\r__LINE__",
       "main.cg:2: 1\nmain.cg:4: b\nmain.cg:8: 8"},
      {"#define A 1\r\nA\r\n\r\n__LINE__ A", "main.cg:2: 1\nmain.cg:4: 4 1"},
  };
  ExpectOutputs(cases, std::size(cases));
}

// The rescanning example of the C standard (6.10.3.5), which exercises hide sets.
TEST(PreprocessTest, RescansAsTheCStandardSays) {
  // A body is expanded with the definitions in force at the call: f is written while x is 3, but x
  // is 2 by the time of the calls, so f(y+1) gives f(2*(y+1)). The f in that result came out of f
  // itself and therefore stays.
  const char* source =
      "#define x 3\n#define f(a) f(x * (a))\n#undef x\n#define x 2\n#define g f\n"
      "#define z z[0]\n#define h g(~\n#define m(a) a(w)\n#define w 0,1\n#define t(a) a\n"
      "#define p() int\n#define q(x) x\n#define r(x,y) x ## y\n"
      "f(y+1) + f(f(z)) % t(t(g)(0) + t)(1);\n"
      "g(x+(3,4)-w) | h 5) & m\n(f)^m(m);\n"
      "p() i[q()] = { q(1), r(2,3), r(4,), r(,5), r(,) };\n";
  auto result = RunPreprocessor(Request(source));
  EXPECT_EQ(result.listing, "");
  // The expected text has no spaces, so only the spelling and order of the tokens count. Empty
  // arguments leave nothing behind: i[q()] becomes i[].
  EXPECT_EQ(testing::Squeeze(result.tokens),
            "f(2*(y+1))+f(2*(f(2*(z[0]))))%f(2*(0))+t(1);"
            "f(2*(2+(3,4)-0,1))|f(2*(~5))&f(2*(0,1))^m(0,1);"
            "inti[]={1,23,4,5,};");
}

TEST(PreprocessTest, ChoosesConditionalGroups) {
  const Case cases[] = {
      {"#if 1 + 2 * 3 == 7 && (8 >> 1) == 4 && -1 < 0 && ~0 == -1 && 7 % 4 == 3\nyes\n#else\nno\n#endif",
       "main.cg:2: yes"},
      {"#if 0\nno\n#elif 2 > 3\nno\n#elif 1 ? 0 : 1\nno\n#else\nyes\n#endif", "main.cg:8: yes"},
      {"#define X\n#if defined(X) && !defined Y\nyes\n#endif", "main.cg:3: yes"},
      {"#ifdef X\nno\n#endif\n#ifndef X\nyes\n#endif", "main.cg:5: yes"},
      {"#define N 3\n#if N * 2 == 6\nyes\n#endif", "main.cg:3: yes"},
      {"#if UNDEFINED_NAME\nno\n#else\nyes\n#endif", "main.cg:4: yes"},
      {"#if 0\n#if 1\nno\n#else\nno\n#endif\n#bogus directive\n#else\nyes\n#endif",
       "main.cg:9: yes"},
      {"#if 1\na\n#elif 1/0\nb\n#else\nc\n#endif", "main.cg:2: a"},  // later groups not evaluated
      {"#if 0x10 == 16 && 010 == 8\nyes\n#endif", "main.cg:2: yes"},
      {"#if 0\nthis doesn't compile, \"really\n#endif\nyes", "main.cg:4: yes"},
      {"#if (0 && 1 / 0) || (1 || 1 % 0) || (1 ? 2 : 1 / 0) || (0 ? 1 / 0 : 3)\nyes\n#endif",
       "main.cg:2: yes"},  // no division happens where the value does not matter
  };
  ExpectOutputs(cases, std::size(cases));
}

TEST(PreprocessTest, IncludesRelativeToTheIncludingFile) {
  const std::map<std::string, std::string> files = {
      {"inc/a.h", "#include \"b.h\"\na"},
      {"inc/b.h", "#define FROM_B b\nFROM_B"},
      {"inc/c.h", "c"},
      {"inc/d.h", "#include \"../inc/./c.h\"\nd"},
  };
  const Case cases[] = {
      {"#include \"inc/a.h\"\nmain FROM_B", "inc/b.h:2: b\ninc/a.h:2: a\nmain.cg:2: main b"},
      {"#define HEADER \"inc/c.h\"\n#include HEADER\nx", "inc/c.h:1: c\nmain.cg:3: x"},
      {"#include \"inc/c.h\"\n#include \"inc/c.h\"", "inc/c.h:1: c c"},  // twice is no cycle
      {"#include <inc/d.h>", "inc/c.h:1: c\ninc/d.h:2: d"},              // one file, one name
  };
  ExpectOutputs(cases, std::size(cases), files);
}

TEST(PreprocessTest, RenumbersWithLine) {
  const Case cases[] = {
      {"a\n#line 10 \"other.cg\"\nb\nc", "main.cg:1: a\nother.cg:10: b\nother.cg:11: c"},
      {"#line 100\nx", "main.cg:100: x"},
      {"# 7 \"gen.cg\"\ny", "gen.cg:7: y"},
  };
  ExpectOutputs(cases, std::size(cases));
}

// Options apply in the order given, so -DBAZ followed by -UBAZ leaves BAZ undefined. -DBAR without
// a value means 1, and -O3 has to pass without a message.
TEST(PreprocessTest, DefinesFromOptions) {
  const Case cases[] = {
      {"FOO BAR BAZ", "main.cg:1: 2 1 BAZ"},
      {"#if FOO == 2 && BAR\nyes\n#endif", "main.cg:2: yes"},
  };
  ExpectOutputs(cases, std::size(cases), {}, {"-DFOO=2", "-O3", "-DBAR", "-DBAZ", "-UBAZ"});
}

struct ErrorCase {
  const char* source;
  const char* listing;
};

// The column points at the offending token if there is one, such as the 2 in "#if 1 2" at column
// 7. If an expression or a name is missing, it points at the # of the directive; a bad macro call
// is reported at the macro's name.
TEST(PreprocessTest, ReportsErrorsWhereTheyAre) {
  const std::map<std::string, std::string> files = {
      {"bad.h", "ok\n#error in header"},
      {"loop.h", "#include \"main.cg\""},
  };
  const ErrorCase cases[] = {
      {"#if 1/0\n#endif", "main.cg(1,1) : error: division by zero in #if\n"},
      {"#if\n#endif", "main.cg(1,1) : error: #if with no expression\n"},
      {"#if 1 +\n#endif", "main.cg(1,1) : error: syntax error at end of #if\n"},
      {"#if 1.5\n#endif", "main.cg(1,1) : error: floating-point number in #if\n"},
      {"#if (1\n#endif", "main.cg(1,1) : error: syntax error at end of #if\n"},
      {"#if 1 2\n#endif", "main.cg(1,7) : error: syntax error at token '2' in #if\n"},
      {"x\n#endif", "main.cg(2,1) : error: #endif without #if\n"},
      {"#else", "main.cg(1,1) : error: #else without #if\n"},
      {"\n#if 1\n", "main.cg(2,1) : error: unterminated #if\n"},
      {"#if 1\n#else\n#else\n#endif", "main.cg(3,1) : error: #else after #else\n"},
      {"  #  foo", "main.cg(1,6) : error: invalid preprocessor directive '#foo'\n"},
      {"#error bad thing", "main.cg(1,1) : error: #error bad thing\n"},
      {"\n#warning careful", "main.cg(2,1) : warning: #warning careful\n"},
      {"#include \"missing.h\"", "main.cg(1,10) : error: cannot open include file 'missing.h'\n"},
      {"#include missing.h", "main.cg(1,10) : error: #include expects \"file\"\n"},
      {"#include \"\"", "main.cg(1,10) : error: #include expects \"file\"\n"},
      {"#include \"loop.h\"", "loop.h(1,10) : error: #include of 'main.cg' includes itself\n"},
      {"\n#include \"bad.h\"", "bad.h(2,1) : error: #error in header\n"},
      {"#line 20 \"other.cg\"\n  #error here", "other.cg(20,3) : error: #error here\n"},
      {"#define F(a) a\n  F(1, 2)",
       "main.cg(2,3) : error: macro 'F' expects 1 arguments, given 2\n"},
      {"#define F(a) a\n\nF(1",
       "main.cg(3,1) : error: unterminated argument list invoking macro 'F'\n"},
      {"#define F(a, a) a",
       "main.cg(1,1) : error: invalid parameter list in the definition of macro 'F'\n"},
      {"#define S(a) #b", "main.cg(1,1) : error: '#' is not followed by a macro parameter\n"},
      {"#define P ## x", "main.cg(1,1) : error: '##' cannot be at either end of a macro body\n"},
      {"#define\n", "main.cg(1,1) : error: macro name missing after #define\n"},
      {"#line x", "main.cg(1,7) : error: #line expects a line number\n"},
      {"#if defined(\n#endif", "main.cg(1,1) : error: 'defined' expects a macro name\n"},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(RunPreprocessor(Request(c.source, files)).listing, c.listing) << c.source;
  }
}

// What C refuses and a lenient preprocessor would let through, each an error at its line.
TEST(PreprocessTest, RefusesMalformedDirectivesAndDefinitions) {
  const ErrorCase cases[] = {
      // #else takes nothing but a comment.
      {"#if 0\n#else junk\n#endif",
       "main.cg(2,7) : error: unexpected 'junk' after #else; only a comment may follow it\n"},
      {"#if 1\n#else (1)\n#endif",
       "main.cg(2,7) : error: unexpected '(' after #else; only a comment may follow it\n"},
      {"#ifdef A\n#elif 1\n#else A\n#endif",
       "main.cg(3,7) : error: unexpected 'A' after #else; only a comment may follow it\n"},
      // #ifdef and #ifndef take one name.
      {"\n#ifdef A B\n#endif",
       "main.cg(2,10) : error: #ifdef takes one macro name, 'B' follows it\n"},
      {"#ifndef A 1\n#endif",
       "main.cg(1,11) : error: #ifndef takes one macro name, '1' follows it\n"},
      {"#ifdef USE_LUT;\n#endif",
       "main.cg(1,15) : error: #ifdef takes one macro name, a stray ';' follows 'USE_LUT'\n"},
      // A redefinition must repeat the body, white space between the same tokens included.
      {"#define X 1\n#define X 2",
       "main.cg(2,9) : error: macro 'X' redefined with a different body\n"},
      {"#define X a+b\n#define X a + b",
       "main.cg(2,9) : error: macro 'X' redefined with a different body\n"},
      {"#define X a + b\n#define X a+b",
       "main.cg(2,9) : error: macro 'X' redefined with a different body\n"},
      {"#define F(a) a\n#define F(b) b",
       "main.cg(2,9) : error: macro 'F' redefined with a different body\n"},
      {"#define F(a) a\n#define F a",
       "main.cg(2,9) : error: macro 'F' redefined with a different body\n"},
      {"#define X 1\n#define X",
       "main.cg(2,9) : error: macro 'X' redefined with a different body\n"},
      // The preprocessor's own names.
      {"#define __LINE__ 3", "main.cg(1,9) : error: '__LINE__' cannot be a macro name\n"},
      {"\n#define __FILE__(x) x", "main.cg(2,9) : error: '__FILE__' cannot be a macro name\n"},
      {"#undef __LINE__", "main.cg(1,8) : error: '__LINE__' cannot be undefined\n"},
      {"#undef __FILE__", "main.cg(1,8) : error: '__FILE__' cannot be undefined\n"},
      // A paste that makes no single token is reported where the macro is used.
      {"#define C(a, b) a ## b\n\n  x = C(+, /);",
       "main.cg(3,7) : error: pasting '+' and '/' does not give a valid token\n"},
      {"#define C(a, b) a ## b\n#define D C(., ;)\nfloat y = D;",
       "main.cg(3,11) : error: pasting '.' and ';' does not give a valid token\n"},
      {"#define J(a) a ## /\nJ(/)",
       "main.cg(2,1) : error: pasting '/' and '/' does not give a valid token\n"},
      {"#define Q(a) a ## 1\n\n\nQ(\"s\")",
       "main.cg(4,1) : error: pasting '\"s\"' and '1' does not give a valid token\n"},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(RunPreprocessor(Request(c.source)).listing, c.listing) << c.source;
  }
  // Options are held to the same rules.
  EXPECT_EQ(RunPreprocessor(Request("#define X 2\nX", {}, {"-DX=1"})).listing,
            "main.cg(1,9) : error: macro 'X' redefined with a different body\n");
  // An option has no place in a source file, so the message has no line or column. In the check
  // above it is the #define that clashes, so main.cg is named.
  EXPECT_EQ(RunPreprocessor(Request("x", {}, {"-U__LINE__"})).listing,
            "<command line> : error: '__LINE__' cannot be undefined\n");
}

// The same definition again, by C's rules of white space, is no redefinition; nor is one after
// #undef, and a comment after #else is no token.
TEST(PreprocessTest, AcceptsWhatCAccepts) {
  const char* sources[] = {
      "#define X a + b\n#define X a  +\tb\nX",
      "#define X a + b /* c */\n#define X a/**/+/**/b\nX",  // a comment is a space
      "#define F(x) (x)\n#define F(x)    (x)\nF(1)",
      "#define F(x)(x)\n#define F(x) (x)\nF(1)",  // the space before the body is not in it
      "#define X 1\n#undef X\n#define X 2\nX",
      "#if 0\n#else // the other case\n#endif",
      "#if 0\n#else /* the other case */\n#endif",
      "#ifdef A // a comment\n#endif",
      "#if 0\n#ifdef A B\n#else junk\n#endif\n#endif",  // a skipped group is not read
  };
  for (const char* source : sources) {
    EXPECT_EQ(RunPreprocessor(Request(source)).listing, "") << source;
  }
  // An option and a #define of the same value agree.
  EXPECT_EQ(RunPreprocessor(Request("#define X 1\nX", {}, {"-DX=1"})).listing, "");
  EXPECT_EQ(RunPreprocessor(Request("#define X 1\nX", {}, {"-DX"})).listing, "");
}

TEST(PreprocessTest, OptionErrorsNameTheCommandLine) {
  auto result = RunPreprocessor(Request("x", {}, {"-D=3"}));
  EXPECT_EQ(result.listing, "<command line> : error: macro name missing after #define\n");
}

// Inputs built to exhaust time or memory end in one error instead.
TEST(PreprocessTest, StopsAtItsLimits) {
  std::string doubling = "#define A0 x x\n";
  for (int i = 1; i <= 40; ++i) {
    doubling += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" +
                std::to_string(i - 1) + "\n";
  }
  doubling += "A40\n";

  // The 257th #if is refused, so 256 may be open at once. None is closed here, yet no message
  // about an unterminated #if may follow.
  std::string deepIf;
  for (int i = 0; i < 300; ++i) deepIf += "#if 1\n";

  // Each "F(" takes two columns, so column 129 is the 65th call: 64 nested calls are accepted.
  std::string deepArguments = "#define F(x) x\n";
  for (int i = 0; i < 100; ++i) deepArguments += "F(";
  deepArguments += "1";
  for (int i = 0; i < 100; ++i) deepArguments += ")";

  // M makes 8 copies and N makes 8 * 8 * 8 * 8 = 4096. The error is placed not at the innermost N,
  // in column 5, but at the middle one in column 3, whose result would be 4096 * 4096, about 16.8
  // million tokens.
  std::string many = "#define M(x) x x x x x x x x\n#define N(x) M(M(M(M(x))))\nN(N(N(1)))\n";

  // A chain of macros each naming the next: every step checks a longer hide set.
  std::string chain;
  // Only one token would come out, so a limit on the output alone could not stop this. Checking
  // the names already passed at every step adds up to 0 + 1 + ... + 29999, about 450 million
  // checks.
  for (int i = 0; i < 30000; ++i)
    chain += "#define A" + std::to_string(i) + " A" + std::to_string(i + 1) + "\n";
  chain += "A0\n";

  // The result would be just 2000 tokens, but each holds the 4000 signs of the argument, 8 million
  // characters together, so the limit must take the length of the text into account.
  std::string stringizing = "#define S(x)";
  for (int i = 0; i < 2000; ++i) stringizing += " #x";
  stringizing += "\nS(" + std::string(4000, '+') + ")\n";

  std::string parameters = "#define F(p0";
  for (int i = 1; i < 300; ++i) parameters += ", p" + std::to_string(i);
  parameters += ") p0\n";

  struct LimitCase {
    std::string source;
    const char* message;
  };
  const LimitCase cases[] = {
      {doubling, "main.cg(42,1) : error: macro expansion too large\n"},
      {deepIf, "main.cg(257,1) : error: #if nested too deeply\n"},
      {deepArguments, "main.cg(2,129) : error: macro expansion nested too deeply\n"},
      {many, "main.cg(3,3) : error: macro expansion too large\n"},
      {chain, "main.cg(30001,1) : error: macro expansion too large\n"},
      {stringizing, "main.cg(2,1) : error: macro expansion too large\n"},
      {parameters, "main.cg(1,1) : error: too many parameters in macro 'F'\n"},
      {std::string(PreprocessLimits::kMaxFileBytes + 1, ' '),
       "main.cg(1) : error: source file 'main.cg' is too large: a file holds at most 1048576 bytes\n"},
  };
  for (const LimitCase& c : cases) {
    auto result = RunPreprocessor(Request(c.source));
    // Prints just the start of the source on failure, as one of these is over a megabyte long.
    EXPECT_EQ(result.listing, c.message) << c.source.substr(0, 60);
  }
}

TEST(PreprocessTest, FindsCyclesWhateverThePathSpelling) {
  // The file is ./self.cg and the include says sub/../self.cg; both reduce to self.cg, so the
  // cycle is found at the first #include. The message still quotes both paths as they were
  // written.
  CompileRequest request =
      Request("#include \"sub/../self.cg\"", {{"self.cg", "#include \"./self.cg\""}});
  request.fileName = "./self.cg";
  EXPECT_EQ(RunPreprocessor(request).listing,
            "./self.cg(1,10) : error: #include of 'sub/../self.cg' includes itself\n");
}

TEST(PreprocessTest, StopsIncludesThatNeverEnd) {
  // Every path includes one a level deeper: no cycle, but no end either.
  CompileRequest request = Request("#include \"d/x.h\"");
  // Any path gets the same text, and names are relative to the including file, so the path grows
  // from d/x.h to d/d/x.h and onwards. No path repeats, which leaves the depth limit to stop it.
  request.readFile = [](const std::string&) -> std::optional<std::string> {
    return std::string("#include \"d/x.h\"\n");
  };
  auto deep = RunPreprocessor(request);
  EXPECT_NE(deep.listing.find("error: #include nested too deeply"), std::string::npos)
      << deep.listing;

  // Each file includes two others, ten levels deep: 2047 files, none deeper than ten.
  request.readFile = [](const std::string& path) -> std::optional<std::string> {
    // Each level puts one letter in front of the name, x.h leading to ax.h and bx.h, so no path
    // repeats and no cycle forms. Names over 14 characters are leaves, which keeps the depth
    // bounded and leaves the number of files as the thing to be limited.
    std::string name = path.substr(path.rfind('/') + 1);
    if (name.size() > 14) return std::string("leaf\n");
    return "#include \"a" + name + "\"\n#include \"b" + name + "\"\n";
  };
  auto wide = RunPreprocessor(request);
  EXPECT_NE(wide.listing.find("error: too many #include files"), std::string::npos) << wide.listing;
}

}  // namespace
}  // namespace quenvail::cgc
