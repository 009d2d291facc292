/*
 * Expands each operation table several times, so that enumerators, names, mnemonics and element
 * classes share one row order and an enumerator's number indexes every array. Mnemonic and class
 * lookups check that number against the array size first. The helper macros are undefined again
 * once the last enumeration is declared.
 */
#pragma once
// The vector engine's operation kinds (ve_op_tables.h): the enumerations with their names (the
// JSON form, the reader's and the debug form's text), printed mnemonics and element classes.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "ir/kernels/ve_op_tables.h"
#include "ir_common/types/display.h"

namespace npu::ir {

// Whether an operation computes on integer (RawInt32) or floating (Float32) values.
enum class VeElementClass { Int, Float };

// The trailing dots let these row macros take both the two-column and the three-column tables.
#define NPU_VE_ENUMERATOR(name, ...) name,
#define NPU_VE_NAME(name, ...) #name,
#define NPU_VE_MNEMONIC(name, mnemonic, ...) std::string_view(mnemonic),
// Needs the third column, so it fits only the binary and local-reduce tables.
#define NPU_VE_CLASS(name, mnemonic, element_class) VeElementClass::element_class,

// Array sizes follow the row count. AddF is number 17 of VeBinaryOp, so its mnemonic is entry 17,
// "+"; the table ends at 29, and a value cast from 30 or from a negative number gets the
// placeholder text.
#define NPU_VE_DECLARE_OP_ENUM(Type, TABLE)                                             \
  enum class Type { TABLE(NPU_VE_ENUMERATOR) };                                        \
  constexpr auto enum_names(Type) { return std::array{TABLE(NPU_VE_NAME)}; }           \
  inline constexpr std::array kMnemonicsOf##Type{TABLE(NPU_VE_MNEMONIC)};             \
  constexpr std::string_view mnemonic(Type op) {                                      \
    auto index = static_cast<std::size_t>(op);                                         \
    return index < kMnemonicsOf##Type.size() ? kMnemonicsOf##Type[index]               \
                                              : std::string_view("<invalid>");         \
  }                                                                                    \
  void display(std::string& out, Type op);

// Has to come after the enumeration of the same Type, which the function takes as its parameter. A
// value past the table reports Float, so the result alone does not reveal an invalid operation.
#define NPU_VE_DECLARE_OP_CLASSES(Type, TABLE)                                          \
  inline constexpr std::array kElementClassesOf##Type{TABLE(NPU_VE_CLASS)};            \
  constexpr VeElementClass element_class(Type op) {                                   \
    auto index = static_cast<std::size_t>(op);                                         \
    return index < kElementClassesOf##Type.size() ? kElementClassesOf##Type[index]     \
                                                  : VeElementClass::Float;             \
  }

NPU_VE_DECLARE_OP_ENUM(VeBinaryOp, NPU_VE_BINARY_OPS)
NPU_VE_DECLARE_OP_CLASSES(VeBinaryOp, NPU_VE_BINARY_OPS)
NPU_VE_DECLARE_OP_ENUM(VeUnaryOp, NPU_VE_UNARY_OPS)
NPU_VE_DECLARE_OP_ENUM(VeLocalReduceOp, NPU_VE_LOCAL_REDUCE_OPS)
NPU_VE_DECLARE_OP_CLASSES(VeLocalReduceOp, NPU_VE_LOCAL_REDUCE_OPS)
NPU_VE_DECLARE_OP_ENUM(VeGlobalReduceOp, NPU_VE_GLOBAL_REDUCE_OPS)
NPU_VE_DECLARE_OP_ENUM(VeCompareOp, NPU_VE_COMPARE_OPS)
NPU_VE_DECLARE_OP_ENUM(VeFmaOp, NPU_VE_FMA_OPS)

#undef NPU_VE_DECLARE_OP_CLASSES
#undef NPU_VE_DECLARE_OP_ENUM
#undef NPU_VE_CLASS
#undef NPU_VE_MNEMONIC
#undef NPU_VE_NAME
#undef NPU_VE_ENUMERATOR

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::VeBinaryOp);
NPU_DISPLAY_FORMATTER(npu::ir::VeUnaryOp);
NPU_DISPLAY_FORMATTER(npu::ir::VeLocalReduceOp);
NPU_DISPLAY_FORMATTER(npu::ir::VeGlobalReduceOp);
NPU_DISPLAY_FORMATTER(npu::ir::VeCompareOp);
NPU_DISPLAY_FORMATTER(npu::ir::VeFmaOp);
