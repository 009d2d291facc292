// The operators a cluster's graph leaves out before it is built: those whose results neither a
// later kept operator nor the graph's outputs read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aten/aten.h"
#include "torch_import/driver/unread_operators.h"

namespace npu::torch_import {
namespace {

using ir_common::TensorIndex;

TensorIndex tensor(std::uint64_t n) { return TensorIndex{n}; }

ir::Operator relu_named(std::string name, TensorIndex input, TensorIndex out) {
  return ir::Operator{std::move(name),
                      ir::kind::Aten{{input}, {out}, aten::Aten(aten::op::Relu{})}};
}

std::vector<std::string> names(const std::vector<ir::Operator>& ops) {
  std::vector<std::string> out;
  for (const ir::Operator& op : ops) out.push_back(op.name);
  return out;
}

// What only an unread operator reads is left out too; the operators the output needs keep their
// order.
TEST(UnreadOperatorsTest, WhatOnlyAnUnreadOperatorReadsIsLeftOutToo) {
  // 0 -> a -> 1 -> b -> 2 (unread); 0 -> c -> 3 -> d -> 4 (the output); 3 -> e -> 5 (unread).
  std::vector<ir::Operator> ops = {
      relu_named("a", tensor(0), tensor(1)), relu_named("c", tensor(0), tensor(3)),
      relu_named("b", tensor(1), tensor(2)), relu_named("d", tensor(3), tensor(4)),
      relu_named("e", tensor(3), tensor(5))};
  const std::vector<TensorIndex> outputs = {tensor(4)};
  EXPECT_EQ(names(without_unread_operators(std::move(ops), outputs)),
            (std::vector<std::string>{"c", "d"}));
}

}  // namespace
}  // namespace npu::torch_import
