#pragma once
// The axes of one tensor-unit contraction spread over fifteen groups of parallelism,
// accumulation and reuse, with the element types of the dot-product engine and the tensor
// register file: the `inner` of the LowLevelTuContraction operator.
//
// The record, its JSON form, the axis iterator, the contraction table and the printed form live
// here; the check against the hardware is tu_contraction_verify.cc, its size products and label
// groups contraction_axis_queries.h. The debug form is the printed form (element types, then the
// table), so operator dumps and verification messages show the table.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "base/text_table.h"
#include "ir/ops/payloads.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/types/element_type.h"

namespace npu::ir {

struct TuContractionAxis {
  ir_common::AxisTag tag;
  std::uint64_t size = 0;
  bool is_input_tile = false;   // the input lacks the axis and is repeated along it
  bool is_filter_tile = false;  // likewise the filter
  bool is_contraction = false;  // summed away: the output lacks it
  bool is_output_tile = false;  // the output is broadcast along it

  bool operator==(const TuContractionAxis&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TuContractionAxis>("TuContractionAxis", field("tag", &TuContractionAxis::tag),
                                     field("size", &TuContractionAxis::size),
                                     field("is_input_tile", &TuContractionAxis::is_input_tile),
                                     field("is_filter_tile", &TuContractionAxis::is_filter_tile),
                                     field("is_contraction", &TuContractionAxis::is_contraction),
                                     field("is_output_tile", &TuContractionAxis::is_output_tile));
  }
};

// One axis group.
struct Axes {
  std::vector<TuContractionAxis> axes;

  // Rows 2 to 6 of the contraction table, one cell per axis: the tag, the size, then "I", "F"
  // and "O" where the input, the filter or the output holds the axis.
  base::TextTable to_table() const;

  bool operator==(const Axes&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Axes>("Axes", field("axes", &Axes::axes));
  }
};

struct TuContraction {
  ir_common::ElementType dpe_element_type;
  ir_common::ElementType trf_element_type;
  // The axis groups, in group order.
  Axes cluster;
  Axes split;
  Axes slice_dummy;
  Axes pe;
  Axes slice;
  Axes gat;
  Axes outer_acc;
  Axes acc;
  Axes shift_reuse_acc;
  Axes feed_reuse;
  Axes feed_reuse_acc;
  Axes mac_rows;
  Axes dpe_reg_tile;
  Axes dpe_elementwise;
  Axes lat;

  static constexpr std::size_t kGroupCount = 15;
  // The table's column names in group order; the contraction groups carry "↓".
  static constexpr std::array<std::string_view, kGroupCount> kGroupNames = {"cluster",
                                                                            "split",
                                                                            "slice_dummy",
                                                                            "pe",
                                                                            "slice",
                                                                            "gat↓",
                                                                            "outer_acc",
                                                                            "acc↓",
                                                                            "shift_reuse_acc↓",
                                                                            "feed_reuse",
                                                                            "feed_reuse_acc↓",
                                                                            "mac_rows",
                                                                            "dpe_reg_tile",
                                                                            "dpe_elementwise",
                                                                            "lat↓"};

  // The groups in group order.
  std::array<const Axes*, kGroupCount> groups() const;

  // Every axis of every group but `split`, in group order: the axes the operator's shapes must
  // account for.
  std::vector<const TuContractionAxis*> axes() const;

  // Whether the spread fits the hardware of global_config(): the first failing rule's report.
  // A failure is also traced (debug, target "npu_ir::tu_contraction") with the printed form.
  base::Status verify(AccMajorMode acc_major_mode, ReduceMode reduce_mode) const;

  // Six rows: the group names, then the rows of Axes::to_table; an empty group takes one column.
  base::TextTable to_table() const;

  static base::Result<TuContraction, base::FromValueError> from_value(const base::JsonValue& value);

  bool operator==(const TuContraction&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using C = TuContraction;
    return record<C>(
        "TuContraction", field("dpe_element_type", &C::dpe_element_type),
        field("trf_element_type", &C::trf_element_type), field("cluster", &C::cluster),
        field("split", &C::split), field("slice_dummy", &C::slice_dummy), field("pe", &C::pe),
        field("slice", &C::slice), field("gat", &C::gat), field("outer_acc", &C::outer_acc),
        field("acc", &C::acc), field("shift_reuse_acc", &C::shift_reuse_acc),
        field("feed_reuse", &C::feed_reuse), field("feed_reuse_acc", &C::feed_reuse_acc),
        field("mac_rows", &C::mac_rows), field("dpe_reg_tile", &C::dpe_reg_tile),
        field("dpe_elementwise", &C::dpe_elementwise), field("lat", &C::lat));
  }
};

// The printed form: the two element types on their own lines, then the rendered table.
void display(std::string& out, const TuContraction& contraction);

NPU_DECLARE_FORMS(TuContractionAxis)
NPU_DECLARE_FORMS(Axes)
// Debug form: the printed form.
void debug_fmt(base::DebugFormatter& f, const TuContraction& value);
void write_json(base::JsonWriter& w, const TuContraction& value);
base::Result<TuContraction, base::FromValueError> read_json(const base::JsonValue& value,
                                                            base::Tag<TuContraction>);

}  // namespace npu::ir
