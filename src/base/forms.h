#pragma once
// Compiling a described type's forms once. The debug, JSON and reader engines are templates: a
// file that prints, writes or reads a value instantiates them for the value's type and, through
// its fields, for every type nested in it. For a type used in many files, declare its three
// forms in its header and define them once, in its own .cc:
//
//   // shape.h, after the type, in the type's namespace
//   NPU_DECLARE_FORMS(TensorShape)
//   // shape.cc, in the same namespace, with base/forms_impl.h included
//   NPU_DEFINE_FORMS(TensorShape)
//
// The declared overloads are the engines' hand-written hooks (found by argument-dependent
// lookup), so every other file calls them instead of instantiating the engines; their
// definitions run the description-driven forms, byte for byte what the engines would produce.
// This header pulls in only forward declarations.

#include "base/json_value.h"

namespace npu::base {
class DebugFormatter;
class JsonWriter;
}  // namespace npu::base

#define NPU_DECLARE_FORMS(T)                                                               \
  void debug_fmt(::npu::base::DebugFormatter& f, const T& value);                          \
  void write_json(::npu::base::JsonWriter& w, const T& value);                             \
  ::npu::base::Result<T, ::npu::base::FromValueError> read_json(                           \
      const ::npu::base::JsonValue& value, ::npu::base::Tag<T>);
