#pragma once
// Internal to the multi-shape axis operations: variant accessors, the in-place forms of the
// fallible operations (which may leave their target half-edited on failure and so are only
// called on copies), and the copy-and-commit wrapper the public forms use.

#include <optional>
#include <utility>

#include "ir_common/multi_shape/axis_ops.h"

namespace npu::ir_common::axis_core {

inline multi_shape_axis::Axis* as_plain(MultiShapeAxis& a) {
  return std::get_if<multi_shape_axis::Axis>(&a.value);
}
inline const multi_shape_axis::Axis* as_plain(const MultiShapeAxis& a) {
  return std::get_if<multi_shape_axis::Axis>(&a.value);
}
inline multi_shape_axis::Pack* as_pack(MultiShapeAxis& a) {
  return std::get_if<multi_shape_axis::Pack>(&a.value);
}
inline const multi_shape_axis::Pack* as_pack(const MultiShapeAxis& a) {
  return std::get_if<multi_shape_axis::Pack>(&a.value);
}
inline multi_shape_axis::UnSlide* as_unslide(MultiShapeAxis& a) {
  return std::get_if<multi_shape_axis::UnSlide>(&a.value);
}
inline const multi_shape_axis::UnSlide* as_unslide(const MultiShapeAxis& a) {
  return std::get_if<multi_shape_axis::UnSlide>(&a.value);
}
inline bool is_dummy_kind(const AxisKind& kind) {
  return std::holds_alternative<axis_kind::Dummy>(kind.value);
}

base::Status slice(MultiShapeAxis& axis, Packing* packing, std::uint64_t offset_diff,
                   std::uint64_t new_size);
base::Status slice(PaddedAxes& sub_shape, Packing* packing, std::uint64_t offset_diff,
                   std::uint64_t new_size);
base::Result<AxisList> noop_slice(AxisList axes, AxisList accumulated, Packing* packing,
                                  std::uint64_t offset, std::uint64_t size);
base::Result<AxisList> stride(MultiShapeAxis& axis, Packing* packing, std::uint64_t factor);
base::Result<AxisList> stride(AxisList& axes, Packing* packing, std::uint64_t factor);
base::Result<MultiShapeAxis> split(MultiShapeAxis& axis, std::uint64_t inner_size, Packing* packing,
                                   const std::vector<AxisTagLabel>& forget,
                                   const std::optional<AxisTagLabel>& outer_label,
                                   const std::optional<AxisTagLabel>& inner_label);

// Runs `op(work, work_packing)` on copies of `target` and of the packing register and commits
// both only when it succeeds.
template <class Target, class Op>
auto transact(Target& target, Packing* packing, Op&& op) {
  Target work = target;
  std::optional<Packing> work_packing;
  if (packing != nullptr) work_packing = *packing;
  auto result = op(work, work_packing ? &*work_packing : nullptr);
  if (result.has_value()) {
    target = std::move(work);
    if (packing != nullptr) *packing = std::move(*work_packing);
  }
  return result;
}

}  // namespace npu::ir_common::axis_core
