/*
 * Checks the shape pair of a cast to emulated 4-bit integers in stages: layout of both sides,
 * sizes of both sides, last sizes, then the remaining sizes. The first failing stage decides the
 * report, so reordering the stages changes which error a caller sees.
 */
#include "ir/verify/rawint4_shapes.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/debug.h"
#include "ir/verify/messages.h"
#include "ir/verify/shape_answers.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::ir {

namespace {

using ir_common::TensorShape;

// The shape's sizes when it has a last one.
base::Result<std::vector<std::uint64_t>> int4_side_sizes(std::string_view side,
                                                         const TensorShape& shape) {
  // The index is a placeholder: whatever error comes back is replaced by one that names the side.
  // Refusing an empty list here is what lets the caller use back() and end() - 1.
  auto sizes = answer_sizes(ir_common::TensorIndex{0}, shape);
  if (!sizes || sizes.value().empty()) {
    return base::make_error(
        fmt::format(fmt::runtime(verify_messages::kInt4NoLastSize), side, shape));
  }
  return std::move(sizes).value();
}

base::Result<bool> int4_side_contiguous(std::string_view side, const TensorShape& shape) {
  if (!can_tell_contiguity(shape)) {
    return base::make_error(
        fmt::format(fmt::runtime(verify_messages::kInt4NoLayoutAnswer), side, shape));
  }
  return ir_common::is_contiguous(shape);
}

}  // namespace

base::Status verify_rawint4_emulation_shapes(const TensorShape& input, const TensorShape& output) {
  const auto layout_error = [] { return base::make_error(std::string(verify_messages::kInt4Layout)); };
  if (!NPU_TRY(int4_side_contiguous("input", input))) return layout_error();
  if (!NPU_TRY(int4_side_contiguous("output", output))) return layout_error();
  const std::vector<std::uint64_t> in = NPU_TRY(int4_side_sizes("input", input));
  const std::vector<std::uint64_t> out = NPU_TRY(int4_side_sizes("output", output));
  // 2 * i == o without overflow: o even and o / 2 == i.
  if (out.back() % 2 != 0 || out.back() / 2 != in.back()) {
    return base::make_error(fmt::format(fmt::runtime(verify_messages::kInt4Last), base::dbg(out),
                                        base::dbg(in)));
  }
  // The axis counts are compared first because std::equal takes no end for the output.
  if (in.size() == out.size() && std::equal(in.begin(), in.end() - 1, out.begin())) return {};
  return base::make_error(
      fmt::format(fmt::runtime(verify_messages::kInt4Same), base::dbg(in), base::dbg(out)));
}

}  // namespace npu::ir
