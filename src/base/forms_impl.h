/*
 * Turns a type's field description into the bodies of its three hooks, each handing over directly
 * to the matching engine's description-driven routine.
 */
#pragma once
// The definitions behind NPU_DECLARE_FORMS (base/forms.h): include this in the one .cc that
// compiles a type's forms.

#include "base/debug.h"
#include "base/forms.h"
#include "base/from_value.h"
#include "base/json_writer.h"

// The reader must call read_described and not from_value: from_value prefers a read_json hook, so
// it would pick the one defined here and re-enter it until the depth limit refused the value.
#define NPU_DEFINE_FORMS(T)                                                                \
  void debug_fmt(::npu::base::DebugFormatter& f, const T& value) {                         \
    ::npu::base::debug_detail::write_described(f, value);                                  \
  }                                                                                        \
  void write_json(::npu::base::JsonWriter& w, const T& value) {                            \
    ::npu::base::json_write_detail::write_described(w, value);                             \
  }                                                                                        \
  ::npu::base::Result<T, ::npu::base::FromValueError> read_json(                           \
      const ::npu::base::JsonValue& value, ::npu::base::Tag<T>) {                          \
    return ::npu::base::json_read_detail::read_described<T>(value);                        \
  }
