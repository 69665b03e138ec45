#include "ast.h"

#include <algorithm>

namespace quenvail::cgc::ast {

// ---- NodeArena -------------------------------------------------------------------------------

NodeArena::~NodeArena() {
  for (auto it = destructors_.rbegin(); it != destructors_.rend(); ++it) it->destroy(it->object);
}

void* NodeArena::AllocateInNewBlock(std::size_t size, std::size_t alignment) {
  // Blocks double from 16 KiB: the tree of a shader of some hundred lines fits the first one.
  constexpr std::size_t kFirstBlockSize = 16384;
  std::size_t blockSize = kFirstBlockSize << std::min<std::size_t>(blocks_.size(), 6);
  blockSize = std::max(blockSize, size + alignment);
  blocks_.emplace_back(new std::byte[blockSize]);  // not zeroed: every node is constructed
  cursor_ = blocks_.back().get();
  remaining_ = blockSize;
  return Allocate(size, alignment);
}

// ---- Print -----------------------------------------------------------------------------------

namespace {

const char* UnaryText(UnaryOp op) {
  switch (op) {
    case UnaryOp::Plus: return "+";
    case UnaryOp::Minus: return "-";
    case UnaryOp::Not: return "!";
    case UnaryOp::BitNot: return "~";
    case UnaryOp::PreIncrement: return "pre++";
    case UnaryOp::PreDecrement: return "pre--";
    case UnaryOp::PostIncrement: return "post++";
    case UnaryOp::PostDecrement: return "post--";
  }
  return "?";
}

const char* BinaryText(BinaryOp op) {
  switch (op) {
    case BinaryOp::Multiply: return "*";
    case BinaryOp::Divide: return "/";
    case BinaryOp::Modulo: return "%";
    case BinaryOp::Add: return "+";
    case BinaryOp::Subtract: return "-";
    case BinaryOp::ShiftLeft: return "<<";
    case BinaryOp::ShiftRight: return ">>";
    case BinaryOp::Less: return "<";
    case BinaryOp::Greater: return ">";
    case BinaryOp::LessEqual: return "<=";
    case BinaryOp::GreaterEqual: return ">=";
    case BinaryOp::Equal: return "==";
    case BinaryOp::NotEqual: return "!=";
    case BinaryOp::BitAnd: return "&";
    case BinaryOp::BitXor: return "^";
    case BinaryOp::BitOr: return "|";
    case BinaryOp::LogicalAnd: return "&&";
    case BinaryOp::LogicalOr: return "||";
    case BinaryOp::Comma: return ",";
  }
  return "?";
}

const char* AssignText(AssignOp op) {
  switch (op) {
    case AssignOp::Assign: return "=";
    case AssignOp::Add: return "+=";
    case AssignOp::Subtract: return "-=";
    case AssignOp::Multiply: return "*=";
    case AssignOp::Divide: return "/=";
    case AssignOp::Modulo: return "%=";
    case AssignOp::ShiftLeft: return "<<=";
    case AssignOp::ShiftRight: return ">>=";
    case AssignOp::BitAnd: return "&=";
    case AssignOp::BitXor: return "^=";
    case AssignOp::BitOr: return "|=";
  }
  return "?";
}

class Printer {
 public:
  std::string out;

  void Expr(const ast::Expr* e) {
    if (!e) {
      out += '_';
      return;
    }
    switch (e->kind) {
      case ExprKind::Literal: out += static_cast<const LiteralExpr*>(e)->spelling; break;
      case ExprKind::Name: out += static_cast<const NameExpr*>(e)->name; break;
      case ExprKind::Unary: {
        auto* u = static_cast<const UnaryExpr*>(e);
        Open(UnaryText(u->op));
        Item(u->operand);
        out += ')';
        break;
      }
      case ExprKind::Binary: {
        auto* b = static_cast<const BinaryExpr*>(e);
        Open(BinaryText(b->op));
        Item(b->left);
        Item(b->right);
        out += ')';
        break;
      }
      case ExprKind::Assign: {
        auto* a = static_cast<const AssignExpr*>(e);
        Open(AssignText(a->op));
        Item(a->target);
        Item(a->value);
        out += ')';
        break;
      }
      case ExprKind::Conditional: {
        auto* c = static_cast<const ConditionalExpr*>(e);
        Open("?");
        Item(c->condition);
        Item(c->whenTrue);
        Item(c->whenFalse);
        out += ')';
        break;
      }
      case ExprKind::Cast: {
        auto* c = static_cast<const CastExpr*>(e);
        Open("cast ");
        out += c->target.spelling;
        Item(c->operand);
        out += ')';
        break;
      }
      case ExprKind::Constructor: {
        auto* c = static_cast<const ConstructorExpr*>(e);
        out += '(';
        out += c->target.spelling;
        for (const ast::Expr* a : c->arguments) Item(a);
        out += ')';
        break;
      }
      case ExprKind::Call: {
        auto* c = static_cast<const CallExpr*>(e);
        Open("call ");
        out += c->callee;
        for (const ast::Expr* a : c->arguments) Item(a);
        out += ')';
        break;
      }
      case ExprKind::Index: {
        auto* i = static_cast<const IndexExpr*>(e);
        Open("index");
        Item(i->base);
        Item(i->index);
        out += ')';
        break;
      }
      case ExprKind::Member: {
        auto* m = static_cast<const MemberExpr*>(e);
        Open(".");
        Item(m->base);
        out += ' ';
        out += m->member;
        out += ')';
        break;
      }
      case ExprKind::InitList: {
        auto* l = static_cast<const InitListExpr*>(e);
        out += '{';
        for (std::size_t i = 0; i < l->elements.size(); ++i) {
          if (i) out += ' ';
          Expr(l->elements[i]);
        }
        out += '}';
        break;
      }
      case ExprKind::SamplerState: {
        auto* s = static_cast<const SamplerStateExpr*>(e);
        Open("sampler_state");
        for (const StateAssignment& state : s->states) {
          out += " (";
          out += state.name;
          Item(state.value);
          out += ')';
        }
        out += ')';
        break;
      }
    }
  }

  void Stmt(const ast::Stmt* s) {
    if (!s) {
      out += '_';
      return;
    }
    switch (s->kind) {
      case StmtKind::Block:
        Open("block");
        for (const ast::Stmt* child : static_cast<const BlockStmt*>(s)->statements) {
          out += ' ';
          Stmt(child);
        }
        out += ')';
        break;
      case StmtKind::Decl:
        Open("decl");
        for (const ast::Decl* d : static_cast<const DeclStmt*>(s)->declarations) {
          out += ' ';
          Decl(d);
        }
        out += ')';
        break;
      case StmtKind::Expr: {
        const ast::Expr* e = static_cast<const ExprStmt*>(s)->expression;
        if (e) {
          Expr(e);
        } else {
          out += "(empty)";
        }
        break;
      }
      case StmtKind::If: {
        auto* i = static_cast<const IfStmt*>(s);
        Open("if");
        Item(i->condition);
        out += ' ';
        Stmt(i->thenBranch);
        if (i->elseBranch) {
          out += ' ';
          Stmt(i->elseBranch);
        }
        out += ')';
        break;
      }
      case StmtKind::For: {
        auto* f = static_cast<const ForStmt*>(s);
        Open("for ");
        Stmt(f->init);
        Item(f->condition);
        Item(f->step);
        out += ' ';
        Stmt(f->body);
        out += ')';
        break;
      }
      case StmtKind::While: {
        auto* w = static_cast<const WhileStmt*>(s);
        Open("while");
        Item(w->condition);
        out += ' ';
        Stmt(w->body);
        out += ')';
        break;
      }
      case StmtKind::DoWhile: {
        auto* d = static_cast<const DoWhileStmt*>(s);
        Open("do ");
        Stmt(d->body);
        Item(d->condition);
        out += ')';
        break;
      }
      case StmtKind::Break: out += "(break)"; break;
      case StmtKind::Continue: out += "(continue)"; break;
      case StmtKind::Discard: out += "(discard)"; break;
      case StmtKind::Return: {
        auto* r = static_cast<const ReturnStmt*>(s);
        Open("return");
        if (r->value) Item(r->value);
        out += ')';
        break;
      }
    }
  }

  void Decl(const ast::Decl* d) {
    switch (d->kind) {
      case DeclKind::Var: {
        auto* v = static_cast<const VarDecl*>(d);
        Open(v->scope == VarScope::Parameter ? "param " : "var ");
        Qualifiers(v->qualifiers);
        Declarator(v->type, v->name, v->arraySizes, v->binding);
        if (v->initializer) {
          out += " =";
          Item(v->initializer);
        }
        out += ')';
        break;
      }
      case DeclKind::Struct: {
        auto* s = static_cast<const StructDecl*>(d);
        Open("struct ");
        out += s->name.empty() ? std::string_view("_") : s->name;
        for (const Field& field : s->fields) {
          out += " (";
          Qualifiers(field.qualifiers);
          Declarator(field.type, field.name, field.arraySizes, field.binding);
          out += ')';
        }
        out += ')';
        break;
      }
      case DeclKind::Typedef: {
        auto* t = static_cast<const TypedefDecl*>(d);
        Open("typedef ");
        Declarator(t->type, t->name, t->arraySizes, {});
        out += ')';
        break;
      }
      case DeclKind::Function: {
        auto* f = static_cast<const FunctionDecl*>(d);
        Open("func ");
        Qualifiers(f->qualifiers);
        out += f->returnType.spelling;
        out += ' ';
        out += f->name;
        out += " (";
        for (std::size_t i = 0; i < f->parameters.size(); ++i) {
          if (i) out += ' ';
          Decl(f->parameters[i]);
        }
        out += ')';
        Binding(f->returnBinding);
        if (f->body) {
          out += ' ';
          Stmt(f->body);
        }
        out += ')';
        break;
      }
    }
  }

 private:
  void Open(const char* head) {
    out += '(';
    out += head;
  }
  void Item(const ast::Expr* e) {
    out += ' ';
    Expr(e);
  }

  void Qualifiers(const ast::Qualifiers& q) {
    if (q.isExtern) out += "extern ";
    if (q.isShared) out += "shared ";
    if (q.isStatic) out += "static ";
    if (q.isInline) out += "inline ";
    if (q.isUniform) out += "uniform ";
    if (q.isVarying) out += "varying ";
    if (q.isVolatile) out += "volatile ";
    if (q.isConst) out += "const ";
    if (q.direction == Direction::In) out += "in ";
    if (q.direction == Direction::Out) out += "out ";
    if (q.direction == Direction::InOut) out += "inout ";
  }

  void Declarator(const TypeRef& type, std::string_view name,
                  const std::vector<ast::Expr*>& arraySizes, const ast::Binding& binding) {
    out += type.spelling;
    out += ' ';
    out += name;
    for (const ast::Expr* size : arraySizes) {
      out += '[';
      if (size) Expr(size);
      out += ']';
    }
    Binding(binding);
  }

  void Binding(const ast::Binding& binding) {
    if (!binding.semantic.empty()) {
      out += " : ";
      out += binding.semantic;
    }
    if (!binding.registerName.empty()) {
      out += " : register(";
      if (!binding.registerProfile.empty()) {
        out += binding.registerProfile;
        out += ", ";
      }
      out += binding.registerName;
      out += ')';
    }
  }
};

}  // namespace

std::string Print(const TranslationUnit& unit) {
  Printer printer;
  for (const Decl* d : unit.declarations) {
    printer.Decl(d);
    printer.out += '\n';
  }
  return std::move(printer.out);
}

std::string Print(const Expr* expr) {
  Printer printer;
  printer.Expr(expr);
  return std::move(printer.out);
}

std::string Print(const Stmt* stmt) {
  Printer printer;
  printer.Stmt(stmt);
  return std::move(printer.out);
}

}  // namespace quenvail::cgc::ast
