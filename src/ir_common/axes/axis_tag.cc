/*
 * Implements axis tags: what an axis stands for, as a plain label, a label with a stride, a sparse
 * label with a stride, or a tag without a label. Labels are structured text, in which "/"
 * separates a base from its suffixes and "+" joins merged labels. Splitting an axis derives an
 * outer and an inner tag, and merge combines such a pair again where the kinds allow it. Several
 * comparisons of differing strictness sit beside exact equality, so callers must choose by whether
 * kind, suffix or stride should count. Ordering, hashing and printing follow the same variant.
 */
#include "ir_common/axes/axis_tag.h"

#include <functional>

#include "base/panic.h"

namespace npu::ir_common {

namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Without a "/" find gives npos and the whole text is the base. "H/o/w" has the base "H", and so
// does the joined "H/o+H/i", because the cut is at the first "/".
std::string_view base_of(std::string_view text) { return text.substr(0, text.find('/')); }

// 0 for Label/Label, 1 for LabelStride/LabelStride, 2 for sparse/sparse, -1 otherwise.
int same_labelled_kind(const AxisTag& a, const AxisTag& b) {
  // Both tags must be of the same kind; a plain label paired with a strided one gives -1. Callers
  // test the sign or switch on the number, so the values matter.
  if (a.is<axis_tag::Label>() && b.is<axis_tag::Label>()) return 0;
  if (a.is<axis_tag::LabelStride>() && b.is<axis_tag::LabelStride>()) return 1;
  if (a.is<axis_tag::SparseLabelStride>() && b.is<axis_tag::SparseLabelStride>()) return 2;
  return -1;
}

}  // namespace

AxisTagLabel AxisTagLabel::from_index(std::uint64_t n) { return AxisTagLabel(std::to_string(n)); }

std::string_view AxisTagLabel::base() const { return base_of(inner); }

void display(std::string& out, const AxisTagLabel& label) { out += label.inner; }

// A prefix test, so "dummy", "dummy0" and longer texts starting that way all count.
bool is_dummy_label(std::string_view text) { return text.starts_with("dummy"); }

AxisTag AxisTag::sparse_label_stride(SparseAxis sparse_axis, AxisTagLabel label,
                                     std::uint64_t stride) {
  return {axis_tag::SparseLabelStride{
      ir_common::SparseLabelStride{std::move(sparse_axis), std::move(label), stride}}};
}

bool AxisTag::is_labelled() const { return label_ptr() != nullptr; }

bool AxisTag::is_strided() const {
  return is<axis_tag::LabelStride>() || is<axis_tag::SparseLabelStride>();
}

// The one place that finds the label across the three labelled kinds; null means the tag has none.
// The pointer refers into this tag, so it must not outlive the tag or a change to it.
const AxisTagLabel* AxisTag::label_ptr() const {
  if (const auto* l = std::get_if<axis_tag::Label>(&value)) return &l->inner;
  if (const auto* l = std::get_if<axis_tag::LabelStride>(&value)) return &l->label;
  if (const auto* s = std::get_if<axis_tag::SparseLabelStride>(&value)) return &s->inner->label;
  return nullptr;
}

// A plain label counts as having no stride, which is different from stride 1.
std::optional<std::uint64_t> AxisTag::stride_opt() const {
  if (const auto* l = std::get_if<axis_tag::LabelStride>(&value)) return l->stride;
  if (const auto* s = std::get_if<axis_tag::SparseLabelStride>(&value)) return s->inner->stride;
  return std::nullopt;
}

AxisTagLabel AxisTag::label() const {
  const AxisTagLabel* label = label_ptr();
  // Asking an unlabelled tag is a caller's mistake and panics; use label_ptr where the kind is not
  // known.
  if (label == nullptr) base::panic(fmt::format("axis tag {} has no label", *this));
  return *label;
}

std::uint64_t AxisTag::stride() const {
  auto stride = stride_opt();
  // Plain labels panic here too, so check is_strided or use stride_opt first.
  if (!stride) base::panic(fmt::format("axis tag {} has no stride", *this));
  return *stride;
}

bool AxisTag::label_equals(std::string_view text) const {
  const AxisTagLabel* label = label_ptr();
  return label != nullptr && label->inner == text;
}

bool AxisTag::is_weight() const {
  const AxisTagLabel* label = label_ptr();
  // Only the end of the text decides: "A/w" and the joined "A/f+A/w" are weights, "A/w/o" is not.
  return label != nullptr && ends_with(label->inner, "/w");
}

bool AxisTag::is_filter_or_weight() const {
  const AxisTagLabel* label = label_ptr();
  return label != nullptr && (ends_with(label->inner, "/f") || ends_with(label->inner, "/w"));
}

// Replaces the label text and keeps the kind, the stride and the sparse axis. Tags without a label
// give an empty result.
std::optional<AxisTag> AxisTag::with_label(std::string_view text) const {
  if (is<axis_tag::Label>()) return labelled(AxisTagLabel(text));
  if (const auto* l = std::get_if<axis_tag::LabelStride>(&value))
    return label_stride(AxisTagLabel(text), l->stride);
  if (const auto* s = std::get_if<axis_tag::SparseLabelStride>(&value))
    return sparse_label_stride(s->inner->sparse_axis, AxisTagLabel(text), s->inner->stride);
  return std::nullopt;
}

std::optional<AxisTag> AxisTag::with_stride(std::uint64_t stride) const {
  // A plain label becomes a strided one and loses its suffixes: "H/o" with stride 2 turns into
  // label "H", stride 2. The strided kinds below keep their label whole and change the stride
  // only.
  if (const auto* l = std::get_if<axis_tag::Label>(&value))
    return label_stride(AxisTagLabel(l->inner.base()), stride);
  if (const auto* l = std::get_if<axis_tag::LabelStride>(&value))
    return label_stride(l->label, stride);
  if (const auto* s = std::get_if<axis_tag::SparseLabelStride>(&value))
    return sparse_label_stride(s->inner->sparse_axis, s->inner->label, stride);
  return std::nullopt;
}

std::optional<AxisTag> AxisTag::with_filter_suffix() const {
  const AxisTagLabel* label = label_ptr();
  if (label == nullptr) return std::nullopt;
  // The suffix is appended to whatever is there, never replaced: "A/o" becomes "A/o/f".
  return with_label(label->inner + "/f");
}

std::optional<AxisTag> AxisTag::with_weight_suffix() const {
  const AxisTagLabel* label = label_ptr();
  if (label == nullptr) return std::nullopt;
  return with_label(label->inner + "/w");
}

// Drops suffixes and resets the tag's stride to 1, but keeps the kind: label "H/o" with stride 4
// becomes "H" with stride 1. The sparse axis keeps its own stride, and unlabelled tags come back
// unchanged.
AxisTag AxisTag::base() const {
  if (const auto* l = std::get_if<axis_tag::Label>(&value))
    return labelled(AxisTagLabel(l->inner.base()));
  if (const auto* l = std::get_if<axis_tag::LabelStride>(&value))
    return label_stride(AxisTagLabel(l->label.base()), 1);
  if (const auto* s = std::get_if<axis_tag::SparseLabelStride>(&value))
    return sparse_label_stride(s->inner->sparse_axis, AxisTagLabel(s->inner->label.base()), 1);
  return *this;
}

std::pair<AxisTag, AxisTag> AxisTag::split_outer_inner(std::uint64_t factor) const {
  // Plain labels record the split in the text: "H" gives "H/o" and "H/i", and the factor is not
  // used.
  if (const auto* l = std::get_if<axis_tag::Label>(&value))
    return {labelled(l->inner.inner + "/o"), labelled(l->inner.inner + "/i")};
  // The factor is the size of the inner part, so one outer step spans that many inner steps:
  // stride 2 split by 4 gives outer stride 8 and inner stride 2. The dereference holds because a
  // tag with a stride always accepts a new one.
  if (auto stride = stride_opt()) return {*with_stride(*stride * factor), *this};
  return {*this, *this};
}

std::optional<AxisTag> AxisTag::merge(const AxisTag& outer, const AxisTag& inner) {
  // None is neutral on either side; two None tags merge to None.
  if (inner.is<axis_tag::None>()) return outer;
  if (outer.is<axis_tag::None>()) return inner;
  if (const auto* o = std::get_if<axis_tag::Label>(&outer.value)) {
    const auto* i = std::get_if<axis_tag::Label>(&inner.value);
    if (i == nullptr) return std::nullopt;
    // Any two plain labels join, outer first, and the split suffixes are not folded back: "H/o"
    // and "H/i" give "H/o+H/i". Stricter callers go through is_mergeable_with.
    return labelled(o->inner.inner + "+" + i->inner.inner);
  }
  if (const auto* o = std::get_if<axis_tag::LabelStride>(&outer.value)) {
    const auto* i = std::get_if<axis_tag::LabelStride>(&inner.value);
    if (i == nullptr) return std::nullopt;
    // Undoes a strided split: outer stride 8 and inner stride 2 under one label give stride 2.
    if (o->label == i->label) return label_stride(o->label, std::min(o->stride, i->stride));
    // Differing labels join only as filter and weight of one base at the same stride: "A/f" and
    // "A/w" give "A/f+A/w" with that stride.
    if (o->stride == i->stride && is_filter_weight_pair(outer, inner))
      return label_stride(o->label.inner + "+" + i->label.inner, o->stride);
    return std::nullopt;
  }
  if (const auto* o = std::get_if<axis_tag::SparseLabelStride>(&outer.value)) {
    const auto* i = std::get_if<axis_tag::SparseLabelStride>(&inner.value);
    // The sparse axes must match as well as the labels, since the merged tag can hold only one of
    // them.
    if (i == nullptr || o->inner->label != i->inner->label ||
        o->inner->sparse_axis != i->inner->sparse_axis) {
      return std::nullopt;
    }
    return sparse_label_stride(o->inner->sparse_axis, o->inner->label,
                               std::min(o->inner->stride, i->inner->stride));
  }
  // Broadcast or Dummy: only with the same variant.
  if (outer.value.index() == inner.value.index()) return outer;
  return std::nullopt;
}

// This tag is the inner one. The test is stricter than merge: "H" and "W" would merge to "H+W" but
// are refused here, as are None beside a label and a strided filter and weight pair.
bool AxisTag::is_mergeable_with(const AxisTag& outer) const {
  const AxisTag& inner = *this;
  bool accepted = false;
  if (inner == outer) {
    accepted = true;
  } else {
    switch (same_labelled_kind(inner, outer)) {
      case 0: {
        const std::string& a = inner.label_ptr()->inner;
        const std::string& b = outer.label_ptr()->inner;
        // Joined labels are refused unless the tags are equal, because their base would describe
        // only the first part. "H/o" and "H/i" pass through their shared base "H".
        accepted = a.find('+') == std::string::npos && b.find('+') == std::string::npos &&
                   base_of(a) == base_of(b);
        break;
      }
      case 1:
      case 2:
        // Strides may differ, but the full label including suffixes must match.
        accepted = *inner.label_ptr() == *outer.label_ptr();
        break;
      default:
        break;
    }
  }
  // Sparse tags with equal labels but different sparse axes have no merged tag.
  return accepted && merge(outer, inner).has_value();
}

// Strides and sparse axes are ignored, so a LabelStride and a SparseLabelStride with one label are
// equal here. A plain label never equals a strided one.
bool AxisTag::label_eq(const AxisTag& a, const AxisTag& b) {
  if (a == b) return true;
  if (a.is<axis_tag::Label>() && b.is<axis_tag::Label>()) return *a.label_ptr() == *b.label_ptr();
  if (a.is_strided() && b.is_strided()) return *a.label_ptr() == *b.label_ptr();
  return false;
}

bool AxisTag::same_base_label(const AxisTag& a, const AxisTag& b) {
  if (a == b) return true;
  // Groups the kinds as label_eq does but compares only the bases, so "H/o" and "H/i" agree.
  if ((a.is<axis_tag::Label>() && b.is<axis_tag::Label>()) || (a.is_strided() && b.is_strided()))
    return a.label_ptr()->base() == b.label_ptr()->base();
  return false;
}

// Not symmetric: a plain label may be matched against a strided one, but not the reverse. Equal
// unlabelled tags give false, as there is no label to share.
bool AxisTag::same_label(const AxisTag& a, const AxisTag& b) {
  bool qualifies = (a.is<axis_tag::Label>() &&
                    (b.is<axis_tag::Label>() || b.is<axis_tag::LabelStride>())) ||
                   same_labelled_kind(a, b) > 0;
  if (!qualifies) return false;
  std::string_view x = a.label_ptr()->inner;
  std::string_view y = b.label_ptr()->inner;
  // Joined labels are refused even when both texts are identical.
  if (x.find('+') != std::string_view::npos || y.find('+') != std::string_view::npos)
    return false;
  // Every "/" segment of x equals the segment at the same place of y.
  while (true) {
    std::size_t xs = x.find('/');
    std::size_t ys = y.find('/');
    if (x.substr(0, xs) != y.substr(0, ys)) return false;
    // Running out of segments in x first is a match and in y first is not: "H" matches "H/o", but
    // "H/o" does not match "H".
    if (xs == std::string_view::npos) return true;
    if (ys == std::string_view::npos) return false;
    x.remove_prefix(xs + 1);
    y.remove_prefix(ys + 1);
  }
}

// Accepts the two roles in either order within one kind; strides and sparse axes are left to the
// caller, which is why merge compares strides itself.
bool AxisTag::is_filter_weight_pair(const AxisTag& a, const AxisTag& b) {
  if (same_labelled_kind(a, b) < 0) return false;
  std::string_view x = a.label_ptr()->inner;
  std::string_view y = b.label_ptr()->inner;
  if (base_of(x) != base_of(y)) return false;
  return (ends_with(x, "/f") && ends_with(y, "/w")) || (ends_with(x, "/w") && ends_with(y, "/f"));
}

std::strong_ordering AxisTag::operator<=>(const AxisTag& other) const {
  // The variant alternative decides first. Past this line both tags hold the same alternative, so
  // the std::get calls below cannot throw.
  if (auto c = value.index() <=> other.value.index(); c != 0) return c;
  if (const auto* a = std::get_if<axis_tag::Label>(&value))
    return a->inner <=> std::get<axis_tag::Label>(other.value).inner;
  if (const auto* a = std::get_if<axis_tag::LabelStride>(&value)) {
    const auto& b = std::get<axis_tag::LabelStride>(other.value);
    if (auto c = a->label <=> b.label; c != 0) return c;
    return a->stride <=> b.stride;
  }
  if (const auto* a = std::get_if<axis_tag::SparseLabelStride>(&value))
    return *a->inner <=> *std::get<axis_tag::SparseLabelStride>(other.value).inner;
  return std::strong_ordering::equal;
}

std::size_t AxisTag::hash() const {
  // Starting from the alternative's index lets a plain label and a strided one with the same text
  // begin from different values.
  std::size_t h = value.index();
  // Each step depends on the value so far, so the order in which fields are mixed affects the
  // hash.
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  if (const AxisTagLabel* label = label_ptr()) mix(std::hash<std::string>{}(label->inner));
  if (auto stride = stride_opt()) mix(std::hash<std::uint64_t>{}(*stride));
  // The sparse axis fields are mixed in last, so tags differing only in their sparse axis are told
  // apart too.
  if (const auto* s = std::get_if<axis_tag::SparseLabelStride>(&value)) {
    mix(std::hash<std::string>{}(s->inner->sparse_axis.symbol.inner));
    mix(std::hash<std::uint64_t>{}(s->inner->sparse_axis.valid_length));
    mix(std::hash<std::uint64_t>{}(s->inner->sparse_axis.stride));
  }
  return h;
}

void display(std::string& out, const AxisTag& tag) {
  std::visit(
      [&out](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, axis_tag::Label>) {
          // A label prints as "H", a strided one as "H_2", and a sparse one as its sparse axis
          // followed by "$H_2".
          out += v.inner.inner;
        } else if constexpr (std::is_same_v<V, axis_tag::LabelStride>) {
          fmt::format_to(std::back_inserter(out), "{}_{}", v.label.inner, v.stride);
        } else if constexpr (std::is_same_v<V, axis_tag::SparseLabelStride>) {
          display(out, v.inner->sparse_axis);
          fmt::format_to(std::back_inserter(out), "${}_{}", v.inner->label.inner, v.inner->stride);
        } else {
          // Tags without a label print the name from their type's description, so renaming it
          // there changes this text.
          out += V::describe().name;
        }
      },
      tag.value);
}

std::string_view reason_word(AnonymousAxisReason reason) {
  // Indexed by the enum value: a new reason needs its word at the same position, or the later
  // words shift. Values past the table print the placeholder.
  static constexpr std::array<std::string_view, 16> kWords{
      "C",
      "P",
      "H",
      "T",
      "merge_range",
      "from_tagged_shape",
      "self_projection",
      "gather",
      "set_conversion",
      "fill_padding_last_axis",
      "fill_padding_last_axis_valid_count_axis",
      "align_up",
      "dma",
      "reshape",
      "broadcast",
      "dummy"};
  auto index = static_cast<std::size_t>(reason);
  return index < kWords.size() ? kWords[index] : std::string_view("<invalid>");
}

void display(std::string& out, AnonymousAxisReason reason) { out += reason_word(reason); }

}  // namespace npu::ir_common
