#include "generate.h"

#include <algorithm>
#include <bitset>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "builtins.h"
#include "glsl_names.h"
#include "int_division.h"
#include "profile.h"

namespace quenvail::cgc {

namespace {

// A matrix with a single row or column, which GLSL holds as a vector (or a float).
bool IsVectorMatrix(const Type& t) { return t.isMatrix() && (t.rows == 1 || t.cols == 1); }

// A value whose GLSL form is already what indexing it gives: the only row of a 1xC matrix
// (a vector), and the only component of a float1 (a float). An array of either is indexed.
bool IndexesItsWhole(const Type& t) {
  return !t.isArray() && ((t.isMatrix() && t.rows == 1) || (t.isVector() && t.cols == 1));
}

void AppendSwizzle(std::string& s, int n) {
  s += '.';
  s.append("xyzw", static_cast<std::size_t>(n));
}

// "[n]"; appended piecewise (GCC 12 misreads "[" + std::to_string(n) as overlapping copies).
void AppendIndex(std::string& s, int n) {
  s += '[';
  s += std::to_string(n);
  s += ']';
}

std::string FloatLiteral(std::string_view spelling) {
  std::string s(spelling);
  while (!s.empty() && std::string_view("fFhHxX").find(s.back()) != std::string_view::npos)
    s.pop_back();
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

// Precedence levels of the contexts an expression is emitted in (C's, low to high).
constexpr int kArgument = 2;  // an argument, initialiser or statement: anything but ','
constexpr int kConditional = 3;
constexpr int kPrefix = 14;   // operand of a prefix operator
constexpr int kPostfix = 15;  // base of an index, member or postfix operator

class Generator {
 public:
  Generator(const CheckedProgram& program, const Reflection& reflection,
            const EntrySignature& signature, Profile profile, CompiledShader& shader)
      : program_(program), reflection_(reflection), signature_(signature), shader_(shader),
        vertex_(CapabilitiesOf(profile).stage == ShaderStage::Vertex),
        registers_(CapabilitiesOf(profile).constantArray),
        samplers_(CapabilitiesOf(profile).samplerPrefix) {}

  void Run() {
    NameFunctions();
    NameStructs();
    MoveUniformParameters();
    shader_.stage = vertex_ ? ShaderStage::Vertex : ShaderStage::Pixel;
    shader_.constantRegisterCount = reflection_.constantRegisterCount;
    // Room for a shader of some hundred lines, so that the text grows without copies.
    std::string functions;
    functions.reserve(4096);
    for (const ast::FunctionDecl* fn : program_.reachable) {
      out_ = &functions;
      Function(fn);
    }
    std::string main;
    main.reserve(4096);
    declarations_.reserve(1024);
    out_ = &main;
    Main();

    std::string& g = shader_.glsl;
    g.reserve(2048 + functions.size() + main.size() + declarations_.size());
    g += "#version 330 core\n";
    g += vertex_ ? kVertexPrelude : kPixelPrelude;
    g += "uniform vec4 ";
    g += registers_;
    AppendIndex(g, static_cast<int>(std::max<std::uint32_t>(1, shader_.constantRegisterCount)));
    g += ";\n";
    g += declarations_;
    out_ = &g;
    Structs();
    Globals();
    for (int h = 0; h < kHelperCount; ++h)
      if (helpers_[h]) g += HelperText(h);
    if (intDivision_) g += IntDivisionHelpers();
    for (std::size_t i = 0; i < offsetLookups_.size(); ++i)
      g += "vec4 qv_lookup" + std::to_string(i) + offsetLookups_[i];
    g += functions;
    g += main;
  }

 private:
  // ---- names and types -----------------------------------------------------------------------

  void Name(std::string_view name) { AppendGlslName(*out_, name); }

  std::string NameOf(std::string_view name) const { return GlslName(name); }

  // Overloads that Cg tells apart but GLSL would not (half and float are both float there)
  // get a generated name holding their position among the same-named functions (glsl_names.h).
  // Functions clash when they share their GlslSignature; counted in hash maps, so that the
  // cost stays linear in the number of functions, and made only for names that repeat.
  void NameFunctions() {
    const auto& fns = program_.reachable;
    struct Seen {
      int total = 0;
      int before = 0;  // while naming: the functions of the name named so far
    };
    std::unordered_map<std::string_view, Seen> names(fns.size());
    for (const ast::FunctionDecl* fn : fns) ++names[fn->name].total;
    std::unordered_map<std::string, int> signatures;
    for (const ast::FunctionDecl* fn : fns)
      if (names[fn->name].total > 1) ++signatures[GlslSignature(*fn)];
    functionNames_.reserve(fns.size());
    for (const ast::FunctionDecl* fn : fns) {
      Seen& seen = names[fn->name];
      const int sameName = seen.before++;
      const bool clash = seen.total > 1 && signatures[GlslSignature(*fn)] > 1;
      functionNames_.emplace(fn,
                             clash ? GeneratedName("f", sameName + 1, fn->name) : NameOf(fn->name));
    }
  }

  // The name and the parameters' GLSL types and array sizes: what GLSL tells overloads by.
  static std::string GlslSignature(const ast::FunctionDecl& fn) {
    std::string signature(fn.name);
    for (const ast::VarDecl* p : fn.parameters) {
      signature += '\0';
      signature += GlslTypeName(*p->resolvedType);
      AppendIndex(signature, p->resolvedType->arraySize);
    }
    return signature;
  }

  const std::string& FunctionName(const ast::FunctionDecl* fn) const {
    return functionNames_.at(fn);
  }

  // GLSL keeps types and variables in one namespace, where Cg lets a variable take a struct's
  // name (`uniform light light;`): struct types get generated names (glsl_names.h). All of them
  // are declared globally, so structs of one name in different functions get a number as well.
  void NameStructs() {
    std::unordered_map<std::string_view, int> sameNameBefore;
    for (const ast::StructDecl* s : program_.structs) {
      const StructType* record = s->resolvedType->record;
      int sameName = sameNameBefore[record->name]++;
      int number = sameName ? sameName + 1 : -1;
      structNames_.emplace(record, GeneratedName("t", number, record->name));
    }
  }

  void StructName(const StructType& record) {
    if (auto known = structNames_.find(&record); known != structNames_.end())
      *out_ += known->second;
  }

  // The GLSL type of a value; a struct by its prefixed name.
  void TypeText(const Type& t) {
    if (t.isStruct() && t.record) {
      StructName(*t.record);
    } else {
      *out_ += GlslTypeName(t);
    }
  }

  // "vec3 name[4]"
  void Declarator(const Type& t, std::string_view name) {
    TypeText(t);
    *out_ += ' ';
    Name(name);
    if (t.isArray()) AppendIndex(*out_, t.arraySize);
  }

  void Indent() { out_->append(static_cast<size_t>(indent_) * 2, ' '); }

  // ---- program-level declarations ------------------------------------------------------------

  void Structs() {
    for (const ast::StructDecl* s : program_.structs) {
      const StructType& record = *s->resolvedType->record;
      *out_ += "struct ";
      StructName(record);
      *out_ += " {\n";
      // Sampler members are samplers of their own (see SamplerExpr); GLSL wants one member.
      bool any = false;
      for (const StructField& f : record.fields) {
        if (f.type.isSampler()) continue;
        *out_ += "  ";
        Declarator(f.type, f.name);
        *out_ += ";\n";
        any = true;
      }
      if (!any) *out_ += "  int qv_none;\n";
      *out_ += "};\n";
    }
  }

  // Uniforms become plain globals loaded from the registers in main(); statics likewise, set
  // from their initialisers there (GLSL wants constant initialisers at global scope).
  void Globals() {
    for (const UniformBinding& b : reflection_.uniforms) {
      if (!program_.IsReferenced(b.decl)) continue;
      if (b.isSampler) {
        if (b.registerIndex < 0) continue;  // a member sampler nothing reads
        *out_ += "uniform ";
        *out_ += GlslTypeName(*b.type);
        *out_ += ' ';
        *out_ += samplers_;
        *out_ += std::to_string(b.registerIndex);
        *out_ += ";  // ";
        *out_ += b.decl->name;
        if (!b.member.empty()) *out_ += "." + b.member;
        *out_ += '\n';
        continue;
      }
      if (!b.member.empty()) continue;  // a member of an entry parameter, loaded in main()
      const Type& type = *b.decl->resolvedType;
      TypeText(type);
      *out_ += ' ';
      *out_ += UniformName(b.decl);
      if (type.isArray()) AppendIndex(*out_, type.arraySize);
      *out_ += b.registerIndex >= 0 ? ";  // c" + std::to_string(b.registerIndex) + "\n" : ";\n";
    }
    for (const ast::VarDecl* g : program_.globals) {
      if (!IsCompiledStatic(g)) continue;
      Declarator(*g->resolvedType, g->name);
      *out_ += ";\n";
    }
  }

  // A static or const global that compiled code names.
  bool IsCompiledStatic(const ast::VarDecl* g) const {
    return !IsUniformGlobal(*g) && !g->resolvedType->isVoid() && program_.IsReferenced(g);
  }

  void LoadUniforms() {
    for (const UniformBinding& b : reflection_.uniforms) {
      if (b.isSampler || !b.member.empty() || !program_.IsReferenced(b.decl)) continue;
      LoadFromRegisters(*b.decl->resolvedType, UniformName(b.decl), b.registerIndex);
    }
    for (const ast::VarDecl* g : program_.globals) {
      if (!IsCompiledStatic(g) || !g->initializer) continue;
      Indent();
      Name(g->name);
      *out_ += " = ";
      Expr(g->initializer, kArgument);
      *out_ += ";\n";
    }
  }

  // Appends register row `row` of a value at `reg`; with a stride, of element qv_i of an array
  // there: qv_vc[5], qv_vc[5 + qv_i * 4 + 1]. Pieces are appended in place: this runs for
  // every uniform row of every compile.
  void AppendRegister(std::string& s, int reg, int row, int stride) const {
    s += registers_;
    s += '[';
    if (stride == 0) {
      s += std::to_string(reg + row);
    } else {
      s += std::to_string(reg);
      s += " + qv_i";
      if (stride != 1) {
        s += " * ";
        s += std::to_string(stride);
      }
      if (row) {
        s += " + ";
        s += std::to_string(row);
      }
    }
    s += ']';
  }

  // Appends the value of a register-held type (vectors, scalars, matrices) from its registers.
  void AppendRegisterValue(std::string& s, const Type& t, int reg, int stride) const {
    if (t.isRowArray()) {
      // Each row from its own register, as the vector it is (the checker refuses arrays of
      // these, so there is no stride).
      const Type row = Type::Vector(t.base, t.cols);
      s += GlslTypeName(t);
      s += '(';
      for (int r = 0; r < t.rows; ++r) {
        if (r) s += ", ";
        AppendRegisterValue(s, row, reg + r, 0);
      }
      s += ')';
      return;
    }
    if (IsVectorMatrix(t) && t.cols == 1 && t.rows > 1) {
      // One row per register, one component each.
      s += GlslTypeName(t);
      s += '(';
      for (int r = 0; r < t.rows; ++r) {
        if (r) s += ", ";
        AppendRegister(s, reg, r, stride);
        s += ".x";
      }
      s += ')';
      return;
    }
    if (t.isMatrix() && !IsVectorMatrix(t)) {
      s += GlslTypeName(t);
      s += '(';
      for (int r = 0; r < t.rows; ++r) {
        if (r) s += ", ";
        AppendRegister(s, reg, r, stride);
        if (t.cols < 4) AppendSwizzle(s, t.cols);
      }
      s += ')';
      return;
    }
    int n = t.components();
    const bool isBool = t.base == BaseType::Bool, isInt = t.base == BaseType::Int;
    if (isBool) {
      s += n == 1 ? "(" : "notEqual(";
    } else if (isInt) {
      s += GlslTypeName(t);
      s += '(';
    }
    AppendRegister(s, reg, 0, stride);
    if (n < 4) AppendSwizzle(s, n);
    if (isBool && n == 1) {
      s += " != 0.0)";
    } else if (isBool) {
      s += ", vec";
      s += std::to_string(n);
      s += "(0.0))";
    } else if (isInt) {
      s += ')';
    }
  }

  void LoadFromRegisters(const Type& t, const std::string& path, int reg) {
    if (t.isArray()) {
      Type e = t.element();
      int per = RegisterCount(e);
      if (e.isStruct()) {
        for (int i = 0; i < t.arraySize; ++i) {
          std::string element = path;
          AppendIndex(element, i);
          LoadFromRegisters(e, element, reg + i * per);
        }
        return;
      }
      Indent();
      *out_ += "for (int qv_i = 0; qv_i < ";
      *out_ += std::to_string(t.arraySize);
      *out_ += "; ++qv_i) ";
      *out_ += path;
      *out_ += "[qv_i] = ";
      AppendRegisterValue(*out_, e, reg, per);
      *out_ += ";\n";
      return;
    }
    if (t.isStruct()) {
      for (const StructField& f : t.record->fields) {
        LoadFromRegisters(f.type, path + "." + NameOf(f.name), reg);
        reg += RegisterCount(f.type);
      }
      return;
    }
    if (t.isSampler()) return;
    Indent();
    *out_ += path;
    *out_ += " = ";
    AppendRegisterValue(*out_, t, reg, 0);
    *out_ += ";\n";
  }

  // ---- functions -----------------------------------------------------------------------------

  void Function(const ast::FunctionDecl* fn) {
    bool isEntry = fn == program_.entry;
    TypeText(*fn->resolvedType);
    *out_ += ' ';
    *out_ += FunctionName(fn);
    *out_ += '(';
    bool first = true;
    for (const ast::VarDecl* p : fn->parameters) {
      if (isEntry && IsUniformParameter(*p)) continue;
      if (!first) *out_ += ", ";
      first = false;
      switch (p->qualifiers.direction) {
        case ast::Direction::Out: *out_ += "out "; break;
        case ast::Direction::InOut: *out_ += "inout "; break;
        default: break;
      }
      Declarator(*p->resolvedType, p->name);
      if (isEntry || !p->resolvedType->isStruct()) continue;
      const std::vector<SamplerLeaf> leaves = SamplerLeaves(*p->resolvedType);
      for (std::size_t i = 0; i < leaves.size(); ++i) {
        *out_ += ", ";
        *out_ += GlslTypeName(*leaves[i].type);
        *out_ += ' ';
        *out_ += FlatSamplerName(p, i);
      }
    }
    *out_ += ") ";
    Block(fn->body);
  }

  void Block(const ast::BlockStmt* block) {
    *out_ += "{\n";
    ++indent_;
    for (const ast::Stmt* s : block->statements) Stmt(s);
    --indent_;
    Indent();
    *out_ += "}\n";
  }

  // A branch or loop body, always braced.
  void Body(const ast::Stmt* s) {
    if (auto* block = ast::As<ast::BlockStmt>(s)) {
      Block(block);
      return;
    }
    *out_ += "{\n";
    ++indent_;
    Stmt(s);
    --indent_;
    Indent();
    *out_ += "}\n";
  }

  void LocalDecl(const ast::VarDecl* var) {
    Declarator(*var->resolvedType, var->name);
    if (var->initializer) {
      *out_ += " = ";
      Expr(var->initializer, kArgument);
    }
  }

  void Stmt(const ast::Stmt* s) {
    switch (s->kind) {
      case ast::StmtKind::Block:
        Indent();
        Block(static_cast<const ast::BlockStmt*>(s));
        break;
      case ast::StmtKind::Decl:
        for (const ast::Decl* d : static_cast<const ast::DeclStmt*>(s)->declarations) {
          // Structs are emitted globally; a local sampler is the sampler it holds.
          if (d->kind != ast::DeclKind::Var ||
              static_cast<const ast::VarDecl*>(d)->resolvedType->isSampler())
            continue;
          Indent();
          LocalDecl(static_cast<const ast::VarDecl*>(d));
          *out_ += ";\n";
        }
        break;
      case ast::StmtKind::Expr: {
        auto* es = static_cast<const ast::ExprStmt*>(s);
        if (!es->expression || es->expression->type->isSampler()) break;
        Indent();
        Expr(es->expression, kArgument);
        *out_ += ";\n";
        break;
      }
      case ast::StmtKind::If: {
        auto* is = static_cast<const ast::IfStmt*>(s);
        Indent();
        *out_ += "if (";
        Expr(is->condition, kArgument);
        *out_ += ") ";
        Body(is->thenBranch);
        if (is->elseBranch) {
          out_->pop_back();  // the newline after '}'
          *out_ += " else ";
          Body(is->elseBranch);
        }
        break;
      }
      case ast::StmtKind::For: For(static_cast<const ast::ForStmt*>(s)); break;
      case ast::StmtKind::While: {
        auto* ws = static_cast<const ast::WhileStmt*>(s);
        Indent();
        *out_ += "while (";
        Expr(ws->condition, kArgument);
        *out_ += ") ";
        Body(ws->body);
        break;
      }
      case ast::StmtKind::DoWhile: {
        auto* ds = static_cast<const ast::DoWhileStmt*>(s);
        Indent();
        *out_ += "do ";
        Body(ds->body);
        out_->pop_back();
        *out_ += " while (";
        Expr(ds->condition, kArgument);
        *out_ += ");\n";
        break;
      }
      case ast::StmtKind::Break:
        Indent();
        *out_ += "break;\n";
        break;
      case ast::StmtKind::Continue:
        Indent();
        *out_ += "continue;\n";
        break;
      case ast::StmtKind::Discard:
        Indent();
        *out_ += "discard;\n";
        break;
      case ast::StmtKind::Return: {
        auto* rs = static_cast<const ast::ReturnStmt*>(s);
        Indent();
        *out_ += "return";
        if (rs->value) {
          *out_ += ' ';
          Expr(rs->value, kArgument);
        }
        *out_ += ";\n";
        break;
      }
    }
  }

  void For(const ast::ForStmt* fs) {
    // Several declarations in the initialiser go before the loop, in a block of their own.
    auto* decls = ast::As<ast::DeclStmt>(fs->init);
    bool hoist = decls && decls->declarations.size() != 1;
    Indent();
    if (hoist) {
      *out_ += "{\n";
      ++indent_;
      Stmt(fs->init);
      Indent();
    }
    *out_ += "for (";
    if (fs->init && !hoist) {
      if (decls) {
        auto* var = ast::As<ast::VarDecl>(decls->declarations[0]);
        if (var && !var->resolvedType->isSampler()) LocalDecl(var);
      } else if (auto* es = ast::As<ast::ExprStmt>(fs->init);
                 es && es->expression && !es->expression->type->isSampler()) {
        Expr(es->expression, kArgument);  // a sampler given one is the one it holds
      }
    }
    *out_ += "; ";
    if (fs->condition) Expr(fs->condition, kArgument);
    *out_ += "; ";
    if (fs->step) Expr(fs->step, kArgument);
    *out_ += ") ";
    Body(fs->body);
    if (hoist) {
      --indent_;
      Indent();
      *out_ += "}\n";
    }
  }

  // ---- expressions ---------------------------------------------------------------------------

  // Emits `e` inside a context of precedence `prec` (C's levels, see BinaryPrecedence),
  // parenthesised when it binds more loosely than that.
  void Expr(const ast::Expr* e, int prec) {
    switch (e->kind) {
      case ast::ExprKind::Literal: Literal(static_cast<const ast::LiteralExpr*>(e)); break;
      case ast::ExprKind::Name: NameRef(static_cast<const ast::NameExpr*>(e)); break;
      case ast::ExprKind::Unary: Unary(static_cast<const ast::UnaryExpr*>(e), prec); break;
      case ast::ExprKind::Binary: Binary(static_cast<const ast::BinaryExpr*>(e), prec); break;
      case ast::ExprKind::Assign: Assign(static_cast<const ast::AssignExpr*>(e), prec); break;
      case ast::ExprKind::Conditional:
        Conditional(static_cast<const ast::ConditionalExpr*>(e), prec);
        break;
      case ast::ExprKind::Cast: {
        auto* c = static_cast<const ast::CastExpr*>(e);
        if (c->type->isStruct() && c->operand->type->isScalarLike()) {
          FilledWith(c->operand, *c->type);
        } else {
          Convert(c->operand, *c->type, prec);
        }
        break;
      }
      case ast::ExprKind::Constructor:
        Constructor(static_cast<const ast::ConstructorExpr*>(e), prec);
        break;
      case ast::ExprKind::Call: Call(static_cast<const ast::CallExpr*>(e), prec); break;
      case ast::ExprKind::Index: {
        auto* ix = static_cast<const ast::IndexExpr*>(e);
        if (IndexesItsWhole(*ix->base->type)) {
          Expr(ix->base, prec);
          break;
        }
        auto* row = ast::As<ast::IndexExpr>(ix->base);
        if (row && row->base->type->isTwoDimensional()) {
          TwoDimensionalElement(row, ix->index);
          break;
        }
        Expr(ix->base, kPostfix);
        *out_ += '[';
        Expr(ix->index, kArgument);
        *out_ += ']';
        break;
      }
      case ast::ExprKind::Member: Member(static_cast<const ast::MemberExpr*>(e)); break;
      case ast::ExprKind::InitList: InitList(static_cast<const ast::InitListExpr*>(e)); break;
      case ast::ExprKind::SamplerState: *out_ += "0"; break;
    }
  }

  // c[i][j] of a two-dimensional c, which GLSL holds row after row: c[(i) * n + (j)].
  void TwoDimensionalElement(const ast::IndexExpr* row, const ast::Expr* column) {
    Expr(row->base, kPostfix);
    *out_ += "[(";
    Expr(row->index, kArgument);
    *out_ += ") * ";
    *out_ += std::to_string(row->base->type->rowSize);
    *out_ += " + (";
    Expr(column, kArgument);
    *out_ += ")]";
  }

  void Literal(const ast::LiteralExpr* lit) {
    switch (lit->literal) {
      case ast::LiteralKind::Int: *out_ += std::to_string(lit->intValue); break;
      case ast::LiteralKind::Bool: *out_ += lit->intValue ? "true" : "false"; break;
      default: *out_ += FloatLiteral(lit->spelling); break;
    }
  }

  void NameRef(const ast::NameExpr* name) {
    auto* var = static_cast<const ast::VarDecl*>(name->decl);
    if (var && var->resolvedType->isSampler()) {
      SamplerExpr(name, "");
      return;
    }
    if (var && movedParameters_.count(var)) {
      *out_ += MovedParameterName(var);
      return;
    }
    Name(name->name);
  }

  // A helper's parameter of a struct type holding samplers takes each sampler as a parameter
  // of its own after it; i counts the struct's samplers in declaration order.
  std::string FlatSamplerName(const ast::VarDecl* parameter, std::size_t i) const {
    return GeneratedName("p", static_cast<int>(i), parameter->name);
  }

  // The GLSL sampler that `path` (a variable or a member path, as the checker demands), then
  // its member `leaf`, names: a uniform's sampler register, a helper's sampler parameter or one
  // of its flattened struct samplers.
  void SamplerExpr(const ast::Expr* path, std::string_view leaf) {
    std::string member(leaf);
    while (auto* m = ast::As<ast::MemberExpr>(path)) {
      member = std::string(m->member) + (member.empty() ? "" : "." + member);
      path = m->base;
    }
    auto* name = ast::As<ast::NameExpr>(path);
    auto* var = name ? static_cast<const ast::VarDecl*>(name->decl) : nullptr;
    if (!var) return;
    var = HeldSampler(var, member);  // a sampler given one by assignment names that one
    if (const UniformBinding* b = reflection_.Find(var, member)) {
      *out_ += samplers_;
      *out_ += std::to_string(b->registerIndex);
      return;
    }
    if (member.empty()) {
      Name(var->name);
      return;
    }
    const std::vector<SamplerLeaf> leaves = SamplerLeaves(*var->resolvedType);
    for (std::size_t i = 0; i < leaves.size(); ++i)
      if (leaves[i].path == member) *out_ += FlatSamplerName(var, i);
  }

  void Unary(const ast::UnaryExpr* u, int prec) {
    std::string_view op;
    switch (u->op) {
      case ast::UnaryOp::Plus: op = "+"; break;
      case ast::UnaryOp::Minus: op = "-"; break;
      case ast::UnaryOp::Not:
        if (!u->type->isScalarLike()) {
          *out_ += "not(";
          Expr(u->operand, kArgument);
          *out_ += ')';
          return;
        }
        op = "!";
        break;
      case ast::UnaryOp::BitNot: op = "~"; break;
      case ast::UnaryOp::PreIncrement: op = "++"; break;
      case ast::UnaryOp::PreDecrement: op = "--"; break;
      case ast::UnaryOp::PostIncrement:
      case ast::UnaryOp::PostDecrement:
        Expr(u->operand, kPostfix);
        *out_ += u->op == ast::UnaryOp::PostIncrement ? "++" : "--";
        return;
    }
    bool paren = prec > kPrefix;
    if (paren) *out_ += '(';
    *out_ += op;
    // "- -x" must not become "--x".
    Expr(u->operand, ast::As<ast::UnaryExpr>(u->operand) ? kPostfix : kPrefix);
    if (paren) *out_ += ')';
  }

  void CallText(std::string_view function, const ast::Expr* a, const ast::Expr* b) {
    *out_ += function;
    *out_ += '(';
    Expr(a, kArgument);
    *out_ += ", ";
    Expr(b, kArgument);
    *out_ += ')';
  }

  // Integer / and % through the helpers that define every quotient (see int_division.h).
  void IntDivision(std::string_view function, const ast::Expr* a, const ast::Expr* b) {
    intDivision_ = true;
    CallText(function, a, b);
  }

  void Binary(const ast::BinaryExpr* b, int prec) {
    using B = ast::BinaryOp;
    const Type& operands = *b->left->type;
    bool vector = !operands.isScalarLike();
    switch (b->op) {
      case B::Multiply:
        if (operands.isMatrix() && !IsVectorMatrix(operands) && IsMatrixValue(b->left) &&
            IsMatrixValue(b->right))
          return CallText("matrixCompMult", b->left, b->right);
        break;
      case B::Divide:
        if (operands.base == BaseType::Int) return IntDivision("qv_idiv", b->left, b->right);
        break;
      case B::Modulo:
        if (operands.base == BaseType::Int) return IntDivision("qv_imod", b->left, b->right);
        helpers_.set(kHelperFmod);
        return CallText("qv_fmod", b->left, b->right);
      case B::Less:
        if (vector) return CallText("lessThan", b->left, b->right);
        break;
      case B::Greater:
        if (vector) return CallText("greaterThan", b->left, b->right);
        break;
      case B::LessEqual:
        if (vector) return CallText("lessThanEqual", b->left, b->right);
        break;
      case B::GreaterEqual:
        if (vector) return CallText("greaterThanEqual", b->left, b->right);
        break;
      case B::Equal:
        if (vector) return CallText("equal", b->left, b->right);
        break;
      case B::NotEqual:
        if (vector) return CallText("notEqual", b->left, b->right);
        break;
      case B::LogicalAnd:
        if (vector) {
          helpers_.set(kHelperAnd);
          return CallText("qv_and", b->left, b->right);
        }
        break;
      case B::LogicalOr:
        if (vector) {
          helpers_.set(kHelperOr);
          return CallText("qv_or", b->left, b->right);
        }
        break;
      default: break;
    }
    int own = BinaryPrecedence(b->op);
    bool paren = own < prec;
    if (paren) *out_ += '(';
    Operand(b->left, b->op, own);
    *out_ += OperatorText(b->op);
    Operand(b->right, b->op, own + 1);
    if (paren) *out_ += ')';
  }

  static int BinaryPrecedence(ast::BinaryOp op) {
    using B = ast::BinaryOp;
    switch (op) {
      case B::Comma: return 1;
      case B::LogicalOr: return 4;
      case B::LogicalAnd: return 5;
      case B::BitOr: return 6;
      case B::BitXor: return 7;
      case B::BitAnd: return 8;
      case B::Equal:
      case B::NotEqual: return 9;
      case B::Less:
      case B::Greater:
      case B::LessEqual:
      case B::GreaterEqual: return 10;
      case B::ShiftLeft:
      case B::ShiftRight: return 11;
      case B::Add:
      case B::Subtract: return 12;
      case B::Multiply:
      case B::Divide:
      case B::Modulo: return 13;
    }
    return 1;
  }

  // GLSL's + - * / take a scalar beside a vector or matrix, so a splatted scalar operand is
  // written as the scalar itself.
  void Operand(const ast::Expr* e, ast::BinaryOp op, int prec) {
    using B = ast::BinaryOp;
    auto* cast = ast::As<ast::CastExpr>(e);
    bool arithmetic = op == B::Add || op == B::Subtract || op == B::Multiply || op == B::Divide;
    if (arithmetic && cast && cast->implicit && cast->operand->type->isScalarLike() &&
        !cast->type->isScalarLike() &&
        GlslScalarName(cast->operand->type->base) == GlslScalarName(cast->type->base)) {
      Expr(cast->operand, prec);
      return;
    }
    auto* lit = cast ? ast::As<ast::LiteralExpr>(cast->operand) : nullptr;
    if (arithmetic && lit && lit->literal == ast::LiteralKind::Int && cast->implicit &&
        cast->type->isFloatBase()) {
      *out_ += std::to_string(lit->intValue) + ".0";
      return;
    }
    Expr(e, prec);
  }

  // False for a scalar splatted to a matrix, which Operand writes as the scalar.
  static bool IsMatrixValue(const ast::Expr* e) {
    auto* cast = ast::As<ast::CastExpr>(e);
    return !(cast && cast->implicit && cast->operand->type->isScalarLike() &&
             cast->operand->type->isFloatBase() == cast->type->isFloatBase());
  }

  static std::string_view OperatorText(ast::BinaryOp op) {
    using B = ast::BinaryOp;
    switch (op) {
      case B::Multiply: return " * ";
      case B::Divide: return " / ";
      case B::Modulo: return " % ";
      case B::Add: return " + ";
      case B::Subtract: return " - ";
      case B::ShiftLeft: return " << ";
      case B::ShiftRight: return " >> ";
      case B::Less: return " < ";
      case B::Greater: return " > ";
      case B::LessEqual: return " <= ";
      case B::GreaterEqual: return " >= ";
      case B::Equal: return " == ";
      case B::NotEqual: return " != ";
      case B::BitAnd: return " & ";
      case B::BitXor: return " ^ ";
      case B::BitOr: return " | ";
      case B::LogicalAnd: return " && ";
      case B::LogicalOr: return " || ";
      case B::Comma: return ", ";
    }
    return " ? ";
  }

  void Assign(const ast::AssignExpr* a, int prec) {
    using A = ast::AssignOp;
    const Type& target = *a->target->type;
    if ((a->op == A::Divide || a->op == A::Modulo) && target.base == BaseType::Int) {
      // The helper takes the target inout, so that it is evaluated once.
      return IntDivision(a->op == A::Divide ? "qv_idivAssign" : "qv_imodAssign", a->target,
                         a->value);
    }
    bool paren = prec > kArgument;
    if (paren) *out_ += '(';
    Expr(a->target, kPrefix);
    bool matrixProduct = a->op == A::Multiply && target.isMatrix() && !IsVectorMatrix(target);
    bool floatModulo = a->op == A::Modulo && target.base != BaseType::Int;
    if (matrixProduct || floatModulo) {
      // Cg's component-wise forms: t = f(t, v).
      if (floatModulo) helpers_.set(kHelperFmod);
      *out_ += " = ";
      *out_ += matrixProduct ? "matrixCompMult(" : "qv_fmod(";
      Expr(a->target, kArgument);
      *out_ += ", ";
      Expr(a->value, kArgument);
      *out_ += ')';
    } else {
      static constexpr std::string_view kOps[] = {
          " = ", " += ", " -= ", " *= ", " /= ", " %= ", " <<= ", " >>= ", " &= ", " ^= ", " |= "};
      *out_ += kOps[static_cast<int>(a->op)];
      Expr(a->value, kArgument);
    }
    if (paren) *out_ += ')';
  }

  void Conditional(const ast::ConditionalExpr* c, int prec) {
    const Type& cond = *c->condition->type;
    if (cond.isScalarLike()) {
      bool paren = prec > kConditional;
      if (paren) *out_ += '(';
      Expr(c->condition, kConditional + 1);
      *out_ += " ? ";
      Expr(c->whenTrue, kArgument);
      *out_ += " : ";
      Expr(c->whenFalse, kConditional);
      if (paren) *out_ += ')';
      return;
    }
    // Component-wise: mix(false, true, condition); GLSL 3.30 mixes floats only.
    const Type& t = *c->type;
    std::string floats = "vec" + std::to_string(t.cols);
    bool asFloat = t.base != BaseType::Int && t.base != BaseType::Bool;
    if (!asFloat) {
      *out_ += GlslTypeName(t);
      *out_ += '(';
    }
    *out_ += "mix(";
    if (!asFloat) *out_ += floats + "(";
    Expr(c->whenFalse, kArgument);
    *out_ += asFloat ? ", " : "), " + floats + "(";
    Expr(c->whenTrue, kArgument);
    *out_ += asFloat ? ", " : "), ";
    Expr(c->condition, kArgument);
    *out_ += asFloat ? ")" : "))";
  }

  // The operand's value as type `to` (implicit conversions and casts).
  void Convert(const ast::Expr* operand, const Type& to, int prec) {
    const Type& from = *operand->type;
    if (GlslTypeName(from) == GlslTypeName(to) && from.arraySize == to.arraySize) {
      Expr(operand, prec);
      return;
    }
    auto* lit = ast::As<ast::LiteralExpr>(operand);
    if (lit && lit->literal == ast::LiteralKind::Int && to.isScalarLike() && to.isFloatBase()) {
      *out_ += std::to_string(lit->intValue) + ".0";
      return;
    }
    if ((to.isRowArray() || from.isRowArray()) && (from.isMatrix() || to.isMatrix())) {
      ConvertRows(operand, from, to);
      return;
    }
    if (IsVectorMatrix(to) && from.isMatrix() && !IsVectorMatrix(from)) {
      // Truncating a full matrix to its first row or first column.
      if (to.rows == 1) {
        *out_ += GlslTypeName(to);
        *out_ += '(';
        Expr(operand, kPostfix);
        *out_ += "[0])";
        return;
      }
      *out_ += GlslTypeName(to);
      *out_ += '(';
      for (int r = 0; r < to.rows; ++r) {
        if (r) *out_ += ", ";
        Expr(operand, kPostfix);
        AppendIndex(*out_, r);
        *out_ += "[0]";
      }
      *out_ += ')';
      return;
    }
    if (to.isMatrix() && !IsVectorMatrix(to) && from.isScalarLike()) {
      std::string row = "vec" + std::to_string(to.cols);
      *out_ += GlslTypeName(to);
      *out_ += '(';
      for (int r = 0; r < to.rows; ++r) {
        if (r) *out_ += ", ";
        *out_ += row + "(";
        Expr(operand, kArgument);
        *out_ += ')';
      }
      *out_ += ')';
      return;
    }
    *out_ += GlslTypeName(to);
    *out_ += '(';
    Expr(operand, kArgument);
    *out_ += ')';
  }

  // A conversion that involves an int or bool matrix, row by row: to(row(from[0]), ...), the
  // rows of a scalar being the scalar itself.
  void ConvertRows(const ast::Expr* operand, const Type& from, const Type& to) {
    std::string row = std::string(GlslTypeName(Type::Vector(to.base, to.cols)));
    *out_ += GlslTypeName(to);
    *out_ += '(';
    for (int r = 0; r < to.rows; ++r) {
      if (r) *out_ += ", ";
      *out_ += row;
      *out_ += '(';
      Expr(operand, from.isMatrix() ? kPostfix : kArgument);
      if (from.isMatrix()) {
        AppendIndex(*out_, r);
        if (from.cols > to.cols) AppendSwizzle(*out_, to.cols);
      }
      *out_ += ')';
    }
    *out_ += ')';
  }

  // The arguments of an int or bool matrix's constructor or list, grouped into its rows.
  void RowArguments(const std::vector<ast::Expr*>& args, const Type& t) {
    std::string row = std::string(GlslTypeName(Type::Vector(t.base, t.cols)));
    *out_ += '(';
    int filled = 0;
    for (const ast::Expr* arg : args) {
      bool wholeRow = arg->type->components() == t.cols && t.cols > 1;
      if (filled % t.cols == 0) {
        if (filled) *out_ += ", ";
        *out_ += row;
        *out_ += '(';
      } else {
        *out_ += ", ";
      }
      Expr(arg, kArgument);
      filled += wholeRow ? t.cols : 1;
      if (filled % t.cols == 0) *out_ += ')';
    }
    *out_ += ')';
  }

  void Constructor(const ast::ConstructorExpr* ctor, int prec) {
    const Type& t = *ctor->type;
    if (t.isStruct()) {
      if (ctor->arguments.size() == 1 && ctor->arguments[0]->type->isScalarLike() &&
          t.record->fields.size() != 1) {
        FilledWith(ctor->arguments[0], t);
        return;
      }
      TypeText(t);
      Arguments(ctor->arguments);
      return;
    }
    if (ctor->arguments.size() == 1) {
      Convert(ctor->arguments[0], t, prec);
      return;
    }
    *out_ += GlslTypeName(t);
    if (t.isRowArray()) {
      RowArguments(ctor->arguments, t);
      return;
    }
    if (!t.isMatrix() || IsVectorMatrix(t)) {
      Arguments(ctor->arguments);
      return;
    }
    // A GLSL matrix built from several values takes no matrix among them: a matrix argument
    // goes in as its rows (which GLSL holds as columns), in order.
    *out_ += '(';
    for (size_t i = 0; i < ctor->arguments.size(); ++i) {
      if (i) *out_ += ", ";
      const ast::Expr* arg = ctor->arguments[i];
      const Type& a = *arg->type;
      if (!a.isMatrix() || IsVectorMatrix(a)) {
        Expr(arg, kArgument);
        continue;
      }
      for (int r = 0; r < a.rows; ++r) {
        if (r) *out_ += ", ";
        Expr(arg, kPostfix);
        AppendIndex(*out_, r);
      }
    }
    *out_ += ')';
  }

  // A value of type t (a struct, an array or a number) whose every component is the scalar.
  void FilledWith(const ast::Expr* scalar, const Type& t) {
    if (t.isArray()) {
      TypeText(t);
      AppendIndex(*out_, t.arraySize);
      *out_ += '(';
      for (int i = 0; i < t.arraySize; ++i) {
        if (i) *out_ += ", ";
        FilledWith(scalar, t.element());
      }
      *out_ += ')';
    } else if (t.isStruct()) {
      TypeText(t);
      *out_ += '(';
      for (size_t i = 0; i < t.record->fields.size(); ++i) {
        if (i) *out_ += ", ";
        FilledWith(scalar, t.record->fields[i].type);
      }
      *out_ += ')';
    } else {
      Convert(scalar, t, kArgument);
    }
  }

  // The arguments of a call of a helper; a struct holding samplers is followed by its samplers.
  void UserArguments(const ast::CallExpr* call) {
    *out_ += '(';
    for (size_t i = 0; i < call->arguments.size(); ++i) {
      if (i) *out_ += ", ";
      const ast::Expr* argument = call->arguments[i];
      Expr(argument, kArgument);
      const Type& t = *call->function->parameters[i]->resolvedType;
      if (!t.isStruct()) continue;
      for (const SamplerLeaf& leaf : SamplerLeaves(t)) {
        *out_ += ", ";
        SamplerExpr(argument, leaf.path);
      }
    }
    *out_ += ')';
  }

  void Arguments(const std::vector<ast::Expr*>& args) {
    *out_ += '(';
    for (size_t i = 0; i < args.size(); ++i) {
      if (i) *out_ += ", ";
      Expr(args[i], kArgument);
    }
    *out_ += ')';
  }

  void Call(const ast::CallExpr* call, int prec) {
    if (call->function) {
      *out_ += FunctionName(call->function);
      UserArguments(call);
      return;
    }
    const BuiltinInfo& info = GetBuiltin(call->intrinsic);
    if (info.helper >= 0) helpers_.set(info.helper);
    if (info.needsNoNan) helpers_.set(kHelperNoNan);
    if (VectorMatrixCall(call, info)) return;
    if (info.special == BuiltinSpecial::AnyAll && call->arguments[0]->type->isScalarLike()) {
      Expr(call->arguments[0], kPostfix);
      return;
    }
    if (info.offsetArg >= 0 && ReadsAnArgumentTwice(info.glsl)) {
      OffsetLookupCall(call, info);
      return;
    }
    std::string_view t = info.glsl;
    bool paren =
        info.special == BuiltinSpecial::Mul && prec > BinaryPrecedence(ast::BinaryOp::Multiply);
    if (paren) *out_ += '(';
    for (size_t i = 0; i < t.size(); ++i) {
      if ((t[i] == '$' || t[i] == '@' || t[i] == '#') && i + 1 < t.size()) {
        int argPrec = t[i] == '$' ? kArgument : t[i] == '@' ? kPrefix : kPostfix;
        Expr(call->arguments[t[i + 1] - '0'], argPrec);
        ++i;
      } else {
        *out_ += t[i];
      }
    }
    if (paren) *out_ += ')';
  }

  static bool ReadsAnArgumentTwice(std::string_view glsl) {
    std::bitset<10> read;
    for (size_t i = 0; i + 1 < glsl.size(); ++i) {
      if (glsl[i] != '$' && glsl[i] != '@' && glsl[i] != '#') continue;
      size_t arg = static_cast<size_t>(glsl[i + 1] - '0');
      if (read[arg]) return true;
      read.set(arg);
    }
    return false;
  }

  // A lookup with a texel offset whose GLSL reads an argument twice: GLSL takes the offset only
  // as a constant, never as a parameter, so a helper per distinct form and offset reads each
  // argument once, with the offset written into it.
  void OffsetLookupCall(const ast::CallExpr* call, const BuiltinInfo& info) {
    const auto& args = call->arguments;
    std::string text = "(";
    for (size_t i = 0; i < args.size(); ++i) {
      if (static_cast<int>(i) == info.offsetArg) continue;
      if (text.size() > 1) text += ", ";
      text += GlslTypeName(*args[i]->type);
      text += " a";
      text += static_cast<char>('0' + i);
    }
    text += ") { return ";
    std::string_view t = info.glsl;
    for (size_t i = 0; i < t.size(); ++i) {
      bool marker = (t[i] == '$' || t[i] == '@' || t[i] == '#') && i + 1 < t.size();
      if (!marker) {
        text += t[i];
        continue;
      }
      int arg = t[++i] - '0';
      if (arg == info.offsetArg) {
        std::string* saved = out_;
        out_ = &text;
        Expr(args[arg], kArgument);  // the checker folded it to literals
        out_ = saved;
      } else {
        text += 'a';
        text += t[i];
      }
    }
    text += "; }\n";
    auto found = std::find(offsetLookups_.begin(), offsetLookups_.end(), text);
    std::size_t index = static_cast<std::size_t>(found - offsetLookups_.begin());
    if (found == offsetLookups_.end()) offsetLookups_.push_back(text);
    *out_ += "qv_lookup" + std::to_string(index) + "(";
    bool first = true;
    for (size_t i = 0; i < args.size(); ++i) {
      if (static_cast<int>(i) == info.offsetArg) continue;
      if (!first) *out_ += ", ";
      first = false;
      Expr(args[i], kArgument);
    }
    *out_ += ')';
  }

  // mul, transpose and determinant where a matrix is held as a vector; false for the others.
  bool VectorMatrixCall(const ast::CallExpr* call, const BuiltinInfo& info) {
    const auto& args = call->arguments;
    bool anyVectorMatrix = false;
    for (const ast::Expr* a : args) anyVectorMatrix = anyVectorMatrix || IsVectorMatrix(*a->type);
    if (!anyVectorMatrix) return false;
    if (info.name == "transpose" || info.name == "determinant") {
      // A row and a column hold the same components; a 1x1 matrix is its own determinant.
      Expr(args[0], kPostfix);
      return true;
    }
    if (info.special != BuiltinSpecial::Mul) return false;
    const Type& a = *args[0]->type;
    const Type& b = *args[1]->type;
    if (call->type->components() == 1) {
      bool single = a.components() == 1;
      *out_ += single ? "(" : "dot(";
      Expr(args[0], single ? kPrefix : kArgument);
      *out_ += single ? " * " : ", ";
      Expr(args[1], single ? kPrefix : kArgument);
      *out_ += ')';
      return true;
    }
    if (a.components() == 1 || b.components() == 1) {
      *out_ += '(';
      Expr(args[0], kPrefix);
      *out_ += " * ";
      Expr(args[1], kPrefix);
      *out_ += ')';
      return true;
    }
    if (a.isMatrix() && a.cols == 1 && b.isMatrix() && b.rows == 1) {
      CallText("outerProduct", args[1], args[0]);
      return true;
    }
    return false;  // the general form holds
  }

  void Member(const ast::MemberExpr* m) {
    const Type& base = *m->base->type;
    if (m->field >= 0 && m->type->isSampler()) {
      SamplerExpr(m, "");
      return;
    }
    if (m->field >= 0) {
      Expr(m->base, kPostfix);
      *out_ += '.';
      Name(m->member);
      return;
    }
    int n = static_cast<int>(m->swizzle.size());
    if (base.isMatrix()) {
      if (n > 1) {
        *out_ += GlslTypeName(*m->type);
        *out_ += '(';
      }
      for (int i = 0; i < n; ++i) {
        if (i) *out_ += ", ";
        int row = m->swizzle[i] / 4, column = m->swizzle[i] % 4;
        if (base.rows == 1 && base.cols == 1) {
          Expr(m->base, n > 1 ? kArgument : kPostfix);
          continue;
        }
        Expr(m->base, kPostfix);
        if (IsVectorMatrix(base)) {
          AppendIndex(*out_, base.rows == 1 ? column : row);
        } else {
          AppendIndex(*out_, row);
          AppendIndex(*out_, column);
        }
      }
      if (n > 1) *out_ += ')';
      return;
    }
    if (base.isScalarLike()) {
      // GLSL 3.30 has no swizzles on scalars.
      if (n == 1) {
        Expr(m->base, kPostfix);
      } else {
        *out_ += GlslTypeName(*m->type);
        *out_ += '(';
        Expr(m->base, kArgument);
        *out_ += ')';
      }
      return;
    }
    Expr(m->base, kPostfix);
    *out_ += '.';
    for (std::uint8_t c : m->swizzle) *out_ += "xyzw"[c];
  }

  void InitList(const ast::InitListExpr* list) {
    const Type& t = *list->type;
    if (t.isArray()) {
      TypeText(t);
      AppendIndex(*out_, t.arraySize);
    } else {
      TypeText(t);
    }
    if (t.isRowArray()) {
      RowArguments(list->elements, t);
      return;
    }
    Arguments(list->elements);
  }

  // ---- main(): the entry's interface ---------------------------------------------------------

  // Appends a value padded to the vec4 a varying or output carries: (x, y, z, w) defaults
  // (0, 0, 0, 1).
  static void AppendVec4(std::string& s, const Type& t, std::string_view value) {
    int n = t.components();
    const bool convert = t.base == BaseType::Bool || t.base == BaseType::Int;
    if (n < 4) s += "vec4(";
    if (convert && n == 1) {
      s += "float(";
    } else if (convert) {
      s += "vec";
      s += std::to_string(n);
      s += '(';
    }
    s += value;
    if (convert) s += ')';
    switch (n) {
      case 1: s += ", 0.0, 0.0, 1.0)"; break;
      case 2: s += ", 0.0, 1.0)"; break;
      case 3: s += ", 1.0)"; break;
      default: break;
    }
  }

  // Appends the vec4 named prefix + name narrowed to type t.
  static void AppendFromVec4(std::string& s, const Type& t, std::string_view prefix,
                             std::string_view name) {
    int n = t.components();
    const bool convert = t.base == BaseType::Int || t.base == BaseType::Bool;
    if (convert) {
      s += GlslTypeName(t);
      s += '(';
    }
    s += prefix;
    s += name;
    if (n < 4) AppendSwizzle(s, n);
    if (convert) s += ')';
  }

  // The GLSL lvalue of a leaf in main(): the parameter's local or qv_result, and its members;
  // an array element or matrix row by its index (a GLSL matrix's column i holds Cg row i).
  std::string LeafPath(const SignatureLeaf& leaf) const {
    std::string path = leaf.parameter ? ParameterLocal(leaf.parameter) : "qv_result";
    for (std::string_view member : leaf.members) {
      path += '.';
      path += NameOf(member);
    }
    if (leaf.element >= 0) {
      path += '[';
      path += std::to_string(leaf.element);
      path += ']';
    }
    return path;
  }

  // The GLSL value of an input leaf, declaring what it reads.
  std::string InputValue(const SignatureLeaf& leaf) {
    using Kind = SignatureLeaf::Kind;
    const std::string& semantic = leaf.semantic;
    std::string source;
    switch (leaf.kind) {
      case Kind::Attribute: {
        VertexInput input{leaf.usage, static_cast<std::uint8_t>(leaf.index)};
        auto it = std::find(shader_.inputs.begin(), shader_.inputs.end(), input);
        if (it == shader_.inputs.end()) {
          declarations_ += "layout(location = " + std::to_string(shader_.inputs.size()) +
                           ") in vec4 qv_in_" + semantic + ";\n";
          shader_.inputs.push_back(input);
        }
        AppendFromVec4(source, leaf.type, "qv_in_", semantic);
        break;
      }
      case Kind::FragCoord: {
        int n = leaf.type.components();
        source = n == 2   ? "qv_vpos()"
                 : n == 1 ? "qv_vpos().x"
                          : std::string(GlslTypeName(leaf.type.withBase(BaseType::Float))) +
                                (n == 3 ? "(qv_vpos(), 0.0)" : "(qv_vpos(), 0.0, 1.0)");
        if (leaf.type.base == BaseType::Int || leaf.type.base == BaseType::Bool)
          source = std::string(GlslTypeName(leaf.type)) + "(" + source + ")";
        break;
      }
      case Kind::Face:
        source = leaf.type.components() == 1
                     ? "qv_vface()"
                     : std::string(GlslTypeName(leaf.type)) + "(qv_vface())";
        break;
      case Kind::Varying:
        if (std::find(shader_.varyings.begin(), shader_.varyings.end(), semantic) ==
            shader_.varyings.end()) {
          shader_.varyings.push_back(semantic);
          declarations_ += "#ifdef QV_UNWRITTEN_" + semantic + "\nconst vec4 qv_v_" + semantic +
                           " = vec4(0.0);\n#else\nin vec4 qv_v_" + semantic + ";\n#endif\n";
        }
        AppendFromVec4(source, leaf.type, "qv_v_", semantic);
        break;
      default: break;
    }
    return source;
  }

  // main(): writes the leaf's value to its output.
  void WriteOutput(const SignatureLeaf& leaf) {
    using Kind = SignatureLeaf::Kind;
    const std::string path = LeafPath(leaf);
    const std::string& semantic = leaf.semantic;
    std::string line;
    switch (leaf.kind) {
      case Kind::Position:
        line = "gl_Position = qv_finishPosition(";
        AppendVec4(line, leaf.type, path);
        line += ");";
        break;
      case Kind::PointSize: line = "gl_PointSize = float(" + path + ");"; break;
      case Kind::Varying:
        shader_.varyings.push_back(semantic);
        declarations_ += "out vec4 qv_v_" + semantic + ";\n";
        line = "qv_v_";
        line += semantic;
        line += " = ";
        AppendVec4(line, leaf.type, path);
        line += ';';
        break;
      case Kind::Color: {
        std::string k = std::to_string(leaf.index);
        declarations_ += "layout(location = " + k + ") out vec4 qv_oC" + k + ";\n";
        if (leaf.index == 0) {
          std::string alpha = leaf.type.components() < 4 ? "1.0"
                              : leaf.type.isFloatBase()  ? path + ".w"
                                                         : "float(" + path + ".w)";
          Indent();
          *out_ += "qv_applyAlphaTest(" + alpha + ");\n";
        }
        line = "qv_oC";
        line += k;
        line += " = ";
        AppendVec4(line, leaf.type, path);
        line += ';';
        break;
      }
      case Kind::Depth: {
        std::string v = leaf.type.components() > 1 ? path + ".x" : path;
        line = "gl_FragDepth = float(" + v + ");";
        break;
      }
      default: return;
    }
    Indent();
    *out_ += line;
    *out_ += '\n';
  }

  // The GLSL spelling of a Cg member path.
  std::string MemberPath(std::string_view member) const {
    std::string path;
    for (std::size_t start = 0; start <= member.size();) {
      std::size_t dot = std::min(member.find('.', start), member.size());
      if (start) path += '.';
      path += NameOf(member.substr(start, dot - start));
      start = dot + 1;
    }
    return path;
  }

  // The entry's uniform parameters are GLSL globals: one whose name a global variable or a
  // function has already is moved out of their way.
  void MoveUniformParameters() {
    std::unordered_set<std::string> taken;
    for (const auto& [fn, name] : functionNames_) taken.insert(name);
    for (const ast::VarDecl* g : program_.globals) taken.insert(NameOf(g->name));
    for (const ast::VarDecl* p : program_.entry->parameters)
      if (IsUniformParameter(*p) && taken.count(NameOf(p->name))) movedParameters_.insert(p);
  }
  std::string MovedParameterName(const ast::VarDecl* p) const {
    return GeneratedName("a", -1, p->name);
  }
  std::string UniformName(const ast::VarDecl* decl) const {
    return movedParameters_.count(decl) ? MovedParameterName(decl) : NameOf(decl->name);
  }

  // main()'s local for an entry parameter: the parameter's name, unless that would hide the
  // entry function main() calls.
  std::string ParameterLocal(const ast::VarDecl* p) const {
    std::string name = NameOf(p->name);
    return name == FunctionName(program_.entry) ? GeneratedName("a", -1, p->name) : name;
  }

  // Declares the local of a varying parameter and gives it the values of its input leaves.
  void LoadParameter(const ast::VarDecl* p) {
    std::vector<const SignatureLeaf*> leaves;
    for (const SignatureLeaf& leaf : signature_.inputs)
      if (leaf.parameter == p && leaf.kind != SignatureLeaf::Kind::Unread) leaves.push_back(&leaf);
    Indent();
    TypeText(*p->resolvedType);
    *out_ += ' ';
    *out_ += ParameterLocal(p);
    if (p->resolvedType->isArray()) AppendIndex(*out_, p->resolvedType->arraySize);
    if (leaves.size() == 1 && leaves[0]->members.empty() && leaves[0]->element < 0) {
      *out_ += " = ";
      *out_ += InputValue(*leaves[0]);
      *out_ += ";\n";
      return;
    }
    *out_ += ";\n";
    for (const SignatureLeaf* leaf : leaves) {
      Indent();
      *out_ += LeafPath(*leaf);
      *out_ += " = ";
      *out_ += InputValue(*leaf);
      *out_ += ";\n";
    }
    // Members declared uniform inside a varying struct come from their registers.
    for (const UniformBinding& b : reflection_.uniforms)
      if (b.decl == p && !b.member.empty() && !b.isSampler && b.registerIndex >= 0)
        LoadFromRegisters(*b.type, ParameterLocal(p) + "." + MemberPath(b.member), b.registerIndex);
  }

  void Main() {
    const ast::FunctionDecl* entry = program_.entry;
    *out_ += "void main() {\n";
    indent_ = 1;
    LoadUniforms();
    std::string call;
    call += FunctionName(entry) + "(";
    bool first = true;
    for (const ast::VarDecl* p : entry->parameters) {
      if (IsUniformParameter(*p)) continue;
      LoadParameter(p);
      if (!first) call += ", ";
      first = false;
      call += ParameterLocal(p);
    }
    call += ")";
    Indent();
    const Type& ret = *entry->resolvedType;
    if (ret.isVoid()) {
      *out_ += call + ";\n";
    } else {
      TypeText(ret);
      *out_ += " qv_result = " + call + ";\n";
    }
    for (const SignatureLeaf& leaf : signature_.outputs) WriteOutput(leaf);
    const auto isPosition = [](const SignatureLeaf& l) {
      return l.kind == SignatureLeaf::Kind::Position;
    };
    if (vertex_ && std::none_of(signature_.outputs.begin(), signature_.outputs.end(), isPosition)) {
      // A vertex program without POSITION (its listing warns): every vertex at one point, so
      // that nothing is drawn rather than what an unwritten gl_Position happens to hold.
      Indent();
      *out_ += "gl_Position = vec4(0.0);\n";
    }
    *out_ += "}\n";
    indent_ = 0;
  }

  const CheckedProgram& program_;
  const Reflection& reflection_;
  const EntrySignature& signature_;
  CompiledShader& shader_;
  bool vertex_;
  std::string registers_;
  std::string samplers_;      // the prefix of sampler register names
  std::string declarations_;  // inputs, outputs and varyings
  std::string* out_ = nullptr;
  int indent_ = 0;
  std::bitset<kHelperCount> helpers_;
  bool intDivision_ = false;  // the program divides integers: IntDivisionHelpers() are emitted
  std::vector<std::string> offsetLookups_;  // OffsetLookupCall's helpers after their names
  std::unordered_map<const ast::FunctionDecl*, std::string>
      functionNames_;                                               // of program_.reachable
  std::unordered_set<const ast::VarDecl*> movedParameters_;         // see MoveUniformParameters
  std::unordered_map<const StructType*, std::string> structNames_;  // of program_.structs
};

}  // namespace

void Generate(const CheckedProgram& program, const Reflection& reflection,
              const EntrySignature& signature, Profile profile, CompiledShader& shader) {
  for (const UniformBinding& b : reflection.uniforms) {
    if (!b.isSampler || b.registerIndex < 0 || !program.IsReferenced(b.decl)) continue;
    BaseType base = b.type->base;
    shader.samplers[b.registerIndex] = base == BaseType::Sampler1D     ? SamplerKind::Sampler1D
                                       : base == BaseType::Sampler3D   ? SamplerKind::Sampler3D
                                       : base == BaseType::SamplerCube ? SamplerKind::SamplerCube
                                                                       : SamplerKind::Sampler2D;
  }
  Generator(program, reflection, signature, profile, shader).Run();
}

}  // namespace quenvail::cgc
