// The check of a tensor-unit contraction against the hardware of global_config(): seventeen rules
// in a fixed order, the first failing one reported. Products of sizes use checked arithmetic; a
// product past 64 bits, an element type without the width a rule needs, or a capacity with no
// value fails that rule with its own message.

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <vector>

#include "base/checked.h"
#include "base/debug.h"
#include "base/trace.h"
#include "config/global_config.h"
#include "ir/kernels/ein_ops.h"
#include "ir/ops/tactic/contraction_axis_queries.h"
#include "ir/ops/tactic/tu_contraction.h"
#include "ir/ops/tactic/tu_contraction_messages.h"
#include "ir_common/types/display.h"
#include "tu/common/widths.h"
#include "tu/compute/dpe_modes.h"

namespace npu::ir {

// Named rather than anonymous: unity builds batch this file with others.
namespace contraction_check {

namespace msg = contraction_message;

using Groups = std::initializer_list<const Axes*>;

// An empty group passes whatever the predicate, so a rule never demands that a group has axes. A
// rule that needs one must test for emptiness itself, as shift_reuse_accepted does for
// dpe_reg_tile.
template <class Pred>
bool every_axis(Groups groups, Pred pred) {
  for (const Axes* group : groups) {
    if (!std::all_of(group->axes.begin(), group->axes.end(), pred)) return false;
  }
  return true;
}

// The default argument is evaluated where the function is called, so the report carries the
// location of the failing rule rather than of this helper. Wrapping it in another helper without
// passing the location on would lose that.
base::ErrorReport contraction_error(
    std::string_view message, std::source_location location = std::source_location::current()) {
  return base::ErrorReport(std::string(message), location);
}

// The flag's runs over the partitioning groups, each run of equal values merged into one, must
// be (f), (t), (f, t), (t, f) or (f, t, f).
bool partitioning_pattern_accepted(const TuContraction& c, bool TuContractionAxis::*flag) {
  std::vector<bool> runs;
  for (const Axes* group : {&c.slice_dummy, &c.pe, &c.slice, &c.gat}) {
    for (const TuContractionAxis& axis : group->axes) {
      // A value is stored only when it differs from the last one, so the stored runs strictly
      // alternate: flags f f t t f become (f, t, f).
      if (runs.empty() || runs.back() != axis.*flag) runs.push_back(axis.*flag);
    }
  }
  // Because runs alternate, their number and first value determine the whole pattern. Three runs
  // starting with false can only be (f, t, f), while (t, f, t) is refused. No runs at all, when
  // the four groups are empty, is refused too.
  return runs.size() == 1 || runs.size() == 2 || (runs.size() == 3 && !runs[0]);
}

// Rules 1 to 11: the flags and tags of each group.
base::Status check_group_rules(const TuContraction& c) {
  // Must stay the first rule: base_label and label_of later dereference the tag's label pointer
  // without a null test.
  auto label_stride = [](const TuContractionAxis& a) {
    return a.tag.is<ir_common::axis_tag::LabelStride>();
  };
  const std::array<const Axes*, TuContraction::kGroupCount> all = c.groups();
  for (const Axes* group : all) {
    if (!every_axis({group}, label_stride)) return contraction_error(msg::kLabelStrideTag);
  }
  auto not_contraction = [](const TuContractionAxis& a) { return !a.is_contraction; };
  auto contraction = [](const TuContractionAxis& a) { return a.is_contraction; };
  auto input_tile = [](const TuContractionAxis& a) { return a.is_input_tile; };
  auto not_input_tile = [](const TuContractionAxis& a) { return !a.is_input_tile; };
  auto filter_tile = [](const TuContractionAxis& a) { return a.is_filter_tile; };
  auto not_filter_tile = [](const TuContractionAxis& a) { return !a.is_filter_tile; };

  if (!every_axis({&c.slice_dummy, &c.pe, &c.slice, &c.outer_acc, &c.mac_rows, &c.feed_reuse,
                   &c.dpe_reg_tile, &c.dpe_elementwise},
                  not_contraction)) {
    return contraction_error(msg::kHadamardAxes);
  }
  // The two flags must agree on each cluster axis: both set or both clear passes, one alone fails.
  if (!every_axis({&c.cluster}, [](const TuContractionAxis& a) {
        return a.is_contraction == a.is_output_tile;
      })) {
    return base::ErrorReport(
        fmt::format(fmt::runtime(msg::kClusterBroadcast), base::debug_string(c.cluster)));
  }
  if (!every_axis({&c.gat, &c.acc, &c.shift_reuse_acc, &c.feed_reuse_acc, &c.lat}, contraction)) {
    return contraction_error(msg::kContractionAxes);
  }
  if (!every_axis({&c.feed_reuse_acc, &c.mac_rows}, input_tile)) {
    return contraction_error(msg::kInputTiled);
  }
  if (!every_axis({&c.acc, &c.shift_reuse_acc, &c.dpe_reg_tile, &c.dpe_elementwise, &c.lat},
                  not_input_tile)) {
    return contraction_error(msg::kInputNotTiled);
  }
  if (!every_axis({&c.dpe_reg_tile}, filter_tile)) return contraction_error(msg::kFilterTiled);
  if (!every_axis({&c.shift_reuse_acc, &c.feed_reuse, &c.feed_reuse_acc, &c.mac_rows,
                   &c.dpe_elementwise, &c.lat},
                  not_filter_tile)) {
    return contraction_error(msg::kFilterNotTiled);
  }
  if (!partitioning_pattern_accepted(c, &TuContractionAxis::is_input_tile) ||
      !partitioning_pattern_accepted(c, &TuContractionAxis::is_filter_tile)) {
    return contraction_error(msg::kPartitioningPattern);
  }
  // check_tail_labels relies on this bound: it runs the shift-reuse rule only for a size of
  // exactly 1, so a longer group let through here would skip that rule.
  if (c.shift_reuse_acc.axes.size() > 1) return contraction_error(msg::kShiftReuseLength);
  return {};
}

// Rule 14: the non-contraction axes after the first contraction axis of the accumulation walk
// must fit the accumulator.
base::Status check_accumulator(const TuContraction& c, AccMajorMode acc_major_mode,
                               ReduceMode reduce_mode) {
  // For ReduceMode::Max the capacity stays 1, so the walk below may hold no non-contraction axis
  // larger than 1.
  std::optional<std::uint64_t> capacity = 1;
  if (reduce_mode != ReduceMode::Max) {
    base::Result<std::uint64_t> rows = axis_size_product({c.mac_rows.axes});
    base::Result<std::uint64_t> lat = axis_size_product({c.lat.axes});
    if (rows.is_error() || lat.is_error()) return contraction_error(msg::kAccumulatorSize);
    // The number of trailing zero bits is the exponent of the largest power of two dividing the
    // lat product: 8 gives 3, 12 gives 2, and an odd product gives 0.
    const auto lat_zero_bits = static_cast<std::uint32_t>(std::countr_zero(*lat));
    capacity = tu::try_accumulator_capacity(*rows, acc_major_mode == AccMajorMode::ColMajor,
                                            c.dpe_element_type, lat_zero_bits);
  }
  if (!capacity) return contraction_error(msg::kAccumulatorSize);

  // The walk from the first contraction axis on; a contraction axis counts 1, so taking it in
  // changes nothing.
  std::vector<std::span<const TuContractionAxis>> walk;
  // The group order decides what is counted. Rules 2 and 4 have already made acc, shift_reuse_acc
  // and feed_reuse_acc all contraction and feed_reuse all non-contraction, so in practice the
  // feed_reuse sizes form the demand. With an axis in acc and feed_reuse sizes 3 and 2 the demand
  // is 6; with acc and shift_reuse_acc both empty, feed_reuse is skipped and the demand stays 1.
  for (const Axes* group : {&c.acc, &c.shift_reuse_acc, &c.feed_reuse, &c.feed_reuse_acc}) {
    std::span<const TuContractionAxis> axes(group->axes);
    // An empty walk means no contraction axis has been met yet. The first span pushed starts at
    // that axis and so is never empty; later groups enter whole.
    if (walk.empty()) {
      auto first = std::find_if(axes.begin(), axes.end(),
                                [](const TuContractionAxis& a) { return a.is_contraction; });
      if (first == axes.end()) continue;
      axes = axes.subspan(static_cast<std::size_t>(first - axes.begin()));
    }
    walk.push_back(axes);
  }
  std::uint64_t demand = 1;
  for (std::span<const TuContractionAxis> axes : walk) {
    base::Result<std::uint64_t> part = non_contraction_size_product({axes});
    std::optional<std::uint64_t> next =
        part.is_error() ? std::nullopt : base::try_mul(demand, *part);
    if (!next) return contraction_error(msg::kAccumulatorSize);
    demand = *next;
  }
  // Equality fits: a demand of 6 passes with a capacity of 6 and fails with 5.
  if (demand > *capacity) return contraction_error(msg::kAccumulatorSize);
  return {};
}

// Rules 12 to 14: sizes against the configuration.
base::Status check_sizes(const TuContraction& c, AccMajorMode acc_major_mode,
                         ReduceMode reduce_mode) {
  base::Result<std::uint64_t> partitioning =
      axis_size_product({c.slice_dummy.axes, c.pe.axes, c.slice.axes, c.gat.axes});
  // The product must equal num_slices exactly; using fewer slices fails just as using more does.
  // The error test comes first because the result has no value to read after an overflow.
  if (partitioning.is_error() || *partitioning != config::global_config().num_slices) {
    return contraction_error(msg::kPartitioningAxes);
  }
  base::Result<std::uint64_t> tail =
      axis_size_product({c.dpe_reg_tile.axes, c.dpe_elementwise.axes});
  std::optional<std::uint32_t> max_width = tu::try_max_acc_width(c.dpe_element_type);
  if (tail.is_error() || !max_width || *tail > *max_width) return contraction_error(msg::kTailAxes);
  return check_accumulator(c, acc_major_mode, reduce_mode);
}

// Rule 15: the axes of each label split its extent without gaps, from stride 1 up.
base::Status check_continuity(const TuContraction& c) {
  std::vector<const TuContractionAxis*> axes;
  for (const Axes* group : c.groups()) {
    // Groups are told apart by address, which relies on groups() returning pointers to the members
    // of c itself. Axes of these two groups cannot close a gap in a label, so the remaining groups
    // must cover it on their own.
    if (group == &c.cluster || group == &c.split) continue;
    for (const TuContractionAxis& axis : group->axes) axes.push_back(&axis);
  }
  for (const LabelAxes& group : group_axes_by_label(axes)) {
    auto pairs = stride_size_pairs(group.axes);
    // Sorting by stride, then size, puts a size-1 axis before a larger one of the same stride.
    // Thus (1, 1), (1, 4), (4, 2) passes, whereas the opposite order would look like a gap.
    std::sort(pairs.begin(), pairs.end());
    if (pairs.front().first != 1) {
      return base::ErrorReport(
          fmt::format(fmt::runtime(msg::kStartStride), group.label, base::debug_string(pairs)));
    }
    for (std::size_t i = 1; i < pairs.size(); ++i) {
      // Each stride must be the previous stride times the previous size. (1, 4), (4, 2), (8, 3)
      // passes; (1, 4), (8, 2) fails because 4 was expected, and a repeated (1, 4) fails because
      // its second stride is 1, not 4.
      std::optional<std::uint64_t> expected =
          base::try_mul(pairs[i - 1].first, pairs[i - 1].second);
      if (!expected || pairs[i].first != *expected) {
        return base::ErrorReport(
            fmt::format(fmt::runtime(msg::kContinuity), group.label, base::debug_string(pairs)));
      }
    }
  }
  return {};
}

// Both helpers need a tag that holds a label, which rule 1 establishes for every group before they
// run. Comparing bases is the looser test, comparing full labels the stricter one.
std::string_view base_label(const TuContractionAxis& axis) { return axis.tag.label_ptr()->base(); }
const std::string& label_of(const TuContractionAxis& axis) { return axis.tag.label_ptr()->inner; }

// Rule 16: the one shift-reuse axis S reuses the weight along the dot-product engine's tail.
bool shift_reuse_accepted(const TuContraction& c) {
  // front() needs a non-empty group; the caller checks that the size is 1.
  const TuContractionAxis& s = c.shift_reuse_acc.axes.front();
  base::Result<std::uint64_t> reuse = axis_size_product({c.lat.axes, c.dpe_elementwise.axes});
  std::optional<std::uint64_t> limit = tu::try_shift_reuse_limit(c.dpe_element_type);
  if (reuse.is_error() || !limit || *reuse > *limit) return false;
  const bool tail_on_base_label =
      every_axis({&c.dpe_reg_tile, &c.dpe_elementwise, &c.lat},
                 [&](const TuContractionAxis& a) { return base_label(a) == base_label(s); });
  const auto outer_on_label =
      std::count_if(c.outer_acc.axes.begin(), c.outer_acc.axes.end(),
                    [&](const TuContractionAxis& a) { return label_of(a) == label_of(s); });
  // Only the combination is refused: a tail wholly on S's base label together with two or more
  // outer_acc axes on S's full label. Either one alone goes on to the tests below.
  if (tail_on_base_label && outer_on_label >= 2) return false;
  if (!s.tag.is_weight()) return false;
  // Needed because every_axis below would accept an empty group.
  if (c.dpe_reg_tile.axes.empty()) return false;
  return every_axis({&c.dpe_reg_tile},
                    [&](const TuContractionAxis& a) { return label_of(a) == label_of(s); });
}

// Rules 16 and 17.
base::Status check_tail_labels(const TuContraction& c) {
  // An empty shift_reuse_acc passes rule 16 untested.
  if (c.shift_reuse_acc.axes.size() == 1 && !shift_reuse_accepted(c)) {
    return contraction_error(msg::kShiftReusePattern);
  }
  std::vector<std::string_view> bases;
  for (const TuContractionAxis& axis : c.dpe_reg_tile.axes) bases.push_back(base_label(axis));
  std::sort(bases.begin(), bases.end());
  // std::unique merges only neighbours, hence the sort before it. What is counted is distinct base
  // labels, so several dpe_reg_tile axes sharing one base pass.
  if (std::unique(bases.begin(), bases.end()) - bases.begin() > 1) {
    return contraction_error(msg::kDpeRegTile);
  }
  return {};
}

// The order is a dependency as well as a reporting priority: the accumulator walk and the label
// steps build on what the group rules established, and NPU_TRY leaves at the first failure.
base::Status check_contraction(const TuContraction& c, AccMajorMode acc_major_mode,
                               ReduceMode reduce_mode) {
  NPU_TRY(check_group_rules(c));
  NPU_TRY(check_sizes(c, acc_major_mode, reduce_mode));
  NPU_TRY(check_continuity(c));
  return check_tail_labels(c);
}

}  // namespace contraction_check

// The trace prints the whole contraction on failure only, and the status is returned unchanged.
base::Status TuContraction::verify(AccMajorMode acc_major_mode, ReduceMode reduce_mode) const {
  base::Status status = contraction_check::check_contraction(*this, acc_major_mode, reduce_mode);
  if (status.is_error()) {
    NPU_TRACE(base::TraceLevel::Debug, contraction_message::kTraceTarget,
              ir_common::to_string(*this), {});
  }
  return status;
}

}  // namespace npu::ir
