// Initialisers: lists against the declared type.
#include "checker.h"

#include <algorithm>
#include <utility>

namespace quenvail::cgc {

// Works in two passes: the first checks each value and looks for one narrower than an element, the
// second groups the values if it found one. False is returned only before the first pass, so the
// caller can check the elements itself without checking them twice; true also covers lists found
// to be wrong.
bool Checker::CheckPlainArrayList(ast::InitListExpr* list, const Type& target, int* sizeFromList) {
  const Type element = target.element();
  const int per = element.components();
  // Scalar elements take one value each and need no grouping, so they are left to the caller's
  // element-by-element loop.
  if (!element.isNumeric() || per == 1) return false;
  for (const ast::Expr* e : list->elements)
    if (ast::As<ast::InitListExpr>(e) || ast::As<ast::SamplerStateExpr>(e)) return false;
  bool flat = false;
  for (ast::Expr*& e : list->elements) {
    Type t = CheckExpr(e);
    if (t.isError()) return true;
    // One narrow value makes the whole list flat: with float2 elements per is 2, so { v, 0, 1 } is
    // flat even when v is a float2.
    flat = flat || (t.isNumeric() && !t.isMatrix() && t.components() < per);
  }
  const size_t size = target.arraySize;
  if (!flat) {
    if (sizeFromList)
      *sizeFromList = static_cast<int>(list->elements.size());
    else if (list->elements.size() != size) {
      diag_.Error(list->location, "initializer of " + Quoted(target) + " needs " +
                                      std::to_string(size) + " elements, not " +
                                      std::to_string(list->elements.size()));
      return true;
    }
    for (ast::Expr*& e : list->elements) Coerce(e, element);
    return true;
  }
  std::vector<ast::Expr*> groups;
  ast::InitListExpr* group = nullptr;
  int filled = 0;
  int components = 0;
  for (ast::Expr*& e : list->elements) {
    const Type& t = *e->type;
    // A value may not straddle two elements: with float3 elements, a float2 after a float2 gives 2
    // + 2 > 3 and is refused, even if the total would come out right.
    if (!t.isNumeric() || t.isMatrix() || filled + t.components() > per) {
      diag_.Error(e->location,
                  "initializer element of type " + Quoted(t) + " does not fit " + Quoted(element));
      return true;
    }
    if (!group) {
      group = unit_.Make<ast::InitListExpr>(e->location);
      Set(group, element);
      groups.push_back(group);
    }
    group->elements.push_back(e);
    group->height = static_cast<std::uint16_t>(std::max<int>(group->height, e->height + 1));
    filled += t.components();
    components += t.components();
    if (filled == per) {
      group = nullptr;
      filled = 0;
    }
  }
  // A group still open here is a partly filled last element: float2 k[2] = { 0, 1, 2 } leaves one
  // with a single component, and the message asks for 4 components, not 3.
  if (group || (!sizeFromList && groups.size() != size)) {
    const std::string declared = sizeFromList ? "'" + TypeName(element) + "[]'" : Quoted(target);
    const std::string needs =
        sizeFromList ? "a multiple of " + std::to_string(per) : std::to_string(size * per);
    diag_.Error(list->location, "initializer of " + declared + " needs " + needs +
                                    " components, not " + std::to_string(components));
    return true;
  }
  if (sizeFromList) *sizeFromList = static_cast<int>(groups.size());
  list->elements = std::move(groups);
  // The groups add a level between the list and its values.
  list->height = static_cast<std::uint16_t>(list->height + 1);
  return true;
}

void Checker::CheckTwoDimensionalList(ast::Expr*& slot, const Type& target) {
  auto* list = static_cast<ast::InitListExpr*>(slot);
  const Type row = target.arrayRow();
  const bool rows = std::any_of(list->elements.begin(), list->elements.end(),
                                [](const ast::Expr* e) { return ast::As<ast::InitListExpr>(e); });
  if (!rows) {
    Type all = target;
    // Without a row size the recursive call takes the one-dimensional path; otherwise it would
    // come straight back here.
    all.rowSize = 0;
    CheckInitializer(slot, all);
    // The recursive call typed the list as one-dimensional, so the declared type is put back.
    Set(list, target);
    return;
  }
  // arraySize counts the elements of all rows: float c[3][4] has 12, and 12 / 4 gives 3 rows.
  const size_t count = static_cast<size_t>(target.arraySize / target.rowSize);
  if (list->elements.size() != count) {
    diag_.Error(list->location, "initializer of " + Quoted(target) + " needs " +
                                    std::to_string(count) + " rows, not " +
                                    std::to_string(list->elements.size()));
    return;
  }
  std::vector<ast::Expr*> elements;
  for (ast::Expr*& e : list->elements) {
    auto* rowList = ast::As<ast::InitListExpr>(e);
    if (!rowList) {
      diag_.Error(e->location, "a row of " + Quoted(target) + " is given as a list");
      return;
    }
    const std::size_t errors = diag_.ErrorCount();
    CheckInitializer(e, row);
    // CheckInitializer returns nothing, so a risen error count is how a bad row shows; its
    // elements must not be spliced in, as their number may be wrong.
    if (diag_.ErrorCount() != errors) return;
    // Read only after the row's check, which may have regrouped it: each row of float2 c[2][2] = {
    // { 0, 1, 2, 3 }, { 4, 5, 6, 7 } } holds two elements by now, making four in all.
    elements.insert(elements.end(), rowList->elements.begin(), rowList->elements.end());
  }
  list->elements = std::move(elements);
  Set(list, target);
}

void Checker::CheckInitializer(ast::Expr*& slot, const Type& target, int* sizeFromList) {
  if (target.isError()) return;
  if (auto* state = ast::As<ast::SamplerStateExpr>(slot)) {
    if (!target.isSampler())
      diag_.Error(state->location, "sampler_state initializes a " + Quoted(target));
    Set(state, target);
    return;
  }
  auto* list = ast::As<ast::InitListExpr>(slot);
  if (!list) {
    CheckExpr(slot);
    Coerce(slot, target);
    return;
  }
  // Typed before its contents are checked, so that the list has a type on every early return
  // below.
  Set(list, target);
  auto countError = [&](size_t expected) {
    diag_.Error(list->location, "initializer of " + Quoted(target) + " needs " +
                                    std::to_string(expected) + " elements, not " +
                                    std::to_string(list->elements.size()));
  };
  if (target.isTwoDimensional()) return CheckTwoDimensionalList(slot, target);
  if (target.isArray()) {
    if (CheckPlainArrayList(list, target, sizeFromList)) return;
    if (sizeFromList) *sizeFromList = static_cast<int>(list->elements.size());
    // For `[]` the target already carries the list's length, so this can fail only for a declared
    // size.
    if (list->elements.size() != static_cast<size_t>(target.arraySize))
      return countError(target.arraySize);
    for (ast::Expr*& e : list->elements) CheckInitializer(e, target.element());
    return;
  }
  if (target.isStruct()) {
    const auto& fields = target.record->fields;
    if (list->elements.size() != fields.size()) return countError(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) CheckInitializer(list->elements[i], fields[i].type);
    return;
  }
  if (!target.isNumeric()) {
    diag_.Error(list->location, "an initializer list cannot initialize " + Quoted(target));
    return;
  }
  int components = 0;
  for (ast::Expr*& e : list->elements) {
    if (ast::As<ast::InitListExpr>(e) && target.isMatrix()) {
      CheckInitializer(e, Type::Vector(target.base, target.cols));
      // Counted even when the row was reported, so that a bad row does not also cause a message
      // about the total. For a float2x3, two rows add 3 + 3 = 6.
      components += target.cols;
      continue;
    }
    Type t = CheckExpr(e);
    if (t.isError()) return;
    if (!t.isNumeric() || t.isMatrix()) {
      diag_.Error(e->location, "initializer element of type " + Quoted(t));
      return;
    }
    components += t.components();
  }
  // Nothing is padded or cut: a float3 takes a float2 and a scalar (2 + 1), while a float4 refuses
  // { 0, 1, 2 }.
  if (components != target.components()) {
    diag_.Error(list->location, "initializer of " + Quoted(target) + " needs " +
                                    std::to_string(target.components()) + " components, not " +
                                    std::to_string(components));
  } else if (target.isRowArray() && !IsRowsOrComponents(list->elements, target)) {
    // The count alone would accept { 1, int2(2, 3), 4 } for an int2x2, but the generator closes a
    // row only where the running count is a multiple of cols, so a vector across two rows would
    // break its grouping.
    diag_.Error(list->location,
                "initializer of " + Quoted(target) + " takes its components or its rows");
  }
}

void Checker::CheckVariableInitializer(ast::VarDecl* var, const Type& t) {
  bool isConst = var->qualifiers.isConst;
  if (!var->initializer) {
    if (isConst)
      diag_.Error(var->location, "const '" + std::string(var->name) + "' has no initializer");
    return;
  }
  const bool unsized = var->arraySizes.size() == 1 && !var->arraySizes[0];
  int size = 0;
  {
    const WalkGuard guard(walk_);
    walk_.initializingConst = isConst;
    CheckInitializer(var->initializer, t, unsized ? &size : nullptr);
  }
  // `[]` took the list's length as a first guess; a flat list makes fewer elements.
  if (unsized && size > 0 && size != t.arraySize) {
    // For float2 k[] = { 0, 1, 2, 3 } the guess is 4 and the list makes 2. Variable and list are
    // both retyped, because the generator writes an array size from each. A size still 0 means no
    // list set it, and the guess stands.
    Type sized = t;
    sized.arraySize = size;
    var->resolvedType = Keep(sized);
    Set(var->initializer, sized);
  }
}

}  // namespace quenvail::cgc
