// Editing multi-shape classes, the normal form and the upkeep of the packing register.

#include <gtest/gtest.h>

#include "tests/ir_common/multi_shape/class_fixtures.h"

namespace npu::ir_common {
namespace {

using namespace testing;
using C = AxisClass;


// Drives the edits on the axes of a MultiShape's classes and on the packing register that belongs
// to the shape. A test builds a shape, applies edits and compares the class as text through this
// helper. Failures take two forms: a missing class, axis or alias, or an impossible split, comes
// back as an error, while an index past the end or an alignment of zero panics. Many edits also
// normalise, which joins neighbouring parts of one axis, opens packs around a single axis and
// drops register entries no longer in use. Edits in a test often build on each other, so their
// order matters.
std::string in_slice_text(const MultiShape& shape) { return text(axes(shape, C::InSlice)); }

// Each edit must look up its class before it touches anything. All of them give the same message,
// and one comparison at the end covers every call.
TEST(MultiShapeClassEdit, AbsentClassChangesNothing) {
  MultiShape shape = shape_of({{C::Cluster, {plain("N", 2)}}});
  const MultiShape before = shape;
  const std::string expected = "axis_class InSlice is not member of shape [Cluster: [N_1=2]] (0)";
  EXPECT_EQ(error_text(push_axis(shape, C::InSlice, 0, plain("A", 2))), expected);
  EXPECT_EQ(error_text(split_axis(shape, C::InSlice, plain("A", 2), 1, kNoLabels, {}, {})),
            expected);
  EXPECT_EQ(error_text(remove_alias(shape, C::InSlice, "a")), expected);
  EXPECT_EQ(error_text(align_class(shape, C::InSlice, class_alignment::Whole{}, 4)), expected);
  EXPECT_EQ(error_text(unpack_at(shape, C::InSlice, 0)), expected);
  EXPECT_EQ(error_text(remove_in_slice_axes(shape, {})), expected);
  EXPECT_EQ(shape, before);
}

TEST(MultiShapeClassEdit, PushAndReplace) {
  MultiShape shape = in_slice({plain("A", 2)});
  // An index equal to the length appends. With three axes 3 would still be accepted, while 4
  // panics instead of returning an error.
  ASSERT_TRUE(push_axis(shape, C::InSlice, 1, plain("B", 3)).has_value());
  ASSERT_TRUE(push_axis(shape, C::InSlice, 0, plain("Z", 1)).has_value());
  EXPECT_EQ(in_slice_text(shape), "[Z_1=1, A_1=2, B_1=3]");
  EXPECT_EQ(panic_text([&] { (void)push_axis(shape, C::InSlice, 4, plain("Q", 1)); }),
            "insertion index (is 4) should be <= len (is 3)");

  const MultiShapeAxis named = plain("A", 2, 1, 0, {outer("a"), outer(""), inner("b")});
  shape = in_slice({plain("B", 3), named});
  // The target is matched by full equality, aliases included, so it has to be passed with its
  // three aliases. The replacement keeps its own alias w next to the b that moves over.
  ASSERT_TRUE(replace_axis(shape, C::InSlice, named, plain("W", 2, 1, 0, {inner("w")}), true)
                  .has_value());
  // Named aliases move over; the anonymous marker does not.
  EXPECT_EQ(in_slice_text(shape), "[B_1=3, <a>W_1=2<b, w>]");
  ASSERT_TRUE(replace_axis(shape, C::InSlice, plain("B", 3), plain("H", 3), false).has_value());
  EXPECT_EQ(in_slice_text(shape), "[H_1=3, <a>W_1=2<b, w>]");
  // B was replaced one step earlier, so the same call now finds nothing.
  EXPECT_EQ(error_text(replace_axis(shape, C::InSlice, plain("B", 3), plain("H", 3), false)),
            "cannot find B_1=3");
  EXPECT_EQ(error_text(replace_axis_with_copy(shape, C::InSlice, plain("B", 3))),
            "cannot find B_1=3");
  EXPECT_TRUE(replace_axis_with_copy(shape, C::InSlice, plain("H", 3)).has_value());
}

TEST(MultiShapeClassEdit, InsertDummy) {
  // The dummy covers 2 * 3 = 6 positions, and its label is built from both axes of the pack.
  const MultiShapeAxis pack = packed(0, {plain("A", 2), plain("B", 3)}, 0, {outer("g")});
  MultiShape shape = shape_of({{C::Partitioning, {plain("P", 2), pack}}});
  ASSERT_TRUE(insert_dummy(shape, C::Partitioning, pack).has_value());
  // The dummy takes the pack's place, combined tag, positions and name.
  EXPECT_EQ(text(axes(shape, C::Partitioning)), "[P_1=2, <g>[][A_1,B_1]_1=6]");
  // The first call already took the pack out of the class, so a second one cannot find it.
  EXPECT_EQ(error_text(insert_dummy(shape, C::Partitioning, pack)),
            "cannot find " + to_string(pack));
  EXPECT_EQ(error_text(insert_dummy(shape, C::InSlice, pack)),
            "axis_class InSlice is not member of shape " + to_string(shape));
}

TEST(MultiShapeClassEdit, SplitAxis) {
  MultiShape shape = in_slice({plain("A", 4), plain("B", 6)});
  // The number is the inner size: 6 splits into an outer part of 6 / 2 = 3 with stride 2 and an
  // inner part of 2 with stride 1. The first label becomes an inner alias of the outer part, the
  // second an outer alias of the inner part, so both sit at the cut.
  ASSERT_TRUE(
      split_axis(shape, C::InSlice, plain("B", 6), 2, kNoLabels, AxisTagLabel("o"), AxisTagLabel("i"))
          .has_value());
  EXPECT_EQ(in_slice_text(shape), "[A_1=4, B_2=3<o>, <i>B_1=2]");

  // A target inside a Pack: its outer part goes into the Pack's list.
  const MultiShapeAxis named_pack = packed(0, {plain("C", 2), plain("B", 6)}, 0, {outer("p")});
  shape = in_slice({plain("A", 4), named_pack});
  // The pack keeps its alias and its length, 2 * 2 * 3 = 12, because both parts stay inside it.
  ASSERT_TRUE(split_axis(shape, C::InSlice, plain("B", 6), 3, kNoLabels, {}, AxisTagLabel("i"))
                  .has_value());
  EXPECT_EQ(in_slice_text(shape), "[A_1=4, <p>[C_1=2, B_3=2, <i>B_1=3]=12]");

  // The search goes through the axes in order and stops with an error at an unslide, even though B
  // stands right behind it. "split failed" is the answer only when the whole class was searched
  // without a match.
  shape = in_slice({plain("A", 4), unslid({{plain("H", 4), 1}}), plain("B", 6)});
  const MultiShape before = shape;
  EXPECT_EQ(error_text(split_axis(shape, C::InSlice, plain("B", 6), 2, kNoLabels, {}, {})),
            "unslide is not split target");
  EXPECT_EQ(error_text(split_axis(shape, C::InSlice, plain("Z", 6), 2, kNoLabels, {}, {})),
            "unslide is not split target");
  shape = in_slice({plain("A", 4)});
  EXPECT_EQ(error_text(split_axis(shape, C::InSlice, plain("Z", 6), 2, kNoLabels, {}, {})),
            "split failed");
  // 4 % 3 leaves 1, so the axis cannot be cut evenly and is left as it was.
  EXPECT_EQ(error_text(split_axis(shape, C::InSlice, plain("A", 4), 3, kNoLabels, {}, {})),
            "self.size(4) % inner_size(3) == 0");
  EXPECT_EQ(shape, in_slice({plain("A", 4)}));
}

TEST(MultiShapeClassEdit, SplitClassAxesIsAllOrNothing) {
  // Splits into a padding-only outer axis and the data.
  const MultiShapeAxis splits = packed(0, {plain("B", 4)}, 4);
  MultiShape shape = in_slice({plain("A", 2), splits});
  ASSERT_TRUE(split_class_axes(shape, C::InSlice).has_value());
  EXPECT_EQ(in_slice_text(shape), "[A_1=2, []B_4=2, B_1=4]");

  // Cutting this one registers [A_1] in the packing register, where another axis already
  // stands under that key: the whole class stays as it was.
  const MultiShapeAxis conflicting = packed(0, {plain("A", 3), dummy("D", 2)}, 4);
  // The axis that splits without trouble comes first on purpose: its result must be discarded as
  // well when the second one fails. The key is just [A_1] because the dummy adds nothing to the
  // label, though the packed axis has 3 * 2 = 6 positions.
  shape = in_slice({splits, conflicting});
  shape.packing.map.emplace(AxisTag::label_stride("[A_1]", 1), plain("Q", 6));
  const MultiShape before = shape;
  EXPECT_EQ(error_text(split_class_axes(shape, C::InSlice)),
            "prev (Q_1=6) != &sub_shape ([A_1=3, []D_1=2]=6)");
  EXPECT_EQ(shape, before);
}

TEST(MultiShapeClassEdit, SliceAndPad) {
  MultiShape shape = in_slice({plain("A", 4), plain("B", 8, 1, 0, {outer("b")})});
  ASSERT_TRUE(slice_axis_by_alias(shape, C::InSlice, "b", 2, 4).has_value());
  EXPECT_EQ(in_slice_text(shape), "[A_1=4, <b>B_1=(2,4)]");
  // The axis now starts at 2 with size 4 and carries an alias, so it no longer equals a plain B of
  // 8.
  EXPECT_EQ(error_text(slice_axis(shape, C::InSlice, plain("B", 8), 0, 1)), "cannot find B_1=8");
  EXPECT_EQ(error_text(slice_axis(shape, C::InSlice, plain("A", 4), 4, 1)),
            "valid_size(4) > offset_diff(4) + right_offset_diff(0)");
  EXPECT_EQ(error_text(slice_axis_by_alias(shape, C::InSlice, "z", 0, 1)), "cannot find z");

  // Slicing normalises around the axis: the two parts of W form one run again.
  shape = in_slice({plain("W", 4, 8), plain("W", 8)});
  // The slice keeps all 4 positions, so the change comes from normalising alone: stride 8 equals
  // the inner part's 8 * 1, and the two join into 4 * 8 = 32.
  ASSERT_TRUE(slice_axis(shape, C::InSlice, plain("W", 4, 8), 0, 4).has_value());
  EXPECT_EQ(in_slice_text(shape), "[W_1=32]");

  shape = in_slice({plain("A", 4), plain("ve", 6, 1, 0, {outer("ve_fp_way")})});
  ASSERT_TRUE(pad_axis(shape, C::InSlice, plain("A", 4), 1, 0).has_value());
  // The axis is found by its alias, not by its label "ve", and the padding goes on the right: 6 +
  // 2 = 8.
  ASSERT_TRUE(pad_ve_fp_way(shape, 2).has_value());
  EXPECT_EQ(in_slice_text(shape), "[[1+[A_1=4]]=5, [[<ve_fp_way>ve_1=6]+2]=8]");
  // A now sits inside the pack made by the padding. Unlike split_axis, pad_axis does not look into
  // packs.
  EXPECT_EQ(error_text(pad_axis(shape, C::InSlice, plain("A", 4), 1, 0)), "cannot find A_1=4");
  MultiShape without_way = in_slice({plain("A", 4)});
  EXPECT_EQ(error_text(pad_ve_fp_way(without_way, 1)), "cannot find ve_fp_way");
}

TEST(MultiShapeClassEdit, RemoveAxesAndAliases) {
  MultiShape shape = in_slice({plain("A", 4), plain("B", 2), plain("A", 4)});
  const MultiShapeAxis gone[] = {plain("A", 4)};
  // One entry in the list removes every equal axis, here both copies of A.
  ASSERT_TRUE(remove_in_slice_axes(shape, gone).has_value());
  EXPECT_EQ(in_slice_text(shape), "[B_1=2]");

  shape = in_slice({plain("W", 4, 8, 0, {inner("cut")}), plain("W", 8, 1, 0, {outer("cut")}),
                    packed(0, {plain("H", 2, 1, 0, {outer("cut")})}, 0), plain("C", 2)});
  const MultiShape unchanged = shape;
  // A name that no axis has is no error, and it does not normalise either: the pack around H stays
  // closed.
  ASSERT_TRUE(remove_alias(shape, C::InSlice, "absent").has_value());
  EXPECT_EQ(shape, unchanged);
  // Aliases at a cut keep the two parts of W apart. Once they are gone the parts join into 4 * 8 =
  // 32, and the pack around H, now without a name, opens.
  ASSERT_TRUE(remove_alias(shape, C::InSlice, "cut").has_value());
  EXPECT_EQ(in_slice_text(shape), "[W_1=32, H_1=2, C_1=2]");
}

// Every class and every Pack level is searched; the first pair naming an axis decides, and a
// replacement is not searched again.
TEST(MultiShapeClassEdit, SubstituteAxes) {
  MultiShape shape =
      shape_of({{C::Partitioning, {dummy("D", 2)}},
                {C::InSlice, {plain("A", 4), packed(0, {dummy("D", 2), plain("B", 3)}, 1),
                              dummy("D", 2)}}});
  // The first replacement contains D itself, so searching it again would wrap without end. The
  // second pair names the same axis and never applies, which is why Z is absent from the result.
  const AxisSubstitution pairs[] = {{dummy("D", 2), packed(0, {dummy("D", 2)}, 0)},
                                    {dummy("D", 2), plain("Z", 9)},
                                    {plain("B", 3), plain("C", 3)}};
  substitute_axes(shape, pairs);
  EXPECT_EQ(text(axes(shape, C::Partitioning)), text({packed(0, {dummy("D", 2)}, 0)}));
  EXPECT_EQ(in_slice_text(shape),
            text({plain("A", 4),
                  packed(0, {packed(0, {dummy("D", 2)}, 0), plain("C", 3)}, 1),
                  packed(0, {dummy("D", 2)}, 0)}));
  const MultiShape before = shape;
  substitute_axes(shape, {});
  EXPECT_EQ(shape, before);
}

struct AlignCase {
  const char* name;
  AxisList axes;
  ClassAlignment alignment;
  std::uint64_t value;
  const char* expected;
};

TEST(MultiShapeClassEdit, AlignClass) {
  // Whole pads the product: 3 * 5 = 15 becomes 16, the next multiple of 8, with the pad on a new
  // pack around the class, while 2 * 4 = 8 needs no pack. In the range forms the first number
  // skips axes from the named end and the second counts those taken, so FromInner{1, 2} leaves C
  // alone and pads A and B together from 15 to 16.
  const AlignCase cases[] = {
      {"power of two pads the inner axis", {plain("A", 3), plain("B", 5)},
       class_alignment::PowerOfTwo{}, 8, "[A_1=3, [[B_1=5]+3]=8]"},
      {"power of two over several axes", {plain("A", 3), plain("B", 2)},
       class_alignment::PowerOfTwo{}, 16, "[[[A_1=3]+1]=4, B_1=2]"},
      {"power of two beyond the class", {plain("A", 2), plain("B", 2)},
       class_alignment::PowerOfTwo{}, 16, "[[[A_1=2]+2]=4, B_1=2]"},
      {"whole class", {plain("A", 3), plain("B", 5)}, class_alignment::Whole{}, 8,
       "[[[A_1=3, B_1=5]+1]=16]"},
      {"whole class already aligned", {plain("A", 2), plain("B", 4)}, class_alignment::Whole{}, 8,
       "[A_1=2, B_1=4]"},
      {"from the inner end", {plain("A", 3), plain("B", 5)}, class_alignment::FromInner{0, 1}, 8,
       "[A_1=3, [[B_1=5]+3]=8]"},
      {"from the outer end", {plain("A", 3), plain("B", 5)}, class_alignment::FromOuter{0, 1}, 4,
       "[[[A_1=3]+1]=4, B_1=5]"},
      {"a range of two", {plain("A", 3), plain("B", 5), plain("C", 2)},
       class_alignment::FromInner{1, 2}, 4, "[[[A_1=3, B_1=5]+1]=16, C_1=2]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MultiShape shape = in_slice(c.axes);
    ASSERT_TRUE(align_class(shape, C::InSlice, c.alignment, c.value).has_value());
    EXPECT_EQ(in_slice_text(shape), c.expected);
  }
  MultiShape shape = in_slice({plain("A", 3)});
  // Neither 6 nor 0 is a power of two, and this form reports that as an error.
  EXPECT_EQ(error_text(align_class(shape, C::InSlice, class_alignment::PowerOfTwo{}, 6)),
            "alignment.is_power_of_two() (false) != true (true)");
  EXPECT_EQ(error_text(align_class(shape, C::InSlice, class_alignment::PowerOfTwo{}, 0)),
            "alignment.is_power_of_two() (false) != true (true)");
  // Skipping the only axis leaves none to take, so the range runs past the end and panics. A zero
  // alignment panics too in the whole-class form, and the last check shows that the shape survives
  // all four calls.
  EXPECT_NE(panic_text([&] {
              (void)align_class(shape, C::InSlice, class_alignment::FromInner{1, 1}, 4);
            }),
            "");
  EXPECT_NE(panic_text([&] { (void)align_class(shape, C::InSlice, class_alignment::Whole{}, 0); }),
            "");
  EXPECT_EQ(shape, in_slice({plain("A", 3)}));
}

TEST(MultiShapeClassEdit, PruneAliasesAndNormalise) {
  MultiShape shape = shape_of({{C::Cluster, {plain("N", 2, 1, 0, {outer("n")})}},
                               {C::InSlice, {plain("W", 4, 8, 0, {outer(""), inner("a")}),
                                             plain("W", 8, 1, 0, {outer("b")})}}});
  // All classes lose their names, not just one. The marker stays on the outer side of W, where it
  // does not keep the two parts from joining into 32.
  ASSERT_TRUE(prune_aliases(shape).has_value());
  EXPECT_EQ(to_string(shape), "[Cluster: [N_1=2] | InSlice: [<>W_1=32]] (0)");

  // Normalising around a position reaches one axis either side of it.
  shape = in_slice({plain("H", 2, 2), plain("H", 2), plain("W", 2, 4), plain("W", 4), packed(0, {plain("C", 2)}, 0)});
  // Position 0 joins the two H axes, 2 * 2 = 4, but the W parts and the pack lie further off and
  // stay. The list is now one shorter, so the pack moves from position 4 to 3, the index the next
  // call uses.
  ASSERT_TRUE(unpack_at(shape, C::InSlice, 0).has_value());
  EXPECT_EQ(in_slice_text(shape), "[H_1=4, W_4=2, W_1=4, [C_1=2]=2]");
  ASSERT_TRUE(unpack_at(shape, C::InSlice, 3).has_value());
  EXPECT_EQ(in_slice_text(shape), "[H_1=4, W_4=2, W_1=4, C_1=2]");
  // Only now do both W parts lie within reach, and 2 * 4 = 8 positions form one axis.
  ASSERT_TRUE(unpack_at(shape, C::InSlice, 1).has_value());
  EXPECT_EQ(in_slice_text(shape), "[H_1=4, W_1=8, C_1=2]");
  // A position past the end is accepted without an error, unlike in push_axis.
  ASSERT_TRUE(unpack_at(shape, C::InSlice, 99).has_value());
}

// A PackAlias axis for the entry {label, packed_stride}.
MultiShapeAxis alias_of(const char* label, std::uint64_t packed_stride, std::uint64_t stride,
                        std::uint64_t size) {
  // packed_stride belongs to the key of the register entry, while the stride in the tag is the
  // axis's own. With 1 and 2 the axis refers to entry {label, 1} and steps by 2.
  return MultiShapeAxis::plain({axis_kind::PackAlias{packed_stride}},
                               AxisTag::label_stride(label, stride), 0, size);
}

TEST(MultiShapeClassEdit, NormalisingKeepsOnlyUsedPackingEntries) {
  MultiShape shape = in_slice({alias_of("P", 1, 2, 2), plain("A", 3)});
  // P's packed axis refers to Q: Q stays as long as P does.
  shape.packing.map.emplace(AxisTag::label_stride("P", 1),
                            packed(0, {alias_of("Q", 1, 1, 2), plain("B", 2)}, 0));
  shape.packing.map.emplace(AxisTag::label_stride("Q", 1), packed(0, {plain("X", 2)}, 0));
  shape.packing.map.emplace(AxisTag::label_stride("R", 1), plain("Y", 2));
  EXPECT_TRUE(is_packing_key_used(shape, AxisTag::label_stride("P", 1)));
  // No axis of the class names Q; it counts as used only through the axis stored under P. Dropping
  // it would leave that stored alias without an entry.
  EXPECT_TRUE(is_packing_key_used(shape, AxisTag::label_stride("Q", 1)));
  EXPECT_FALSE(is_packing_key_used(shape, AxisTag::label_stride("R", 1)));
  ASSERT_TRUE(unpack_class(shape, C::InSlice).has_value());
  EXPECT_EQ(shape.packing.map.size(), 2u);
  EXPECT_FALSE(shape.packing.map.contains(AxisTag::label_stride("R", 1)));

  // Once no axis refers to P, both go.
  ASSERT_TRUE(remove_in_slice_axes(shape, std::vector{alias_of("P", 1, 2, 2)}).has_value());
  ASSERT_TRUE(unpack_class(shape, C::InSlice).has_value());
  EXPECT_TRUE(shape.packing.map.empty());
}

TEST(MultiShapeClassEdit, MergePacking) {
  Packing other;
  other.map.emplace(AxisTag::label_stride("C", 2), plain("X", 2));
  other.map.emplace(AxisTag::label_stride("C", 8), plain("Y", 2));
  MultiShape shape = in_slice({plain("C", 2, 4), packed(0, {plain("C", 2, 8)}, 1), plain("C", 2),
                               plain("H", 2, 8)});
  shape.packing.map.emplace(AxisTag::label_stride("C", 8), plain("old", 2));
  // A plain axis becomes an alias of the entry with its label and the largest stride not above its
  // own: C_4 takes 2, and C_8 takes 8 rather than 2. C_1 lies below both and H has no entry, so
  // they stay plain. Packs are searched as well, and an incoming entry replaces the old one under
  // the same key.
  merge_packing(shape, other);
  EXPECT_EQ(in_slice_text(shape), "[*{_2}C_4=2, [[*{_8}C_8=2]+1]=3, C_1=2, H_8=2]");
  EXPECT_EQ(to_string(shape.packing), "[*C{_2} -> X_1=2, *C{_8} -> Y_1=2]");
}

TEST(MultiShapeClassEdit, Rekeying) {
  Packing packing;
  const AxisTag key = AxisTag::label_stride("K", 1);
  packing.map.emplace(key, packed(0, {plain("C", 4)}, 0));
  packing.map.emplace(AxisTag::label_stride("L", 1), packed(0, {plain("A", 2), plain("B", 2)}, 0));
  // Only an entry that packs a single axis can take over that axis's tag. L packs two, so its key
  // stays and the result is empty, but not an error.
  EXPECT_EQ(*rekey_single(packing, AxisTag::label_stride("L", 1)), std::nullopt);
  // The entry moves to the tag of C, and the pack around it is removed at the same time.
  EXPECT_EQ(*rekey_single(packing, key), AxisTag::label_stride("C", 1));
  EXPECT_EQ(to_string(packing), "[*C{_1} -> C_1=4, *L{_1} -> [A_1=2, B_1=2]=4]");
  // The old key is gone after the move, and asking for a missing key panics.
  EXPECT_EQ(panic_text([&] { (void)rekey_single(packing, key); }),
            "called `Option::unwrap()` on a `None` value");

  MultiShape shape = in_slice({alias_of("K", 1, 2, 2), packed(0, {alias_of("K", 1, 1, 2)}, 1)});
  shape.packing.map.emplace(key, packed(0, {plain("C", 4, 1, 0, {outer("")})}, 0));
  // The register and the axes must change together, or the aliases would point at a key that no
  // longer exists. Both references follow, the one inside the pack too, and keep their own strides
  // 2 and 1. The marker on the packed axis is dropped.
  ASSERT_TRUE(rekey_packed_aliases(shape).has_value());
  EXPECT_EQ(to_string(shape),
            "[InSlice: [*{_1}C_2=2, [[*{_1}C_1=2]+1]=3]] (0), packing: [*C{_1} -> C_1=4]");
}

}  // namespace
}  // namespace npu::ir_common
