// Cg's types: scalars, vectors, matrices, samplers, structs and arrays of one or two dimensions,
// and the implicit conversions between them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quenvail/cgc/diagnostics.h"

namespace quenvail::cgc {

// Enumerators grouped a line per kind.
// clang-format off
enum class BaseType : std::uint8_t {
  Void, Bool, Int, Fixed, Half, Float,  // numeric ones in order of rank
  Sampler1D, Sampler2D, Sampler3D, SamplerCube, SamplerRect,
  Struct, Error
};
// clang-format on

struct StructType;

struct Type {
  BaseType base = BaseType::Void;
  std::uint8_t rows = 0;  // matrix rows; 0 for anything but a matrix
  std::uint8_t cols = 0;  // vector size or matrix columns; 0 for a scalar
  // A two-dimensional array's inner size (at most 255, so that a Type stays 16 bytes):
  // float2 c[4][3] has arraySize 12 and rowSize 3, its elements held row after row (GLSL 3.30
  // has no arrays of arrays: vec2 c[12]).
  std::uint8_t rowSize = 0;
  int arraySize = 0;                   // element count (of both dimensions); 0 when not an array
  const StructType* record = nullptr;  // BaseType::Struct only

  static constexpr Type Scalar(BaseType b) { return Type{b, 0, 0, 0, 0, nullptr}; }
  static constexpr Type Vector(BaseType b, int n) {
    return Type{b, 0, static_cast<std::uint8_t>(n), 0, 0, nullptr};
  }
  static constexpr Type Matrix(BaseType b, int r, int c) {
    return Type{b, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(c), 0, 0, nullptr};
  }
  static constexpr Type ErrorType() { return Type{BaseType::Error, 0, 0, 0, 0, nullptr}; }

  bool isError() const { return base == BaseType::Error; }
  bool isVoid() const { return base == BaseType::Void && arraySize == 0; }
  bool isArray() const { return arraySize > 0; }
  bool isNumeric() const { return base >= BaseType::Bool && base <= BaseType::Float && !isArray(); }
  bool isFloatBase() const { return base >= BaseType::Fixed && base <= BaseType::Float; }
  bool isSampler() const { return base >= BaseType::Sampler1D && base <= BaseType::SamplerRect; }
  bool isStruct() const { return base == BaseType::Struct; }
  bool isMatrix() const { return rows > 0; }
  bool isVector() const { return rows == 0 && cols > 0; }
  bool isScalar() const { return rows == 0 && cols == 0; }
  // Scalars and one-component vectors behave alike in every expression.
  bool isScalarLike() const { return isNumeric() && components() == 1 && !isMatrix(); }
  int components() const { return isMatrix() ? rows * cols : (cols == 0 ? 1 : cols); }
  Type element() const {
    Type t = *this;
    t.arraySize = 0;
    t.rowSize = 0;
    return t;
  }
  bool isTwoDimensional() const { return rowSize > 0; }
  // The type of c[i] for a two-dimensional c: one of its rows.
  Type arrayRow() const {
    Type t = *this;
    t.arraySize = rowSize;
    t.rowSize = 0;
    return t;
  }
  // An int or bool matrix of at least two rows and columns: GLSL has no such matrices, so it
  // is held as an array of its rows (int3x3 as ivec3[3]).
  bool isRowArray() const { return rows > 1 && cols > 1 && !isFloatBase(); }
  Type withBase(BaseType b) const {
    Type t = *this;
    t.base = b;
    return t;
  }

  bool operator==(const Type& o) const {
    return base == o.base && rows == o.rows && cols == o.cols && arraySize == o.arraySize &&
           record == o.record && rowSize == o.rowSize;
  }
};

struct StructField {
  std::string_view name;
  Type type;
  std::string_view semantic;      // empty when none
  std::string_view registerName;  // "s2" of register(s2); empty when none
  bool isUniform = false;         // declared uniform: a uniform member of a varying struct
  SourceLocation location;        // where the member is declared (its own file)
};

struct StructType {
  std::string_view name;
  std::vector<StructField> fields;  // in declaration order; appended by Add alone

  // Appends a member; false when the struct has one of that name already (both are kept, and
  // the first is the one found).
  bool Add(const StructField& field);
  // The index in `fields` of the member named `field`, or -1.
  int indexOf(std::string_view field) const;
  const StructField* find(std::string_view field) const;

 private:
  // Members by name once there are more than kSearched of them: searching a few names costs
  // less than hashing one, and most structs have a few.
  static constexpr std::size_t kSearched = 16;
  std::unordered_map<std::string_view, int> byName_;
};

// A sampler, or a struct with a sampler among its members (at any depth, arrays included).
bool HoldsSamplers(const Type& t);
// A struct with a member declared uniform, or a sampler member (at any depth).
bool HoldsUniformMembers(const Type& t);

// Cg spelling: "float4x4", "half3", "sampler2D", a struct's name, "float[3]".
std::string TypeName(const Type& t);
// The GLSL type that holds a value of t (no array suffix): a Cg floatRxC is GLSL matRxC, whose
// column i holds row i of the Cg matrix.
std::string_view GlslTypeName(const Type& t);
// GLSL spelling of the element type of a numeric type: "float", "int", "bool".
std::string_view GlslScalarName(BaseType b);

// How a value of one type becomes another without a cast, by increasing cost.
enum class Conversion : std::uint8_t {
  Exact,       // same type (float1 and float count as the same)
  Precision,   // among half, fixed, float
  BaseChange,  // bool, int and the float types among each other
  Splat,       // scalar to vector or matrix
  Truncate,    // a longer vector or a bigger matrix to a smaller one (a warning)
  None         // not implicitly convertible
};

Conversion ImplicitConversion(const Type& from, const Type& to);
// An explicit cast allows what ImplicitConversion allows, and struct-free reshaping between
// equally many components.
bool CastAllowed(const Type& from, const Type& to);
int ConversionCost(Conversion c);

// The base of an arithmetic result: the higher of the two ranks, int and bool meeting float
// giving float.
BaseType ArithmeticBase(BaseType a, BaseType b);

}  // namespace quenvail::cgc
