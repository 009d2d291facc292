// Looking up, measuring and searching the classes of a multi-shape. Nothing here changes a
// shape.

#include <algorithm>
#include <string>

#include "base/check.h"
#include "base/checked.h"
#include "base/panic.h"
#include "ir_common/multi_shape/axis_core.h"
#include "ir_common/multi_shape/class_internal.h"
#include "ir_common/multi_shape/class_ops.h"

namespace npu::ir_common {

using axis_core::as_pack;
using axis_core::as_plain;

namespace {

// axes() returns a reference, so an absent class needs an empty list that outlives the call; a
// local one would dangle.
const AxisList kNoAxes;

// The class's list, or null when the shape lacks the class.
const AxisList* find_list(const MultiShape& shape, AxisClass axis_class) {
  auto it = shape.shape.find(axis_class);
  return it == shape.shape.end() ? nullptr : &it->second;
}

// x is a multiple of n, with 0 a multiple of 0 only.
bool is_multiple(std::uint64_t x, std::uint64_t n) { return n == 0 ? x == 0 : x % n == 0; }

}  // namespace

// The list is found by position alone and axis_class is not compared with it. A view therefore
// holds only while the class map keeps its entries in place; once a class is added or removed,
// look it up again with get_class.
AxisList& ClassView::axes(MultiShape& shape) const {
  if (entry >= shape.shape.size()) base::panic_index(entry, shape.shape.size());
  return shape.shape.nth(entry).value();
}
const AxisList& ClassView::axes(const MultiShape& shape) const {
  if (entry >= shape.shape.size()) base::panic_index(entry, shape.shape.size());
  return shape.shape.nth(entry)->second;
}

// The result is a position rather than a pointer, so a view taken from a const shape can be
// applied to a mutable one, as class_list does.
base::Result<ClassView> get_class(const MultiShape& shape, AxisClass axis_class) {
  auto it = shape.shape.find(axis_class);
  if (it == shape.shape.end()) {
    NPU_BAIL("axis_class {} is not member of shape {}", axis_class, shape);
  }
  return ClassView{axis_class, static_cast<std::size_t>(it - shape.shape.begin())};
}

// The pointer leads into the shape itself, so edits through it change the shape, and it must be
// fetched again after the class map changes.
base::Result<AxisList*> class_list(MultiShape& shape, AxisClass axis_class) {
  const ClassView view = NPU_TRY(get_class(shape, axis_class));
  return &view.axes(shape);
}

// A caller cannot tell an absent class from an empty one here. Functions that must report the
// difference call get_class first, as find_axis does.
const AxisList& axes(const MultiShape& shape, AxisClass axis_class) {
  const AxisList* list = find_list(shape, axis_class);
  return list != nullptr ? *list : kNoAxes;
}

std::vector<AxisClass> classes(const MultiShape& shape) {
  std::vector<AxisClass> result;
  for (const auto& [axis_class, list] : shape.shape) result.push_back(axis_class);
  return result;
}

std::size_t axis_count(const MultiShape& shape) {
  std::size_t count = 0;
  for (const auto& [axis_class, list] : shape.shape) count += list.size();
  return count;
}

bool has_tag(const MultiShape& shape, const AxisTag& tag) {
  for (const auto& [axis_class, list] : shape.shape) {
    for (const MultiShapeAxis& axis : list) {
      if (ir_common::tag(axis) == tag) return true;
    }
  }
  return false;
}

std::vector<ClassView> select_classes(const MultiShape& shape,
                                      std::span<const AxisClass> requested) {
  // A class's rank is the index of its first occurrence in the request, or requested.size() when
  // it was not asked for. The request {B, A, B} ranks B as 0 and A as 1.
  auto rank = [&](AxisClass axis_class) {
    return std::find(requested.begin(), requested.end(), axis_class) - requested.begin();
  };
  std::vector<ClassView> selected;
  std::size_t entry = 0;
  // Walking the shape's entries instead of the request means a class requested twice yields one
  // view, and a requested class the shape lacks is passed over without an error.
  for (const auto& [axis_class, list] : shape.shape) {
    if (rank(axis_class) != static_cast<std::ptrdiff_t>(requested.size()))
      selected.push_back(ClassView{axis_class, entry});
    // The counter advances for unselected classes too, because ClassView::entry is a position in
    // the whole class map.
    ++entry;
  }
  std::stable_sort(selected.begin(), selected.end(), [&](const ClassView& a, const ClassView& b) {
    return rank(a.axis_class) < rank(b.axis_class);
  });
  return selected;
}

std::uint64_t class_volume(const MultiShape& shape, AxisClass axis_class) {
  return block_volume(axes(shape, axis_class));
}

// Since select_classes yields each entry once, a repeated class is multiplied in once: {A, A}
// gives the volume of A, not its square.
std::uint64_t class_volume(const MultiShape& shape, std::span<const AxisClass> requested) {
  std::uint64_t volume = 1;
  for (const ClassView& view : select_classes(shape, requested))
    volume *= block_volume(view.axes(shape));
  return volume;
}

std::uint64_t in_slice_volume(const MultiShape& shape) {
  return class_volume(shape, AxisClass::InSlice);
}

base::Result<std::uint64_t> try_class_volume(const MultiShape& shape, AxisClass axis_class) {
  return try_block_volume(axes(shape, axis_class));
}

base::Result<std::uint64_t> try_in_slice_volume(const MultiShape& shape) {
  return try_class_volume(shape, AxisClass::InSlice);
}

// Axes that are not plain, or are plain but of another kind, leave the product as it is, and Tile
// axes held inside a Pack are not looked at. Tile 4, another kind of size 3 and Tile 2 give 8.
std::uint64_t tile_volume(const MultiShape& shape, AxisClass axis_class) {
  std::uint64_t volume = 1;
  for (const MultiShapeAxis& axis : axes(shape, axis_class)) {
    const auto* plain = as_plain(axis);
    if (plain != nullptr && std::holds_alternative<axis_kind::Tile>(plain->kind.value))
      volume *= axis.valid_size();
  }
  return volume;
}

std::uint64_t size_in_bytes(const MultiShape& shape, const ElementType& element_type) {
  std::uint64_t volume = 1;
  for (const auto& [axis_class, list] : shape.shape) volume *= block_volume(list);
  switch (element_type.kind()) {
    case ElementKind::RawInt4:
    case ElementKind::RawInt5:
    case ElementKind::Int4:
      // Two positions share a byte and an odd one takes a byte of its own: 7 positions need 3 + 1
      // = 4 bytes. Rounding up this way avoids volume + 1, which could wrap.
      return volume / 2 + volume % 2;
    case ElementKind::RawInt9:
      return volume;
    default:
      return volume * element_type.size_in_bytes();
  }
}

// Strides build up from the inner end. With valid sizes {2, 3, 4} the last axis has stride 1, the
// middle one 4 and the first 12. An absent class ends in the same error as a missing axis.
base::Result<std::uint64_t> axis_stride(const MultiShape& shape, AxisClass axis_class,
                                        const MultiShapeAxis& axis) {
  const AxisList& list = axes(shape, axis_class);
  std::uint64_t stride = 1;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    // The comparison comes before the multiplication, so an axis's own size is not part of its
    // stride.
    if (*it == axis) return stride;
    stride *= it->valid_size();
  }
  NPU_BAIL("cannot find axis {}", axis);
}

const MultiShapeAxis& axis_at(const MultiShape& shape, const AxisAt& at) {
  return base::at(axes(shape, at.axis_class), at.index);
}

MultiShapeAxis& axis_at(MultiShape& shape, const AxisAt& at) {
  auto it = shape.shape.find(at.axis_class);
  // The shared empty list is const and cannot be handed out for editing, so an absent class stops
  // the call as an index into a list of length 0.
  if (it == shape.shape.end()) base::panic_index(at.index, 0);
  return base::at(it.value(), at.index);
}

// Every index in the path must name a Pack, and the result is the list inside the last one: {2, 0}
// enters the Pack at 2, then the Pack at 0 of its list. An empty path returns class_axes itself.
const AxisList& list_at_path(const AxisList& class_axes, std::span<const std::size_t> path) {
  const AxisList* list = &class_axes;
  for (std::size_t index : path) {
    const auto* pack = as_pack(base::at(*list, index));
    NPU_ASSERT_TEXT(pack != nullptr, "the path leads through Pack axes");
    list = &pack->sub_shape->axes;
  }
  return *list;
}

std::optional<AxisAt> alias_position(const MultiShape& shape, AxisClass axis_class,
                                     std::string_view label) {
  const AxisList& list = axes(shape, axis_class);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (has_alias(list[i], label, /*recursive=*/false)) return AxisAt{axis_class, i};
  }
  return std::nullopt;
}

base::Result<AxisAt> find_axis(const MultiShape& shape, AxisClass axis_class,
                               std::string_view label) {
  // Called only for its error: axes() would turn a missing class into an empty list, and the
  // report would then blame the label.
  NPU_TRY(get_class(shape, axis_class));
  if (auto at = alias_position(shape, axis_class, label)) return *at;
  NPU_BAIL("cannot find {}", label);
}

base::Result<AxisAt> find_axis_recursive(const MultiShape& shape, AxisClass axis_class,
                                         std::string_view label) {
  NPU_TRY(get_class(shape, axis_class));
  const AxisList& list = axes(shape, axis_class);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (has_alias(list[i], label, /*recursive=*/true)) return AxisAt{axis_class, i};
  }
  NPU_BAIL("cannot find {}", label);
}

// With valid sizes {4, 6}, target 12 passes the inner axis (6) and stops at axis 0 with factor 12
// / 6 = 2. Target 6 shows the effect of `strict`: strict stops at axis 1 with factor 6, taking
// that axis whole, while non-strict goes on to axis 0 with factor 1. Non-strict therefore finds
// nothing when the target is the full volume.
std::optional<SplitPoint> find_split_point(const MultiShape& shape, AxisClass axis_class,
                                           std::uint64_t target, bool strict) {
  const AxisList& list = axes(shape, axis_class);
  std::uint64_t inside = 1;
  // Testing before decrementing lets the unsigned index reach 0 without wrapping, and an empty
  // list skips the loop.
  for (std::size_t i = list.size(); i-- > 0;) {
    const std::uint64_t inclusive = inside * list[i].valid_size();
    if (strict ? inclusive >= target : inclusive > target) {
      // The target must be a whole number of this axis's steps. With valid sizes {4, 6} and target
      // 9, 9 % 6 leaves 3, so no cut at axis 0 gives that volume.
      if (inside == 0 || target % inside != 0) return std::nullopt;
      const std::uint64_t factor = target / inside;
      if (!is_multiple(inclusive, factor)) return std::nullopt;
      return SplitPoint{i, factor};
    }
    inside = inclusive;
  }
  return std::nullopt;
}

// With valid sizes {4, 6} and n = 12, the inner volume 6 fails and 24 passes, giving axis 0. An
// axis of valid size 0 makes the volume 0, which matches whatever nonzero n is.
std::optional<AxisAt> find_multiple_point(const MultiShape& shape, AxisClass axis_class,
                                          std::uint64_t n) {
  const AxisList& list = axes(shape, axis_class);
  std::uint64_t inclusive = 1;
  for (std::size_t i = list.size(); i-- > 0;) {
    inclusive *= list[i].valid_size();
    if (base::rem(inclusive, n) == 0) return AxisAt{axis_class, i};
  }
  return std::nullopt;
}

std::optional<AxisAt> find_dividing_axis(const MultiShape& shape, AxisClass axis_class,
                                         std::uint64_t n) {
  const AxisList& list = axes(shape, axis_class);
  // Inclusive volumes from the inner end, so the outermost match can be taken first.
  std::vector<std::uint64_t> inclusive(list.size());
  std::uint64_t volume = 1;
  for (std::size_t i = list.size(); i-- > 0;) {
    volume *= list[i].valid_size();
    inclusive[i] = volume;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    // With valid sizes {2, 1, 3, 4} the inclusive volumes are {24, 12, 12, 4}. For n = 12 axis 0
    // fails, axis 1 is skipped for its size 1, and axis 2 is returned. is_multiple is used because
    // a valid size of 0 makes the volumes from there outward 0, which a bare % could not divide
    // by.
    if (list[i].valid_size() != 1 && is_multiple(n, inclusive[i])) return AxisAt{axis_class, i};
  }
  return std::nullopt;
}

std::optional<TagCandidate> best_axis_for_tag(std::span<const MultiShapeAxis> axes,
                                              const AxisTagLabel& label, std::uint64_t stride,
                                              std::optional<std::uint64_t> granularity,
                                              std::optional<TagCandidate> best) {
  for (std::size_t i = 0; i < axes.size(); ++i) {
    const MultiShapeAxis& axis = axes[i];
    const TaggedAxis view = label_stride_tag(axis);
    const AxisTagLabel* own_label = view.tag.label_ptr();
    if (own_label == nullptr || *own_label != label) continue;
    auto own_stride = view.tag.stride_opt();
    // A labelled axis is expected to have a stride as well; one without it stops the call.
    if (!own_stride) base::panic(std::string(base::panic_text::kUnwrapNone));
    const std::uint64_t e = *own_stride;
    const std::uint64_t extent = size(axis);
    // The wanted stride must fall within the axis's own span, from e up to but not including e *
    // extent. With e = 4 and extent 3 that is 4 to 11, and 12 belongs further out. For extent 1
    // the span is empty, so a stride equal to e is let in separately.
    if (!(e <= stride && (stride < e * extent || (stride == e * extent && extent == 1)))) continue;
    const std::uint64_t valid = axis.valid_size();
    // The stride must be a whole number of the axis's steps, and the valid positions a whole
    // number of strides. With e = 4 and 6 valid positions, stride 8 passes (quotient 2), but 16
    // fails since 24 % 16 is 8.
    if (base::rem(stride, e) != 0 || base::rem(valid * e, stride) != 0) continue;
    const std::uint64_t quotient = stride / e;
    // A granularity of 0 counts as none given.
    if (granularity && *granularity > 0) {
      const std::uint64_t w = *granularity;
      // The number of wanted strides the valid positions hold, here 6 / 2 = 3. It fits when it and
      // the granularity divide one another in either direction: 1, 3 and 6 pass, 2 does not.
      // Testing quotient <= valid keeps steps at 1 or more before it is used as a divisor.
      const std::uint64_t steps = valid / quotient;
      const bool fits = steps % w == 0 || (quotient <= valid && w % steps == 0);
      if (!fits) continue;
    }
    if (!best || quotient < best->quotient) best = TagCandidate{quotient, i};
  }
  return best;
}

namespace {

// The run of axes ending at `index` that continues one label contiguously outward.
std::vector<std::size_t> contiguous_run(const AxisList& list, std::size_t index) {
  std::vector<std::size_t> run{index};
  std::size_t inner = index;
  while (inner > 0) {
    const TaggedAxis outer_view = label_stride_tag(list[inner - 1]);
    const TaggedAxis inner_view = label_stride_tag(list[inner]);
    const AxisTagLabel* outer_label = outer_view.tag.label_ptr();
    const AxisTagLabel* inner_label = inner_view.tag.label_ptr();
    auto outer_stride = outer_view.tag.stride_opt();
    auto inner_stride = inner_view.tag.stride_opt();
    // An outer neighbour continues the run when it has the same label and its stride is where the
    // inner axis ends: an inner axis of stride 2 and size 4 needs an outer stride of 8. The first
    // neighbour that fails ends the run.
    if (outer_label == nullptr || inner_label == nullptr || *outer_label != *inner_label ||
        !outer_stride || !inner_stride || *outer_stride != size(list[inner]) * *inner_stride) {
      break;
    }
    --inner;
    // Inserting at the front keeps the run outermost first, as TagAxes::axes requires, with the
    // matched axis last.
    run.insert(run.begin(), inner);
  }
  return run;
}

// The part of a search that stays the same at every depth. The label is held by reference, so the
// tag it comes from must outlive the search.
struct ListSearch {
  const AxisTagLabel& label;
  std::uint64_t stride;
  std::optional<std::uint64_t> granularity;
  bool top_level_only;
  AxisClass axis_class;
};

// Depth first: the list itself, then the lists of its Pack axes in order.
std::optional<TagAxes> search_lists(const AxisList& list, std::vector<std::size_t>& path,
                                    const ListSearch& search) {
  // A match in this list ends the search even if a Pack below holds an axis with a smaller
  // quotient.
  if (auto best = best_axis_for_tag(list, search.label, search.stride, search.granularity,
                                    std::nullopt)) {
    // The path is copied as it stands, and the AxisAt indices added next are positions in the list
    // that path leads to, not in the class list unless the path is empty.
    TagAxes found{path, best->quotient, {}};
    for (std::size_t i : contiguous_run(list, best->index))
      found.axes.push_back(AxisAt{search.axis_class, i});
    return found;
  }
  if (search.top_level_only) return std::nullopt;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto* pack = as_pack(list[i]);
    if (pack == nullptr) continue;
    // The path mirrors the recursion. Without the pop after a failed descent, the next Pack's path
    // would begin with the position of one already ruled out.
    path.push_back(i);
    if (auto found = search_lists(pack->sub_shape->axes, path, search)) return found;
    path.pop_back();
  }
  return std::nullopt;
}

}  // namespace

std::optional<TagAxes> find_tag_axes(const MultiShape& shape, AxisClass axis_class,
                                     const AxisTag& tag, std::optional<std::uint64_t> granularity,
                                     bool top_level_only) {
  const AxisTagLabel* label = tag.label_ptr();
  if (label == nullptr) base::panic(std::string(base::panic_text::kUnwrapNone));
  // A wanted tag without a stride is searched as stride 1, whereas an axis with the wanted label
  // must carry its own.
  const std::uint64_t stride = tag.stride_opt().value_or(1);
  const AxisList* list = find_list(shape, axis_class);
  if (list == nullptr) return std::nullopt;
  std::vector<std::size_t> path;
  return search_lists(*list, path, ListSearch{*label, stride, granularity, top_level_only, axis_class});
}

std::optional<PackingEntryChoice> best_entry_for_tag(const Packing& packing, const AxisTag& tag,
                                                     std::optional<PackingEntryChoice> best) {
  const AxisTagLabel* wanted = tag.label_ptr();
  if (wanted == nullptr) base::panic(std::string(base::panic_text::kUnwrapNone));
  for (const auto& [key, packed] : packing.map) {
    const AxisTagLabel* key_label = key.label_ptr();
    if (key_label == nullptr) base::panic(std::string(base::panic_text::kUnwrapNone));
    if (*key_label != *wanted) continue;
    auto key_stride = key.stride_opt();
    auto wanted_stride = tag.stride_opt();
    if (!key_stride || !wanted_stride) base::panic(std::string(base::panic_text::kUnwrapNone));
    // With key strides 1, 4 and 16 and a wanted stride of 8, 1 is taken, then replaced by 4, and
    // 16 is too large. The >= also lets an entry replace an equal `best` passed in, the reverse of
    // best_axis_for_tag.
    if (*wanted_stride >= *key_stride && (!best || *key_stride >= best->stride))
      best = PackingEntryChoice{*key_stride, key};
  }
  return best;
}

std::optional<PackingEntryChoice> entry_for_tag(const Packing& packing, const AxisTag& tag) {
  return best_entry_for_tag(packing, tag, std::nullopt);
}

AxisSet axis_set_from_tags(std::span<const TagSizeStride> entries) {
  AxisSet set;
  for (const TagSizeStride& entry : entries) {
    std::string_view text;
    if (const AxisTagLabel* label = entry.tag.label_ptr()) {
      text = label->inner;
    } else if (entry.tag.is<axis_tag::Broadcast>()) {
      text = "B";
    } else if (entry.tag.is<axis_tag::Dummy>()) {
      text = "D";
    }
    auto axis = axis_from_label(text);
    if (axis.is_error()) {
      base::panic("called `Result::unwrap()` on an `Err` value: " + axis.error().message());
    }
    set.insert(*axis);
  }
  return set;
}

base::Result<AxisSizeMap> reorder_axis_sizes(const AxisSizeMap& source,
                                             std::span<const Axis> order) {
  AxisSizeMap reordered;
  // Only the axes in `order` are copied, so sizes in the source that it does not name are left out
  // of the result.
  for (Axis axis : order) {
    auto size = source.find(axis);
    if (!size) NPU_BAIL("axis {} does not exist.", axis);
    reordered.insert(axis, *size);
  }
  return reordered;
}

}  // namespace npu::ir_common
