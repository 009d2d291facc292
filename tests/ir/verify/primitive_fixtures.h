/*
 * Turns a table row describing one primitive operator into a tensor map and an operator, and
 * returns the verifier's text for the pair. Input indices follow list position, so a message
 * naming tensor2 means the row's second input.
 */
#pragma once
// A primitive operator over plain tensors: inputs under indices 1, 2, 3, ... and the output under
// index 9, verified through the entry.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ir/ops/primitive_op.h"
#include "tests/ir/verify/verify_fixtures.h"

namespace npu::ir::verify_testing {

inline constexpr std::uint64_t kPrimitiveOutput = 9;

inline TensorLike vec(std::vector<std::uint64_t> sizes, ElementKind kind = ElementKind::Float32) {
  return plain(std::move(sizes), kind);
}
inline TensorLike vec_of(ElementKind kind, std::vector<std::uint64_t> sizes) {
  return plain(std::move(sizes), kind);
}

struct PrimitiveCase {
  const char* what;
  std::vector<TensorLike> inputs;
  TensorLike output;
  PrimitiveOp op;
  std::string expected;  // "" for success
};

inline std::string primitive_text(const PrimitiveCase& c) {
  TensorLikeMap tensors;
  kind::IndexList inputs;
  for (std::size_t i = 0; i < c.inputs.size(); ++i) {
    inputs.push_back(vt(i + 1));
    tensors.inner.map.emplace(vt(i + 1), c.inputs[i]);
  }
  // A row can hold at most eight inputs: a ninth would already occupy index 9, and emplace keeps
  // the entry it finds.
  tensors.inner.map.emplace(vt(kPrimitiveOutput), c.output);
  return verify_text(tensors, kind::Primitive{std::move(inputs), vt(kPrimitiveOutput), c.op});
}

}  // namespace npu::ir::verify_testing
