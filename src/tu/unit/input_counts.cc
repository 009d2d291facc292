// How many of a tensor-unit operator's inputs one unit takes: the operator lists the inputs of
// its units one unit after the other, each unit's side inputs (index and table tensors, custom
// bases, slice source masks, per-slice paddings) last.
#include <algorithm>
#include <variant>

#include "tu/unit/tensor_unit.h"

namespace npu::tu {

namespace {

std::uint64_t fetch_mode_side_inputs(const FetchMode& mode) {
  if (std::holds_alternative<fetch_mode::IndirectLoop>(mode.value)) return 1;
  if (std::holds_alternative<fetch_mode::TableLookUp>(mode.value)) return 2;
  if (std::holds_alternative<fetch_mode::MultipleTableLookUp>(mode.value)) return 2;
  return 0;
}

bool paddings_differ_per_slice(const FetchPadding& padding) {
  const auto* per_slice = std::get_if<fetch_padding::PerSlice>(&padding.value);
  if (per_slice == nullptr || per_slice->inner.empty()) return false;
  const SlicePadding& first = per_slice->inner.front();
  return std::any_of(per_slice->inner.begin(), per_slice->inner.end(),
                     [&](const SlicePadding& p) { return !(p == first); });
}

}  // namespace

base::Result<std::uint64_t> TensorUnit::side_input_count() const {
  std::uint64_t count = fetch_mode_side_inputs(fetch_sequencer.fetch_mode);
  if (fetch_sequencer.custom_bases) ++count;
  if (commit_unit.custom_bases) ++count;
  if (NPU_TRY(fetch_network.slice_source_masks())) ++count;
  if (paddings_differ_per_slice(fetch_sequencer.padding)) ++count;
  return count;
}

base::Result<std::uint64_t> TensorUnit::input_count() const {
  std::uint64_t count = 1 + NPU_TRY(side_input_count());
  if (load_tensor_register_file) ++count;
  if (vector_register_file_unit) ++count;
  return count;
}

}  // namespace npu::tu
