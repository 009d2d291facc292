// The Coalesce rule: pieces placed into one output at element offsets aligned to DRAM bulks.
#include <fmt/format.h>

#include <vector>

#include "base/checked.h"
#include "base/debug.h"
#include "config/global_config.h"
#include "ir/verify/join_index_rules.h"
#include "ir/verify/messages.h"
#include "ir/verify/shape_answers.h"
#include "ir/verify/shared_checks.h"
#include "ir_common/tensor/shape_queries.h"
#include "ir_common/tensor/tensor.h"

namespace npu::ir {

namespace {

namespace coalesce_msg = verify_messages;

// The bytes `length` elements of `type` occupy; refused for kinds without a byte size and on
// overflow.
base::Result<std::uint64_t> coalesce_offset_bytes(const ir_common::ElementType& type,
                                                  std::uint64_t length) {
  using ir_common::ElementKind;
  // These kinds are handled before size_in_bytes is reached, since their elements do not fill
  // whole bytes.
  switch (type.kind()) {
    case ElementKind::RawInt5:
    case ElementKind::RawInt9:
      return base::make_error(
          fmt::format(fmt::runtime(coalesce_msg::kCoalesceNoByteSize), base::dbg(type)));
    case ElementKind::RawInt4:
    // Two elements share a byte and an odd one takes a byte of its own: 5 elements give 2 + 1 = 3.
    // Halving before adding cannot overflow, which length + 1 could at the largest length.
    case ElementKind::Int4: return length / 2 + length % 2;
    default: break;
  }
  const auto bytes = base::try_mul<std::uint64_t>(length, type.size_in_bytes());
  if (!bytes) {
    return base::make_error(fmt::format(fmt::runtime(coalesce_msg::kCoalesceBytesOverflow), length));
  }
  return *bytes;
}

}  // namespace

base::Status verify_coalesce(const ir_common::TensorLookup& tensors,
                             const std::vector<ir_common::TensorIndex>& inputs,
                             ir_common::TensorIndex output,
                             const std::vector<std::uint64_t>& offset, bool safe) {
  // With no inputs this loop does nothing, and the emptiness test after it rejects the call before
  // inputs[0] is read.
  for (const ir_common::TensorIndex input : inputs) {
    NPU_TRY(verify_same_element_type(tensors, input, output));
  }
  if (inputs.empty()) return base::make_error(std::string(coalesce_msg::kCoalesceEmpty));
  const ir_common::TensorLike* out = NPU_TRY(tensors.try_get(output));
  const std::uint32_t bulk = config::global_config().size_dram_bulk;
  for (const std::uint64_t v : offset) {
    // Guards the remainder below against division by zero. Being inside the loop, it rejects a
    // zero bulk only when there is an offset to align.
    if (bulk == 0) return base::make_error(std::string(coalesce_msg::kCoalesceZeroBulk));
    const std::uint64_t bytes = NPU_TRY(coalesce_offset_bytes(out->element_type, v));
    // The alignment is tested in bytes, not elements: with a bulk of 32, an offset of 8 four-byte
    // elements passes and one of 4 fails.
    if (bytes % bulk != 0) return base::make_error(std::string(coalesce_msg::kCoalesceAlign));
  }
  const ir_common::TensorLike* first = NPU_TRY(tensors.try_get(inputs[0]));
  const std::size_t n = ir_common::ndim(first->shape);
  // The first input is the reference for the dimension count, so the comparison starts at the
  // second.
  for (std::size_t k = 1; k < inputs.size(); ++k) {
    const ir_common::TensorLike* input = NPU_TRY(tensors.try_get(inputs[k]));
    if (ir_common::ndim(input->shape) != n) {
      return base::make_error(std::string(coalesce_msg::kConcatDimension));
    }
  }
  // The range test below runs only when the flag is set; the type, alignment and dimension tests
  // apply either way.
  if (!safe) return {};
  // Only as many pieces as there are offsets are compared: the counts need not agree.
  const std::size_t pieces = std::min(inputs.size(), offset.size());
  for (std::size_t k = 0; k < pieces; ++k) {
    const ir_common::TensorLike* input = NPU_TRY(tensors.try_get(inputs[k]));
    const std::uint64_t piece = NPU_TRY(answer_volume(inputs[k], input->shape));
    out = NPU_TRY(tensors.try_get(output));
    const std::uint64_t whole = NPU_TRY(answer_volume(output, out->shape));
    // Volume and offset are both in elements. A piece of 4 at offset 6 ends at 10 and fits an
    // output of 10, but not at offset 7; a sum past 64 bits is refused as out of range.
    const auto end = base::try_add(piece, offset[k]);
    if (!end || *end > whole) return base::make_error(std::string(coalesce_msg::kCoalesceRange));
  }
  return {};
}

}  // namespace npu::ir
