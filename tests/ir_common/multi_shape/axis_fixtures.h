#pragma once
// Small builders for multi-shape axis tests.

#include <gtest/gtest.h>

#include <string>

#include "base/panic.h"
#include "ir_common/multi_shape/axis_ops.h"

namespace npu::ir_common::testing {

// No labels to keep, for the splits that take a list of them.
inline const std::vector<AxisTagLabel> kNoLabels;

// A plain Orig axis tagged {label, stride}.
inline MultiShapeAxis plain(const char* label, std::uint64_t size, std::uint64_t stride = 1,
                            std::uint64_t offset = 0, std::vector<AxisAlias> aliases = {}) {
  return MultiShapeAxis::plain({axis_kind::Orig{}}, AxisTag::label_stride(label, stride), offset,
                               size, std::move(aliases));
}

inline MultiShapeAxis dummy(const char* label, std::uint64_t size, std::uint64_t stride = 1) {
  return MultiShapeAxis::plain({axis_kind::Dummy{}}, AxisTag::label_stride(label, stride), 0, size);
}

inline MultiShapeAxis packed(std::uint64_t lpad, AxisList axes, std::uint64_t rpad,
                             std::vector<AxisAlias> aliases = {}) {
  return MultiShapeAxis::pack(PaddedAxes{lpad, std::move(axes), rpad}, std::move(aliases));
}

inline MultiShapeAxis unslid(std::vector<UnSlideWindow> windows,
                             std::vector<AxisAlias> aliases = {}) {
  return MultiShapeAxis::unslide(std::move(windows), std::move(aliases));
}

inline std::string text(const AxisList& axes) {
  std::string out = "[";
  display_joined(out, axes, ", ");
  return out + "]";
}

// The message of the panic `f` raises; fails the test when it does not panic.
template <class F>
std::string panic_text(F&& f) {
  try {
    f();
  } catch (const base::Panic& panic) {
    return panic.message();
  }
  ADD_FAILURE() << "no panic";
  return "";
}

// Runs an operation expected to fail and checks that neither the axis nor the packing register
// changed; returns the error text.
template <class Target, class Op>
std::string error_leaving_unchanged(Target& target, Packing* packing, Op&& op) {
  const Target before = target;
  const std::optional<Packing> packing_before =
      packing != nullptr ? std::optional<Packing>(*packing) : std::nullopt;
  auto result = op(target, packing);
  EXPECT_TRUE(result.is_error());
  EXPECT_EQ(target, before);
  if (packing != nullptr) {
    EXPECT_EQ(*packing, *packing_before);
  }
  return result.is_error() ? result.error().message() : "";
}

}  // namespace npu::ir_common::testing
