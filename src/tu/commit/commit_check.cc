// The commit unit's check and the derivation of its sequencer configuration: the projection of
// the written stream onto the SRAM layout, turned into bytes, split into loops over the
// contiguous run and the commits of one hardware commit size, at most eight levels.
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/check.h"
#include "base/checked.h"
#include "base/int_math.h"
#include "config/global_config.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/projection.h"
#include "ir_common/shapes/strided_axes.h"
#include "ir_common/shapes/strided_layout.h"
#include "tu/commit/commit_unit.h"
#include "tu/commit/element_counts.h"
#include "tu/commit/messages.h"
#include "tu/common/sequencer_params.h"

namespace npu::tu {

namespace {

namespace msg = commit_message;
using ir_common::AxisClass;
using ir_common::AxisTag;
using ir_common::TagSizeStride;

// Runs beyond this many bytes are refused before the commit count is factored: no slice holds
// one, and the trial division stays short.
constexpr std::uint64_t kMaxCommitRun = std::uint64_t{1} << 48;
constexpr std::uint64_t kMaxLoopSize = 65535;

bool commit_contains(const std::vector<std::uint64_t>& values, std::uint64_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

std::string commit_axes_text(const std::vector<TagSizeStride>& axes, std::int64_t base) {
  return ir_common::to_string(ir_common::AxesBase{axes, base});
}

// Step 1: the sliced stream projected onto the output layout, in output elements.
base::Result<ir_common::AxesBase> commit_projection(const CommitUnit& unit,
                                                    std::uint64_t elements_per_word) {
  ir_common::MultiShape stream = unit.sliced_shape;
  ir_common::MultiShape ram = unit.output_shape;
  for (AxisClass axis_class : ir_common::classes(stream)) {
    NPU_TRY(ir_common::unpack_class(stream, axis_class));
  }
  for (AxisClass axis_class : ir_common::classes(ram)) {
    NPU_TRY(ir_common::unpack_class(ram, axis_class));
  }
  ir_common::StridedShape projected = NPU_TRY(ir_common::project_class_for_write(
      std::move(ram), stream, AxisClass::InSlice, elements_per_word));
  auto base = base::try_narrow<std::int64_t>(projected.offset);
  if (!base) NPU_BAIL(msg::kBaseOverflow, projected.offset);
  return ir_common::AxesBase{std::move(projected.axes), *base};
}

// Step 3: the projection in bytes; the undefined 4-bit layouts are reported, not stopped on.
base::Result<ir_common::AxesBase> commit_bytes(ir_common::AxesBase projection,
                                               const ir_common::ElementType& type) {
  const std::uint64_t bits = NPU_TRY(element_bit_width(type));
  if (bits == 4 && (projection.axes.empty() || projection.axes.back().size % 2 != 0)) {
    NPU_BAIL(msg::kNoNibbleLayout, ir_common::to_string(projection));
  }
  // The base comes from an unsigned offset: never negative.
  ir_common::StridedShape shape{std::move(projection.axes),
                                static_cast<std::uint64_t>(projection.base)};
  ir_common::to_byte_layout(shape, bits);
  auto base = base::try_narrow<std::int64_t>(shape.offset);
  if (!base) NPU_BAIL(msg::kBaseOverflow, shape.offset);
  return ir_common::AxesBase{std::move(shape.axes), *base};
}

bool commit_dummy_label(const AxisTag& tag) {
  const ir_common::AxisTagLabel* label = tag.label_ptr();
  return label != nullptr && label->inner.starts_with("dummy");
}

// Step 8: the smallest factor of `count` up to its square root, or none for a prime.
std::optional<std::uint64_t> commit_smallest_factor(std::uint64_t count) {
  if (count % 2 == 0) return 2;
  if (count % 3 == 0) return 3;
  for (std::uint64_t p = 5; p <= count / p; p += 2) {
    if (count % p == 0) return p;
  }
  return std::nullopt;
}

}  // namespace

base::Result<CommitSfrConfig> CommitUnit::sfr_config(std::uint64_t base_address) const {
  const config::Config& config = config::global_config();
  const std::uint64_t word = config.sram_access_width;
  if (word == 0) NPU_BAIL(msg::kNoSramWord);
  const ir_common::ElementType out_type = output_element_type();
  const std::uint64_t elements_per_word = NPU_TRY(elements_in_bytes(out_type, word));
  if (elements_per_word == 0) NPU_BAIL(msg::kNoSramWord);

  // 1-2. Projection without zero strides.
  const ir_common::AxesBase projection = NPU_TRY(commit_projection(*this, elements_per_word));
  for (const TagSizeStride& axis : projection.axes) {
    if (axis.size != 1 && axis.stride == 0) {
      std::string text(msg::kZeroStride);
      display(text, *this);
      text += " \n";
      ir_common::display(text, projection);
      return base::make_error(std::move(text));
    }
  }

  // 3-4. Bytes and the base address.
  ir_common::AxesBase walk = NPU_TRY(commit_bytes(projection, out_type));
  const auto offset = base::try_mul(base_address, word);
  const auto shifted = offset ? base::try_narrow<std::int64_t>(*offset) : std::nullopt;
  const auto based = shifted ? base::try_add(walk.base, *shifted) : std::nullopt;
  if (!based) NPU_BAIL(msg::kBaseOverflow, base_address);
  walk.base = *based;

  // 5. The split point: the contiguous innermost run, behind every sparse axis.
  std::vector<TagSizeStride>& axes = walk.axes;
  const std::size_t split =
      std::max(ir_common::count_outer_axes(axes), ir_common::sparse_prefix_len(axes));
  if (split >= axes.size()) NPU_BAIL(msg::kSparseInnermost, commit_axes_text(axes, walk.base));
  const auto signed_run = base::try_mul(static_cast<std::int64_t>(axes[split].size), axes[split].stride);
  if (!signed_run || *signed_run <= 0) {
    NPU_BAIL(msg::kRunNotPositive, signed_run ? fmt::format("{}", *signed_run) : "too many");
  }
  std::uint64_t run = static_cast<std::uint64_t>(*signed_run);
  axes.erase(axes.begin() + static_cast<std::ptrdiff_t>(split), axes.end());

  // 6. A run behind nothing but dummy axes is rounded up to whole words.
  if (std::all_of(axes.begin(), axes.end(),
                  [](const TagSizeStride& axis) { return commit_dummy_label(axis.tag); })) {
    const auto rounded = base::try_mul(base::div_ceil(run, word), word);
    if (!rounded) NPU_BAIL(msg::kInfeasible, run);
    run = *rounded;
  }

  // 7. The commit size.
  const std::uint64_t ratio = conversion_ratio(conversion);
  const std::uint64_t g = base::gcd(run, commit_in_size / ratio);
  std::uint64_t commit_size = 0;
  if (std::holds_alternative<execution_context::Sub>(execution_context.value)) {
    if (g % word == 0) commit_size = word;
  } else {
    std::vector<std::uint64_t> sizes = config.commit_sizes(num_channels());
    for (auto it = sizes.rbegin(); it != sizes.rend(); ++it) {
      if (*it != 0 && g % *it == 0) {
        commit_size = *it;
        break;
      }
    }
  }
  if (commit_size == 0) NPU_BAIL(msg::kNotAligned, input_shape, commit_in_size);

  // 8. The commit count, factored into loops of at most 65535.
  std::uint64_t count = run / commit_size;
  if (run > kMaxCommitRun) NPU_BAIL(msg::kInfeasible, count);
  while (count > kMaxLoopSize) {
    const std::optional<std::uint64_t> factor = commit_smallest_factor(count);
    if (!factor) NPU_BAIL(msg::kInfeasible, count);
    count /= *factor;
    axes.push_back(TagSizeStride{AxisTag::none(), *factor,
                                 static_cast<std::int64_t>(commit_size * count)});
  }
  axes.push_back(TagSizeStride{AxisTag::none(), count, static_cast<std::int64_t>(commit_size)});

  // 9. Only sparse tags stay; the axes behind the outermost merge.
  std::vector<ir_common::AxisSelector> sparse;
  for (const TagSizeStride& axis : axes) {
    if (axis.tag.is<ir_common::axis_tag::SparseLabelStride>()) {
      sparse.push_back(ir_common::AxisSelector::tag(axis.tag));
    }
  }
  ir_common::keep_selected_tags(axes, sparse);
  const ir_common::AxisSelector outermost = ir_common::AxisSelector::index(0);
  ir_common::merge_between_selected(axes, true, std::span(&outermost, 1), std::nullopt);

  // 10-11. Whole commits and word strides.
  if (commit_in_size % (commit_size * ratio) != 0) {
    NPU_BAIL(msg::kStepTen, commit_in_size, commit_size, name(conversion));
  }
  for (const TagSizeStride& axis : axes) {
    if (axis.stride % static_cast<std::int64_t>(word) != 0) NPU_BAIL(msg::kStrideMultiple, word);
  }

  // 12-13. The sequencer parameters.
  SequencerParams<std::uint32_t> params = NPU_TRY(to_sequencer_params<std::uint32_t>(walk));
  return CommitSfrConfig{params.iteration_config, params.indexer_config, commit_in_size,
                         commit_size, slice_bitmap, std::move(walk)};
}

base::Status CommitUnit::check() const {
  const config::Config& config = config::global_config();
  const std::uint64_t channels = num_channels();
  const ir_common::ElementType out_type = output_element_type();

  // 1. Whole fetch-network widths of data. The divisor is the width of a record's element type:
  // every kind has one, and a zero would be this check's report, not a division by zero.
  const std::optional<std::uint64_t> width_elements = base::try_div(
      std::uint64_t{config.fetch_network_width} * 8,
      static_cast<std::uint64_t>(input_element_type.codegen_size_in_bits()));
  if (!width_elements) NPU_BAIL(msg::kNoBitWidth, input_element_type.to_string());
  const auto data_width = base::try_mul(*width_elements, channels);
  // A slice volume beyond 64 bits is no whole number of widths: a wrapped one could be.
  const base::Result<std::uint64_t> slice_volume = ir_common::try_in_slice_volume(input_shape);
  if (!data_width || *data_width == 0 || !slice_volume || *slice_volume % *data_width != 0) {
    NPU_BAIL(msg::kSliceVolume, input_shape);
  }

  // 2. The tail alignment in whole SRAM words.
  const std::uint64_t per_word = NPU_TRY(elements_in_bytes(out_type, config.sram_access_width));
  if (per_word == 0 || output_tail_shape_alignment % per_word != 0) {
    NPU_BAIL(msg::kTailAlignment, output_tail_shape_alignment);
  }

  // 3. A sequencer configuration exists.
  base::Result<CommitSfrConfig> sfr = sfr_config(0);
  if (sfr.is_error()) return std::move(sfr).error().context(std::string(msg::kTrySfrConfig));

  // 4-5. The commit input size.
  if (!commit_contains(config::Config::commit_in_sizes(channels), commit_in_size)) {
    NPU_BAIL(msg::kCommitInSize, commit_in_size);
  }
  const std::uint64_t ratio = conversion_ratio(conversion);
  const std::uint64_t word = config.sram_access_width;
  if (word == 0 || commit_in_size % (word * ratio) != 0) {
    NPU_BAIL(msg::kCommitInSizeMultiple, commit_in_size, word, ratio);
  }

  if (std::holds_alternative<execution_context::Sub>(execution_context.value)) {
    // 6. Shape packing, without conversion.
    if (valid_count != 0) {
      const base::Result<std::uint64_t> tail = bytes_of_elements(out_type, valid_count);
      if (tail.is_error() || *tail > kMaxLoopSize) NPU_BAIL(msg::kTailTooLarge);
    }
    if (conversion != CommitConversion::NoCommitConversion) NPU_BAIL(msg::kSubConversion);
    return {};
  }
  // 7. No shape packing, a hardware commit size, conversions from Float32 only.
  if (valid_count != 0) NPU_BAIL(msg::kMainPacking, valid_count);
  if (!commit_contains(config.commit_sizes(channels), word)) NPU_BAIL(msg::kCommitSize, word);
  if (conversion != CommitConversion::NoCommitConversion &&
      input_element_type.kind() != ir_common::ElementKind::Float32) {
    NPU_BAIL(msg::kConversionInput, name(conversion));
  }
  return {};
}

}  // namespace npu::tu
