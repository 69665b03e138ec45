/*
 * Checks what the parser makes of Cg source: the tree it builds, the errors it lists and the
 * limits at which it stops. Sources are mostly short strings that Request wraps as "main.cg" and
 * RunParser turns into a tree, its printed form and a listing. Where the printed form shows
 * enough, a case compares text; where it drops detail, such as annotations or resolved types, the
 * test walks the nodes. Later tests feed generated sources of great depth, length or error count,
 * and the last one parses the demo programs from the source tree.
 */
#include "parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "front_support.h"
#include "source_dir.h"

namespace quenvail::cgc {
namespace {

using testing::Request;
using testing::RunParser;

struct Case {
  const char* source;
  const char* tree;  // ast::Print, one line per global declaration
};

// Compares the listing as well as the tree, because the parser recovers from errors and could
// print a plausible tree for a source it had complained about.
void ExpectTrees(const Case* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    auto parsed = RunParser(Request(cases[i].source));
    EXPECT_EQ(parsed.tree, cases[i].tree) << cases[i].source;
    EXPECT_EQ(parsed.listing, "") << cases[i].source;
  }
}

TEST(ParserTest, ParsesGlobalDeclarations) {
  // The printed form is normalized, so it can differ from the source. Each declarator gets its own
  // line with the qualifiers repeated, "in out" and "out in" both print as inout, uniform comes
  // before const, and trailing commas go. A struct without a name prints as _, and a variable of
  // that type has an empty type name, hence the two spaces in "(var  anonymous)". Annotations are
  // not printed, and stray semicolons give no declaration.
  const Case cases[] = {
      {"uniform float4x4 worldViewProj;", "(var uniform float4x4 worldViewProj)\n"},
      {"static const float k = 2.0, j[3] = {1, 2, 3};",
       "(var static const float k = 2.0)\n(var static const float j[3] = {1 2 3})\n"},
      {"float4 a, b[2][4], c[];", "(var float4 a)\n(var float4 b[2][4])\n(var float4 c[])\n"},
      {"uniform float4 lights[8] : register(c4);",
       "(var uniform float4 lights[8] : register(c4))\n"},
      {"uniform sampler2D t0 : register(ps_3_0, s0); sampler2D t1 : TEXUNIT1; float4 k : C4;",
       "(var uniform sampler2D t0 : register(ps_3_0, s0))\n(var sampler2D t1 : TEXUNIT1)\n"
       "(var float4 k : C4)\n"},
      {"struct VOut { float4 pos : POSITION; float2 uv : TEXCOORD0, uv2 : TEXCOORD1; float w[2]; };",
       "(struct VOut (float4 pos : POSITION) (float2 uv : TEXCOORD0) (float2 uv2 : TEXCOORD1) "
       "(float w[2]))\n"},
      {"struct S { float a; } s, t; S u;",
       "(struct S (float a))\n(var S s)\n(var S t)\n(var S u)\n"},
      {"struct { int n; } anonymous;", "(struct _ (int n))\n(var  anonymous)\n"},
      {"typedef float4 color; typedef float m3[3]; color c = color(1, 2, 3, 4);",
       "(typedef float4 color)\n(typedef float m3[3])\n(var color c = (color 1 2 3 4))\n"},
      {"float4 m = {1, {2, 3}, 4,};", "(var float4 m = {1 {2 3} 4})\n"},
      {"texture tex; sampler2D s < string UIName = \"Tex\"; float UIMin = -1; > = sampler_state {"
       " Texture = <tex>; MinFilter = Linear; MaxAnisotropy = 4; };",
       "(var texture tex)\n(var sampler2D s = (sampler_state (Texture tex) (MinFilter Linear) "
       "(MaxAnisotropy 4)))\n"},
      {"float4 main(in float3 p : POSITION, uniform float4x4 m, out float4 c : COLOR0, "
       "inout float d, float s = 1.0) : COLOR;",
       "(func float4 main ((param in float3 p : POSITION) (param uniform float4x4 m) "
       "(param out float4 c : COLOR0) (param inout float d) (param float s = 1.0)) : COLOR)\n"},
      {"void f(in out float a, out in float b, const uniform float c);",
       "(func void f ((param inout float a) (param inout float b) (param uniform const float c)))\n"},
      {"void f(void) {} inline half3 g() { return 1; }",
       "(func void f () (block))\n(func inline half3 g () (block (return 1)))\n"},
      {";;", ""},
  };
  ExpectTrees(cases, std::size(cases));
}

TEST(ParserTest, KeepsTypesQualifiersAndBindings) {
  auto parsed = RunParser(Request(
      "struct V { float4 p : POSITION; };\n"
      "typedef half2x3 H;\n"
      "V main(uniform float4x4 m : register(c8), out bool3 o : COLOR1, H h, double d) : COLOR {"
      " return V(0); }"));
  ASSERT_EQ(parsed.listing, "");
  const auto& declarations = parsed.unit->declarations;
  ASSERT_EQ(declarations.size(), 3u);
  auto* v = ast::As<ast::StructDecl>(declarations[0]);
  auto* h = ast::As<ast::TypedefDecl>(declarations[1]);
  auto* main = ast::As<ast::FunctionDecl>(declarations[2]);
  // ast::As gives null when a node is of another kind, so the pointers are checked before the
  // fields behind them are read.
  ASSERT_TRUE(v && h && main);
  EXPECT_TRUE(v->isDefinition);
  EXPECT_EQ(v->fields[0].binding.semantic, "POSITION");
  EXPECT_EQ(h->type.base, ast::BaseType::Half);
  EXPECT_EQ(h->type.shape, ast::Shape::Matrix);
  // In half2x3 the first number is the rows and the second the columns.
  EXPECT_EQ(h->type.rows, 2);
  EXPECT_EQ(h->type.columns, 3);
  EXPECT_EQ(main->returnType.base, ast::BaseType::Struct);
  // The type refers to the very node that declared V, so this compares identity, not just the
  // name.
  EXPECT_EQ(main->returnType.structDecl, v);
  EXPECT_EQ(main->returnBinding.semantic, "COLOR");
  EXPECT_EQ(main->location.line, 3u);
  ASSERT_EQ(main->parameters.size(), 4u);
  const ast::VarDecl& m = *main->parameters[0];
  EXPECT_TRUE(m.qualifiers.isUniform);
  EXPECT_EQ(m.scope, ast::VarScope::Parameter);
  EXPECT_EQ(m.type.shape, ast::Shape::Matrix);
  EXPECT_EQ(m.binding.registerName, "c8");
  const ast::VarDecl& o = *main->parameters[1];
  EXPECT_EQ(o.qualifiers.direction, ast::Direction::Out);
  EXPECT_EQ(o.type.base, ast::BaseType::Bool);
  EXPECT_EQ(o.type.shape, ast::Shape::Vector);
  // A vector keeps its size in columns, so bool3 has 3.
  EXPECT_EQ(o.type.columns, 3);
  // A typedef name is not resolved by the parser: the parameter's base is Typedef with a link to
  // H's declaration, and half2x3 is found only by following that link.
  EXPECT_EQ(main->parameters[2]->type.base, ast::BaseType::Typedef);
  EXPECT_EQ(main->parameters[2]->type.typedefDecl, h);
  // double is read as Float; no base type of its own is kept for it.
  EXPECT_EQ(main->parameters[3]->type.base, ast::BaseType::Float);
  auto* ret = ast::As<ast::ReturnStmt>(main->body->statements[0]);
  ASSERT_TRUE(ret);
  // V names a type, so V(0) is a constructor and not a call, although both are spelled alike.
  auto* constructor = ast::As<ast::ConstructorExpr>(ret->value);
  ASSERT_TRUE(constructor);
  EXPECT_EQ(constructor->target.structDecl, v);
}

TEST(ParserTest, KeepsAnnotationsAndSamplerStates) {
  // Nodes are read directly here because annotations do not show in the printed tree. The first
  // declaration also fixes the order of the parts after a name: register binding, annotations in
  // angle brackets, then the initializer.
  auto parsed = RunParser(Request(
      "uniform float4 tint : register(c2) < string UIName = \"Tint\"; float2 UIRange = {0, 1}; >"
      " = {1, 1, 1, 1};\n"
      "sampler2D s = sampler_state { Texture = <tex>; AddressU = Wrap; };\n"
      "float4 main() : COLOR < int order = 2 >> 1; > { return tint; }"));
  ASSERT_EQ(parsed.listing, "");
  auto* tint = ast::As<ast::VarDecl>(parsed.unit->declarations[0]);
  ASSERT_TRUE(tint);
  EXPECT_EQ(tint->binding.registerName, "c2");
  ASSERT_EQ(tint->annotations.size(), 2u);
  EXPECT_EQ(tint->annotations[0].type.base, ast::BaseType::String);
  EXPECT_EQ(tint->annotations[0].name, "UIName");
  EXPECT_EQ(ast::Print(tint->annotations[0].value), "\"Tint\"");
  EXPECT_EQ(ast::Print(tint->annotations[1].value), "{0 1}");
  EXPECT_EQ(ast::Print(tint->initializer), "{1 1 1 1}");
  auto* sampler = ast::As<ast::VarDecl>(parsed.unit->declarations[1]);
  auto* states = ast::As<ast::SamplerStateExpr>(sampler->initializer);
  ASSERT_TRUE(states);
  ASSERT_EQ(states->states.size(), 2u);
  EXPECT_EQ(states->states[0].name, "Texture");
  // The angle brackets around a texture are only syntax; what remains is a plain name expression.
  EXPECT_EQ(ast::As<ast::NameExpr>(states->states[0].value)->name, "tex");
  EXPECT_EQ(states->states[1].name, "AddressU");
  auto* main = ast::As<ast::FunctionDecl>(parsed.unit->declarations[2]);
  ASSERT_EQ(main->annotations.size(), 1u);
  EXPECT_EQ(ast::Print(main->annotations[0].value), "(>> 2 1)");  // '>>' is no closing '>'
}

TEST(ParserTest, ReadsTypeNames) {
  // Expected reading of one type name. Scalars and vectors both have 1 row, so shape is what tells
  // float from float1, and float1 from float1x1, which all have 1 row and 1 column.
  struct TypeCase {
    const char* name;
    ast::BaseType base;
    ast::Shape shape;
    int rows;
    int columns;
  };
  using B = ast::BaseType;
  using S = ast::Shape;
  // clang-format off
  const TypeCase cases[] = {
      {"float", B::Float, S::Scalar, 1, 1},      {"float1", B::Float, S::Vector, 1, 1},
      {"float4", B::Float, S::Vector, 1, 4},     {"float1x1", B::Float, S::Matrix, 1, 1},
      {"float4x4", B::Float, S::Matrix, 4, 4},   {"half3x2", B::Half, S::Matrix, 3, 2},
      {"fixed2", B::Fixed, S::Vector, 1, 2},     {"int3", B::Int, S::Vector, 1, 3},
      {"bool", B::Bool, S::Scalar, 1, 1},        {"double2", B::Float, S::Vector, 1, 2},
      {"sampler", B::Sampler, S::Scalar, 1, 1},  {"sampler1D", B::Sampler1D, S::Scalar, 1, 1},
      {"sampler3D", B::Sampler3D, S::Scalar, 1, 1}, {"samplerCUBE", B::SamplerCube, S::Scalar, 1, 1},
      {"samplerRECT", B::SamplerRect, S::Scalar, 1, 1}, {"texture2D", B::Texture, S::Scalar, 1, 1},
      {"string", B::String, S::Scalar, 1, 1},
  };
  // clang-format on
  for (const TypeCase& c : cases) {
    auto parsed = RunParser(Request(std::string(c.name) + " x;"));
    ASSERT_EQ(parsed.listing, "") << c.name;
    // at() throws if nothing was declared, where plain indexing would read past the end.
    auto* var = ast::As<ast::VarDecl>(parsed.unit->declarations.at(0));
    ASSERT_TRUE(var) << c.name;
    EXPECT_EQ(var->type.base, c.base) << c.name;
    EXPECT_EQ(var->type.shape, c.shape) << c.name;
    EXPECT_EQ(var->type.rows, c.rows) << c.name;
    EXPECT_EQ(var->type.columns, c.columns) << c.name;
    // The spelling keeps what the source wrote even where the base does not: double2 has base
    // Float and texture2D has base Texture.
    EXPECT_EQ(var->type.spelling, c.name);
  }
  // Sizes outside 1 to 4, a matrix size cut short and extra letters make no type name. Which
  // message appears is left open, only that there is one.
  for (const char* notAType : {"float5", "float0", "float4x5", "float2x", "floats", "vec4"}) {
    auto parsed = RunParser(Request(std::string(notAType) + " x;"));
    EXPECT_NE(parsed.listing, "") << notAType;
  }
}

// The statement tree of `body` inside a function.
std::string Statement(const std::string& body, std::string* listing = nullptr) {
  // Statements are not allowed at global scope, so the body is wrapped in a function. An
  // unexpected diagnostic fails the calling test, but the tree is still rendered to help explain
  // it.
  auto parsed = RunParser(Request("void f() { " + body + " }"));
  if (listing) *listing = parsed.listing;
  EXPECT_EQ(parsed.listing, "") << body;
  auto* f = ast::As<ast::FunctionDecl>(parsed.unit->declarations.at(0));
  // Gives a failed parse a harmless text to compare with, instead of following a null function or
  // body.
  if (!f || !f->body || f->body->statements.empty()) return "<none>";
  std::string out;
  // A body can hold several statements; they are joined by single spaces, as in "(discard)
  // (return)".
  for (const ast::Stmt* s : f->body->statements) {
    if (!out.empty()) out += ' ';
    out += ast::Print(s);
  }
  return out;
}

TEST(ParserTest, GivesOperatorsCPrecedence) {
  struct ExprCase {
    const char* source;
    const char* tree;
  };
  // An expression statement prints as the bare expression, so the trees show grouping alone. In a
  // + b * c - d / e % f the product binds first, / and % group from the left, and so do + and -,
  // giving (- (+ a (* b c)) (% (/ d e) f)). Assignments and ?: group from the right. The long case
  // goes from || up to *, each operator binding tighter than the one before it, so it nests ever
  // deeper to the right.
  const ExprCase cases[] = {
      {"a + b * c - d / e % f;", "(- (+ a (* b c)) (% (/ d e) f))"},
      {"a = b += c;", "(= a (+= b c))"},
      {"a ? b : c ? d : e;", "(? a b (? c d e))"},
      {"a || b && c | d ^ e & f == g < h << i + j * k;",
       "(|| a (&& b (| c (^ d (& e (== f (< g (<< h (+ i (* j k))))))))))"},
      {"a != b >= c >> d;", "(!= a (>= b (>> c d)))"},
      {"-a.x++;", "(- (post++ (. a x)))"},
      {"!a == ~b;", "(== (! a) (~ b))"},
      {"++i + i--;", "(+ (pre++ i) (post-- i))"},
      {"(float3)v * 2;", "(* (cast float3 v) 2)"},
      {"(float4x4)(m) + (n);", "(+ (cast float4x4 m) n)"},
      {"float4(v.xyz, 1).w;", "(. (float4 (. v xyz) 1) w)"},
      {"(float2(1, 2)).y;", "(. (float2 1 2) y)"},
      {"m[1][2] = f(a, g(b), 3.0h);", "(= (index (index m 1) 2) (call f a (call g b) 3.0h))"},
      {"a, b = c;", "(, a (= b c))"},
      {"x -= y *= z <<= 1;", "(-= x (*= y (<<= z 1)))"},
      {"s.m._m00_m11 = 1.0.xx;", "(= (. (. s m) _m00_m11) (. 1.0 xx))"},
      {"a ? b = 1 : c;", "(? a (= b 1) c)"},
      {"true && false;", "(&& true false)"},
      {"(a + b) * c;", "(* (+ a b) c)"},
      {"f();", "(call f)"},
  };
  for (const ExprCase& c : cases) EXPECT_EQ(Statement(c.source), c.tree) << c.source;
}

TEST(ParserTest, KeepsLiteralValues) {
  auto parsed =
      RunParser(Request("float f() { return 0x10 + 1.5h + 2.0f + 3 + 0.5x + 1e2 + true; }"));
  ASSERT_EQ(parsed.listing, "");
  std::vector<const ast::LiteralExpr*> literals;
  auto* ret = ast::As<ast::ReturnStmt>(
      ast::As<ast::FunctionDecl>(parsed.unit->declarations[0])->body->statements[0]);
  // Addition groups from the left, so the tree of the seven literals leans left: the top node's
  // right operand is true, and 0x10 lies at the very bottom. Walking down the left side meets them
  // last to first, and inserting at the front restores the source order.
  const ast::Expr* e = ret->value;
  while (auto* b = ast::As<ast::BinaryExpr>(e)) {
    literals.insert(literals.begin(), ast::As<ast::LiteralExpr>(b->right));
    e = b->left;
  }
  // The loop ends at the first operand that is not a binary expression, which is the leftmost
  // literal.
  literals.insert(literals.begin(), ast::As<ast::LiteralExpr>(e));
  ASSERT_EQ(literals.size(), 7u);
  EXPECT_EQ(literals[0]->literal, ast::LiteralKind::Int);
  EXPECT_EQ(literals[0]->intValue, 16);
  EXPECT_EQ(literals[1]->literal, ast::LiteralKind::Half);
  EXPECT_EQ(literals[1]->floatValue, 1.5);
  EXPECT_EQ(literals[2]->literal, ast::LiteralKind::Float);
  // 2.0f and 1e2 are both of kind Float, so only this flag still tells whether the f was written.
  EXPECT_TRUE(literals[2]->hasFloatSuffix);
  EXPECT_EQ(literals[3]->literal, ast::LiteralKind::Int);
  EXPECT_EQ(literals[4]->literal, ast::LiteralKind::Fixed);
  EXPECT_EQ(literals[5]->literal, ast::LiteralKind::Float);
  EXPECT_FALSE(literals[5]->hasFloatSuffix);
  EXPECT_EQ(literals[5]->floatValue, 100.0);
  EXPECT_EQ(literals[6]->literal, ast::LiteralKind::Bool);
  // A bool literal keeps its value in intValue, 1 for true.
  EXPECT_EQ(literals[6]->intValue, 1);
}

TEST(ParserTest, ParsesStatements) {
  struct StmtCase {
    const char* source;
    const char* tree;
  };
  // Left-out parts of a for print as _, so "for (;;) break;" has three of them before its body.
  // Local structs and typedefs name types for the statements after them: with P declared, P(1, 2)
  // prints as a constructor, without the "call" that a function such as d() gets.
  const StmtCase cases[] = {
      {"float a = 1, b, c[2];", "(decl (var float a = 1) (var float b) (var float c[2]))"},
      {"const static half3 h = 0;", "(decl (var static const half3 h = 0))"},
      {"if (a) b = 1; else if (c) { d(); } else e();",
       "(if a (= b 1) (if c (block (call d)) (call e)))"},
      {"if (a) if (b) x; else y;", "(if a (if b x y))"},  // else binds to the nearest if
      {"for (int i = 0; i < 4; i++) s += i;",
       "(for (decl (var int i = 0)) (< i 4) (post++ i) (+= s i))"},
      {"for (;;) break;", "(for _ _ _ (break))"},
      {"for (i = 0, j = 1; ; ) continue;", "(for (, (= i 0) (= j 1)) _ _ (continue))"},
      {"while (x > 0) x--;", "(while (> x 0) (post-- x))"},
      {"do { x++; } while (x < 3);", "(do (block (post++ x)) (< x 3))"},
      {"discard; return; return a + b;", "(discard) (return) (return (+ a b))"},
      {"{ ; }", "(block (empty))"},
      {"struct L { float v; }; L l; l.v = 1;",
       "(decl (struct L (float v))) (decl (var L l)) (= (. l v) 1)"},
      {"typedef float2 P; P p = P(1, 2);", "(decl (typedef float2 P)) (decl (var P p = (P 1 2)))"},
      {"float4(1, 2, 3, 4);", "(float4 1 2 3 4)"},
      {"float k[2] = {1, 2};", "(decl (var float k[2] = {1 2}))"},
  };
  for (const StmtCase& c : cases) EXPECT_EQ(Statement(c.source), c.tree) << c.source;
}

TEST(ParserTest, ScopesLocalTypeNames) {
  // A struct named inside one function is unknown in the next: `L x;` there is no declaration.
  auto parsed = RunParser(Request("void f() { struct L { float v; }; }\nvoid g() { L x; }"));
  // With L unknown, the statement is taken for an expression made of L alone. The next token, x at
  // column 14, is then where a ';' was wanted.
  EXPECT_EQ(parsed.listing, "main.cg(2,14) : error: expected ';' after expression\n");
}

// The listing is compared whole, so a case also fails if one mistake draws a second, follow-up
// error.
struct ErrorCase {
  const char* source;
  const char* listing;
};

// Each syntax error at the token where the parse went wrong, naming what was expected.
TEST(ParserTest, ReportsSyntaxErrorsWithFileLineAndColumn) {
  // Offered to each case, though only the one that includes a.h reads it. Its second line has the
  // ';' at column 11, and the error must name the header, not main.cg.
  const std::map<std::string, std::string> files = {{"a.h", "float ok;\nfloat x = ;\n"}};
  // When the wrong token is on the same line, the error stands at that token: in "float4 main() {
  // return 1 }" the closing brace is at column 26. At the end of the file it stands just after the
  // text, so 15 characters give column 16. Quoted tokens are made printable and short: the byte 1
  // appears as \x01, and the long string is cut after 40 characters and ends in dots.
  const ErrorCase cases[] = {
      {"float4 main() { return 1 }",
       "main.cg(1,26) : error: expected ';' after return statement\n"},
      {"float x = ;", "main.cg(1,11) : error: expected an expression before ';'\n"},
      {"float4 main() {", "main.cg(1,16) : error: expected '}' at end of file\n"},
      {"\n\nfloat x = 1 @ 2;", "main.cg(3,13) : error: unexpected character '@'\n"},
      {"float f() { int x = 09; return x; }", "main.cg(1,21) : error: invalid number '09'\n"},
      // A token from a macro is located at the macro's use.
      {"#define BAD )\n\nfloat x = BAD;",
       "main.cg(3,11) : error: expected an expression before ')'\n"},
      {"#include \"a.h\"\nfloat y;", "a.h(2,11) : error: expected an expression before ';'\n"},
      {"float4 main() : COLOR { else return 1; }",
       "main.cg(1,25) : error: expected an expression before 'else'\n"},
      {"uniform float4 v : register(4);", "main.cg(1,29) : error: expected a name before '4'\n"},
      {"struct S { float a }; ", "main.cg(1,20) : error: expected ';' after struct member\n"},
      {"float f(float a b) {}", "main.cg(1,17) : error: expected ')' before 'b'\n"},
      {"void f() { do x++; until (x); }",
       "main.cg(1,20) : error: expected 'while' after the body of 'do'\n"},
      {"void f() { if x) y(); }", "main.cg(1,15) : error: expected '(' after 'if'\n"},
      {"void f() { for (i = 0; i < 2 i++) {} }",
       "main.cg(1,30) : error: expected ';' after loop condition\n"},
      {"void f() { break }", "main.cg(1,18) : error: expected ';' after 'break'\n"},
      {"float f() { return v[1; }", "main.cg(1,23) : error: expected ']' after index\n"},
      {"float f() { return v. 1; }", "main.cg(1,23) : error: expected a member name after '.'\n"},
      {"foo4 x;", "main.cg(1,1) : error: unknown type 'foo4'\n"},
      {"float x;\nstring s = \"open;", "main.cg(2,12) : error: unterminated string\n"},
      {"int c = 'x;", "main.cg(1,9) : error: unterminated character constant\n"},
      {"float x = 1 \x01;", "main.cg(1,13) : error: unexpected character '\\x01'\n"},
      {"float x = g(1 \"a very long string literal that goes on and on\");",
       "main.cg(1,15) : error: expected ')' before '\"a very long string literal that goes on...'\n"},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(RunParser(Request(c.source, files)).listing, c.listing) << c.source;
  }
}

// A token missing at the end of a line is reported on that line, just after the token before
// it, not at the next line's first token.
TEST(ParserTest, ReportsAMissingTokenAtTheEndOfTheLineItBelongsTo) {
  const std::map<std::string, std::string> files = {{"a.h", "float x = 1\n"}};
  // The column is one past the last token before the gap: "  float4 c = 1" is 14 characters long,
  // so the ';' is missed at 15, although the parser only notices at return on the next line. Blank
  // lines in between change nothing, nor does a lone CR as the line end.
  const ErrorCase cases[] = {
      {"float4 main() : COLOR {\n  float4 c = 1\n  return c;\n}",
       "main.cg(2,15) : error: expected ';' after declaration\n"},
      {"void f() {\n  x = 1\n}", "main.cg(2,8) : error: expected ';' after expression\n"},
      {"void f() {\n  while (a\n  b();\n}",
       "main.cg(2,11) : error: expected ')' after condition\n"},
      {"void f() {\n  return\n}", "main.cg(2,9) : error: expected an expression before '}'\n"},
      {"float x = 1", "main.cg(1,12) : error: expected ';' after declaration\n"},
      {"float x = 1\n\n\n", "main.cg(1,12) : error: expected ';' after declaration\n"},
      {"float x = 1\r\rfloat y;", "main.cg(1,12) : error: expected ';' after declaration\n"},
      // The missing ';' belongs in the header, after its last token.
      {"#include \"a.h\"\nfloat y;", "a.h(1,12) : error: expected ';' after declaration\n"},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(RunParser(Request(c.source, files)).listing, c.listing) << c.source;
  }
}

TEST(ParserTest, RecoversToReportSeveralErrors) {
  // Mistakes on four lines, two between declarations and two inside a function body, with good
  // code after each pair. Recovery has to work at both levels for main and d to survive.
  auto parsed =
      RunParser(Request("float a = ;\n"
                        "float b = );\n"
                        "float4 main(float4 p : POSITION) : COLOR {\n"
                        "  float c = p.x +;\n"
                        "  if (c > ) c = 1;\n"
                        "  return p;\n"
                        "}\n"
                        "float d;\n"));
  EXPECT_EQ(parsed.listing,
            "main.cg(1,11) : error: expected an expression before ';'\n"
            "main.cg(2,11) : error: expected an expression before ')'\n"
            "main.cg(4,18) : error: expected an expression before ';'\n"
            "main.cg(5,11) : error: expected an expression before ')'\n");
  // What parsed around the errors is kept.
  EXPECT_EQ(parsed.tree,
            "(func float4 main ((param float4 p : POSITION)) : COLOR (block (return p)))\n"
            "(var float d)\n");
}

// Repeats `piece` n times.
std::string Repeat(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(ParserTest, StopsAtNestingTooDeep) {
  // Nesting of 5000 is far past the limits, so each source must end in a diagnostic instead of
  // exhausting the stack. Parentheses have a limit and a message of their own and are checked
  // apart from the others, at the end.
  std::string parens = "float f() { return " + Repeat("(", 5000) + "1" + Repeat(")", 5000) + "; }";
  std::string blocks = "void f() " + Repeat("{", 5000) + Repeat("}", 5000);
  std::string unary = "float f() { return " + Repeat("-", 5000) + "1; }";
  std::string ifs = "void f() { " + Repeat("if (a) ", 5000) + "x; }";
  // Stopped inside them, these constructs still want what follows; the stop ends them quietly.
  std::string dos = "void f() { " + Repeat("do ", 5000) + "x;" + Repeat(" while (a);", 5000) + " }";
  std::string structs = Repeat("struct S { ", 5000) + "float x;" + Repeat(" } s;", 5000);
  std::string lists = "float a[1] = " + Repeat("{", 5000) + "1" + Repeat("}", 5000) + ";";
  std::string sizes = "float a" + Repeat("[a", 5000) + Repeat("]", 5000) + ";";
  // Chains build trees as deep as they are long, without recursion in the parser.
  std::string sum = "float f() { return 1" + Repeat(" + 1", 5000) + "; }";
  std::string members = "float f() { return v" + Repeat(".x", 5000) + "; }";
  std::string commas = "float f() { return 1" + Repeat(", 1", 5000) + "; }";
  // The inner chain heads the outer one's deepest operand: 1200 levels, no chain over 600.
  std::string nestedSums =
      "float f() { return ((1" + Repeat(" + 1", 600) + ")" + Repeat(" + 1", 600) + "); }";
  // The pattern must match the whole listing, so exactly one error is allowed: once stopped, the
  // parser may not add complaints about the brackets still open. The column is left free because
  // the constructs reach the limit at different places.
  for (const std::string& source :
       {blocks, unary, ifs, dos, structs, lists, sizes, sum, members, commas, nestedSums}) {
    auto parsed = RunParser(Request(source));
    EXPECT_THAT(parsed.listing, ::testing::MatchesRegex(
                                    "main\\.cg\\(1,[0-9]+\\) : error: program nested too deeply\n"))
        << source.substr(0, 40);
  }
  // The column follows from the limit: "float f() { return " takes 19 characters, so 128
  // parentheses fill columns 20 to 147 and the one too many stands at 148.
  EXPECT_EQ(
      RunParser(Request(parens)).listing,
      "main.cg(1,148) : error: expression nested too deeply: more than 128 levels of parentheses\n");
}

TEST(ParserTest, AcceptsLongChainsWithinTheDepthLimit) {
  // The counterpart to the chains refused above: 900 additions make a tree about 900 levels deep
  // and must pass, while the nested sums with 1200 are refused. RunParser also prints the tree, so
  // printing has to cope with that depth too.
  auto parsed = RunParser(Request("float f() { return 1" + Repeat(" + 1", 900) + "; }"));
  EXPECT_EQ(parsed.listing, "");
}

TEST(ParserTest, LooksUpManyTypeNamesQuickly) {
  std::string source;
  // 20000 type names are declared and then each is looked up once in the function body. A lookup
  // that scanned the names one by one would pass about 10000 of them on average, some 200 million
  // in total, and the test would become noticeably slow.
  for (int i = 0; i < 20000; ++i) source += "typedef float t" + std::to_string(i) + ";\n";
  source += "float f() {\n";
  for (int i = 0; i < 20000; ++i)
    source += " t" + std::to_string(i) + " v" + std::to_string(i) + " = 1;\n";
  source += " return v19999; }\n";
  auto parsed = RunParser(Request(source));
  EXPECT_EQ(parsed.listing, "");
  // The 20000 typedefs and the function; the variables are local to its body and do not count.
  EXPECT_EQ(parsed.unit->declarations.size(), 20001u);
}

TEST(ParserTest, StopsAfterTooManyErrors) {
  std::string source;
  for (int i = 0; i < 1000; ++i) source += "float = ;\n";
  // ParseProgram is called directly because RunParser keeps only the listing, and the number of
  // recorded entries is needed here.
  Diagnostics diagnostics;
  ParseProgram(Request(source), diagnostics);
  // Each of the 1000 lines lacks a name, so without the cap there would be far more entries. The
  // notice that recording stopped belongs to the listing and is not an entry itself.
  EXPECT_EQ(diagnostics.Entries().size(), Diagnostics::kMaxEntries);
  EXPECT_NE(diagnostics.Listing().find("too many diagnostics"), std::string::npos);
}

TEST(ParserTest, ParsesTheDemoPrograms) {
  for (const char* name : {"vertex_shader.cg", "pixel_shader.cg"}) {
    std::ifstream file(qvtest::SourceDir() / "media" / name);
    std::stringstream text;
    text << file.rdbuf();
    // A file that could not be opened leaves the text empty. Stopping here names that file, and
    // keeps back() below from being called on a program without declarations.
    ASSERT_FALSE(text.str().empty()) << name;
    auto parsed = RunParser(Request(text.str()));
    EXPECT_EQ(parsed.listing, "") << name;
    // Relies on both demo programs defining main last, after whatever it uses.
    auto* main = ast::As<ast::FunctionDecl>(parsed.unit->declarations.back());
    ASSERT_TRUE(main) << name;
    EXPECT_EQ(main->name, "main");
    EXPECT_FALSE(main->body->statements.empty());
  }
}

}  // namespace
}  // namespace quenvail::cgc
