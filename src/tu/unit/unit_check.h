#pragma once
// The byte-size comparison of two neighbouring stages of a tensor-unit execution, shared by the
// whole-unit check and the execution command's check.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/element_type.h"

namespace npu::tu {

// A shape a stage produces or expects, named by the expression users read in the message.
struct ShapeCheckEntry {
  std::string_view expression;
  ir_common::BufferShape shape;
  ir_common::ElementType element_type;
};

// Passes when both entries hold the same number of bytes, else the message of
// check_measured_pair with the shapes' debug forms. Fails as well for an element type without a
// byte size or a byte count beyond 64 bits.
base::Status check_shape_pair(const ShapeCheckEntry& producer, const ShapeCheckEntry& consumer);

// A stage already measured by its owner's rules, with its shape as text.
struct MeasuredStage {
  std::string_view expression;
  std::string shape_text;
  ir_common::ElementType element_type;
  std::uint64_t bytes = 0;
};

// Passes when both stages hold the same number of bytes. Otherwise fails with four lines:
// "incompatible shape", the producer's and the consumer's "<expression>: <shape>, type <type>",
// and " <producer bytes> vs. <consumer bytes>".
base::Status check_measured_pair(const MeasuredStage& producer, const MeasuredStage& consumer);

}  // namespace npu::tu
