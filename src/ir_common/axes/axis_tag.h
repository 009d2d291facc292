#pragma once
// Axis tags: what one axis of a tagged, strided, buffer, split or multi-level shape is (its
// labelled logical dimension, the stride with which it walks it, its sparse axis) or that it is
// a broadcast or dummy axis, with the label-text conventions the shape operations rely on:
//   "/" separates a base name from a derived part ("/o", "/i" split halves, "/f" filter,
//   "/w" weight); "+" joins the labels of two merged axes (outer first); "dummy..." marks a
//   dummy axis.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/box.h"
#include "base/describe.h"
#include "ir_common/axes/sparse_axis.h"
#include "ir_common/types/display.h"

namespace npu::ir_common {

// The text of a label. Short texts (axis short names, digits) stay inside the string's own
// storage, so copying a tag with such a label allocates nothing.
struct AxisTagLabel {
  std::string inner;

  AxisTagLabel() = default;
  AxisTagLabel(std::string text) : inner(std::move(text)) {}
  AxisTagLabel(std::string_view text) : inner(text) {}
  AxisTagLabel(const char* text) : inner(text) {}

  // The decimal digits of n.
  static AxisTagLabel from_index(std::uint64_t n);
  // Text before the first "/" (the whole text when there is none).
  std::string_view base() const;

  bool operator==(const AxisTagLabel&) const = default;
  std::strong_ordering operator<=>(const AxisTagLabel&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<AxisTagLabel>("AxisTagLabel", field("inner", &AxisTagLabel::inner));
  }
};

void display(std::string& out, const AxisTagLabel& label);

// True when the text begins with "dummy".
bool is_dummy_label(std::string_view text);

// The payload of a SparseLabelStride tag.
struct SparseLabelStride {
  SparseAxis sparse_axis;
  AxisTagLabel label;
  std::uint64_t stride = 1;
  bool operator==(const SparseLabelStride&) const = default;
  std::strong_ordering operator<=>(const SparseLabelStride&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<SparseLabelStride>("SparseLabelStride",
                                     field("sparse_axis", &SparseLabelStride::sparse_axis),
                                     field("label", &SparseLabelStride::label),
                                     field("stride", &SparseLabelStride::stride));
  }
};

// The variants of AxisTag, in declaration order.
namespace axis_tag {
struct None {
  bool operator==(const None&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<None>("None"); }
};
struct Label {
  AxisTagLabel inner;
  bool operator==(const Label&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Label>("Label", field("inner", &Label::inner));
  }
};
struct LabelStride {
  AxisTagLabel label;
  std::uint64_t stride = 1;
  bool operator==(const LabelStride&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<LabelStride>("LabelStride", field("label", &LabelStride::label),
                               field("stride", &LabelStride::stride));
  }
};
// The record sits behind a pointer so that a tag stays as small as a LabelStride.
struct SparseLabelStride {
  base::Box<ir_common::SparseLabelStride> inner;
  bool operator==(const SparseLabelStride&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<SparseLabelStride>("SparseLabelStride", field("inner", &SparseLabelStride::inner));
  }
};
struct Broadcast {
  bool operator==(const Broadcast&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Broadcast>("Broadcast"); }
};
struct Dummy {
  bool operator==(const Dummy&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Dummy>("Dummy"); }
};
}  // namespace axis_tag

struct AxisTag {
  using Value = std::variant<axis_tag::None, axis_tag::Label, axis_tag::LabelStride,
                             axis_tag::SparseLabelStride, axis_tag::Broadcast, axis_tag::Dummy>;
  Value value;

  static AxisTag none() { return {axis_tag::None{}}; }
  static AxisTag labelled(AxisTagLabel label) { return {axis_tag::Label{std::move(label)}}; }
  static AxisTag label_stride(AxisTagLabel label, std::uint64_t stride) {
    return {axis_tag::LabelStride{std::move(label), stride}};
  }
  static AxisTag sparse_label_stride(SparseAxis sparse_axis, AxisTagLabel label,
                                     std::uint64_t stride);
  static AxisTag broadcast() { return {axis_tag::Broadcast{}}; }
  static AxisTag dummy() { return {axis_tag::Dummy{}}; }

  template <class V>
  bool is() const { return std::holds_alternative<V>(value); }
  // Label, LabelStride or SparseLabelStride.
  bool is_labelled() const;
  // LabelStride or SparseLabelStride.
  bool is_strided() const;

  // The label of a labelled tag, or null.
  const AxisTagLabel* label_ptr() const;
  // The stride of a strided tag, or nothing.
  std::optional<std::uint64_t> stride_opt() const;
  // A copy of the label; the tag must be labelled.
  AxisTagLabel label() const;
  // The stride; the tag must be strided.
  std::uint64_t stride() const;

  bool label_equals(std::string_view text) const;
  // Labelled, and the label ends with "/w".
  bool is_weight() const;
  // Labelled, and the label ends with "/f" or "/w".
  bool is_filter_or_weight() const;

  // Derived tags; absent for tags without a label.
  std::optional<AxisTag> with_label(std::string_view text) const;
  std::optional<AxisTag> with_stride(std::uint64_t stride) const;
  std::optional<AxisTag> with_filter_suffix() const;
  std::optional<AxisTag> with_weight_suffix() const;
  // The tag with its label cut before the first "/" (strided tags take stride 1).
  AxisTag base() const;
  // (outer, inner) tags of an axis split into an outer axis and an inner one of `factor`
  // positions.
  std::pair<AxisTag, AxisTag> split_outer_inner(std::uint64_t factor) const;
  // The tag of one axis replacing `outer` and the `inner` axis it directly encloses.
  static std::optional<AxisTag> merge(const AxisTag& outer, const AxisTag& inner);

  // Whether this (inner) tag and `outer` can be fused into one axis; false too when merge()
  // has no tag for the pair.
  bool is_mergeable_with(const AxisTag& outer) const;
  static bool label_eq(const AxisTag& a, const AxisTag& b);
  static bool same_base_label(const AxisTag& a, const AxisTag& b);
  // Whether b's label is a's label, possibly extended by further "/" parts.
  static bool same_label(const AxisTag& a, const AxisTag& b);
  static bool is_filter_weight_pair(const AxisTag& a, const AxisTag& b);

  bool operator==(const AxisTag&) const = default;
  // Variant position, then labels (bytewise, a prefix first), then strides; for sparse tags
  // the sparse axis first.
  std::strong_ordering operator<=>(const AxisTag& other) const;
  std::size_t hash() const;

  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<AxisTag>(field("value", &AxisTag::value));
  }
};

// Equal tags, or both Label, or both label-stride (in any mix), with equal label texts.
inline bool tags_match(const AxisTag& a, const AxisTag& b) { return AxisTag::label_eq(a, b); }

// None, Broadcast, Dummy; the label text; label_stride (C_4); sparse$label_stride (s$C_2).
void display(std::string& out, const AxisTag& tag);

// Why an axis that had no label was named "anonym<reason>(<position>)".
enum class AnonymousAxisReason {
  C,
  P,
  H,
  T,
  MergeRange,
  FromTaggedShape,
  SelfProjection,
  Gather,
  SetConversion,
  FillPaddingLastAxis,
  FillPaddingLastAxisValidCountAxis,
  AlignUp,
  Dma,
  Reshape,
  Broadcast,
  Dummy,
};
constexpr auto enum_names(AnonymousAxisReason) {
  return std::array{"C",           "P",
                    "H",           "T",
                    "MergeRange",  "FromTaggedShape",
                    "SelfProjection", "Gather",
                    "SetConversion", "FillPaddingLastAxis",
                    "FillPaddingLastAxisValidCountAxis", "AlignUp",
                    "Dma",         "Reshape",
                    "Broadcast",   "Dummy"};
}
std::string_view reason_word(AnonymousAxisReason reason);
void display(std::string& out, AnonymousAxisReason reason);

}  // namespace npu::ir_common

template <>
struct std::hash<npu::ir_common::AxisTag> {
  std::size_t operator()(const npu::ir_common::AxisTag& tag) const { return tag.hash(); }
};

NPU_DISPLAY_FORMATTER(npu::ir_common::AxisTagLabel);
NPU_DISPLAY_FORMATTER(npu::ir_common::AxisTag);
NPU_DISPLAY_FORMATTER(npu::ir_common::AnonymousAxisReason);
