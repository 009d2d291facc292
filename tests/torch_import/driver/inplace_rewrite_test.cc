// The in-place rewriting of a cluster's operators, on hand-built operators as the aten importers
// make them: which operator comes out, what later readers read, and which tensor stands for an
// alias group (what the cluster's graph outputs are replaced by).
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "torch_import/driver/alias_table.h"

namespace npu::torch_import {
namespace {

using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::TensorIndex;

TensorIndex t(std::uint64_t n) { return TensorIndex{n}; }

ir::Operator aten_op(std::vector<TensorIndex> inputs, std::vector<TensorIndex> outputs,
                     aten::Aten value) {
  return ir::Operator{"node", ir::kind::Aten{std::move(inputs), std::move(outputs),
                                             std::move(value)}};
}
ir::Operator add_inplace(TensorIndex self, TensorIndex other, TensorIndex out) {
  aten::op::Add_Tensor add;
  add.alpha = aten::Scalar::of_int(2);
  return aten_op({self, other}, {out}, aten::Aten(add));
}
ir::Operator copy_inplace(TensorIndex destination, TensorIndex source, TensorIndex out) {
  aten::op::Copy_ copy;
  copy.non_blocking = true;
  return aten_op({destination, source}, {out}, aten::Aten(copy));
}
ir::Operator relu(TensorIndex input, TensorIndex out) {
  return aten_op({input}, {out}, aten::Aten(aten::op::Relu{}));
}

std::vector<TensorIndex> inputs_of(const ir::Operator& op) { return op.option.inputs(); }
const aten::Aten& aten_of(const ir::Operator& op) {
  return *op.option.get_if<ir::kind::Aten>()->inner;
}

// Tensors 0 to 5: f32 [2, 3] contiguous, but 4 is f16 and 5 is f32 [3, 2].
ir_common::TensorLikeMap cluster_tensors() {
  ir_common::TensorLikeMap map;
  for (int i = 0; i < 6; ++i) {
    const ElementKind kind = i == 4 ? ElementKind::Float16 : ElementKind::Float32;
    const std::vector<std::uint64_t> sizes = i == 5 ? std::vector<std::uint64_t>{3, 2}
                                                    : std::vector<std::uint64_t>{2, 3};
    map.push(ir_common::TensorLike::from_sizes(sizes, ElementType(kind)));
  }
  return map;
}

// Rewrites the operators in order, as the cluster's import does.
std::vector<ir::Operator> rewrite_all(std::vector<ir::Operator> ops, AliasTable& aliases) {
  const ir_common::TensorLikeMap tensors = cluster_tensors();
  std::vector<ir::Operator> kept;
  for (ir::Operator& op : ops) {
    if (auto out = rewrite_inplace_operator(std::move(op), aliases, tensors)) {
      kept.push_back(std::move(*out));
    }
  }
  return kept;
}

TEST(InplaceRewrite, AddInPlaceBecomesAddWritingItsOutputWhichLaterReadersRead) {
  AliasTable aliases;
  auto kept = rewrite_all({add_inplace(t(0), t(1), t(2)), relu(t(0), t(3))}, aliases);
  ASSERT_EQ(kept.size(), 2u);
  aten::op::AddTensor pure;
  pure.alpha = aten::Scalar::of_int(2);
  EXPECT_EQ(aten_of(kept[0]), aten::Aten(pure));
  EXPECT_EQ(inputs_of(kept[0]), (std::vector<TensorIndex>{t(0), t(1)}));
  EXPECT_EQ(kept[0].option.outputs(), std::vector<TensorIndex>{t(2)});
  EXPECT_EQ(inputs_of(kept[1]), std::vector<TensorIndex>{t(2)});
  EXPECT_EQ(aliases.representative, (std::map<TensorIndex, TensorIndex>{{t(0), t(2)},
                                                                          {t(2), t(2)}}));
}

TEST(InplaceRewrite, RepeatedInPlaceWritesJoinOneGroupRepresentedByTheNewestOutput) {
  AliasTable aliases;
  auto kept = rewrite_all(
      {add_inplace(t(0), t(1), t(2)), add_inplace(t(0), t(1), t(3)), relu(t(0), t(5))}, aliases);
  ASSERT_EQ(kept.size(), 3u);
  // The second add reads what the first wrote; the reader reads the second's output.
  EXPECT_EQ(inputs_of(kept[1]), (std::vector<TensorIndex>{t(2), t(1)}));
  EXPECT_EQ(inputs_of(kept[2]), std::vector<TensorIndex>{t(3)});
  for (std::uint64_t member : {0, 2, 3}) {
    EXPECT_EQ(aliases.representative.at(t(member)), t(3)) << member;
    EXPECT_EQ(aliases.groups.at(t(member)).get(), aliases.groups.at(t(0)).get()) << member;
  }
  EXPECT_EQ(*aliases.groups.at(t(0)), (AliasTable::Group{t(0), t(2), t(3)}));
}

TEST(InplaceRewrite, CopyBetweenTensorsOfOneLayoutIsNoOperatorAndItsSourceStandsForBoth) {
  AliasTable aliases;
  auto kept = rewrite_all({copy_inplace(t(0), t(1), t(2)), relu(t(0), t(3))}, aliases);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(inputs_of(kept[0]), std::vector<TensorIndex>{t(1)});
  // A graph output that named the copy's output (or its destination) becomes the source.
  EXPECT_EQ(aliases.representative.at(t(2)), t(1));
  EXPECT_EQ(aliases.representative.at(t(0)), t(1));
}

TEST(InplaceRewrite, CopyBetweenDifferentLayoutsBecomesCopy) {
  struct Case {
    const char* what;
    TensorIndex source;
  };
  for (const Case& c : {Case{"element types differ", t(4)}, Case{"sizes differ", t(5)}}) {
    SCOPED_TRACE(c.what);
    AliasTable aliases;
    auto kept = rewrite_all({copy_inplace(t(0), c.source, t(2)), relu(t(0), t(3))}, aliases);
    ASSERT_EQ(kept.size(), 2u);
    aten::op::Copy pure;
    pure.non_blocking = true;
    EXPECT_EQ(aten_of(kept[0]), aten::Aten(pure));
    EXPECT_EQ(inputs_of(kept[0]), (std::vector<TensorIndex>{t(0), c.source}));
    EXPECT_EQ(inputs_of(kept[1]), std::vector<TensorIndex>{t(2)});
  }
}

TEST(InplaceRewrite, CopyReadsItsSourceThroughEarlierAliases) {
  // The source 1 was written in place before: the copy compares and reads the newest value.
  AliasTable aliases;
  auto kept = rewrite_all({add_inplace(t(1), t(0), t(3)), copy_inplace(t(0), t(1), t(2)),
                           relu(t(0), t(5))},
                          aliases);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(inputs_of(kept[1]), std::vector<TensorIndex>{t(3)});
  EXPECT_EQ(aliases.representative.at(t(2)), t(3));
}

TEST(InplaceRewrite, OtherKindsOnlyReadThroughTheRepresentatives) {
  AliasTable aliases;
  auto kept = rewrite_all({add_inplace(t(0), t(1), t(2)),
                           ir::Operator{"noop", ir::kind::Noop{t(0), t(3)}}},
                          aliases);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(base::debug_string(kept[1]),
            base::debug_string(ir::Operator{"noop", ir::kind::Noop{t(2), t(3)}}));
}

}  // namespace
}  // namespace npu::torch_import
