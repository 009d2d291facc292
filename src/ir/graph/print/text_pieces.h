#pragma once
// The small texts the DFG text printer is assembled from: indentation and comment lines, tensor
// references and tuples, operand texts with their source annotation, and the axis-list text of a
// projection shape's parts. Each is a plain function of its arguments; the printer itself
// (pretty_print.h) decides where they go.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/tensor.h"
#include "ir_common/types/tensor_index.h"

namespace npu::ir {

// Level n is 4 x n blanks.
std::string indentation(std::uint64_t level);
// Splits the text at every "\n" (a trailing "\n" gives a last, empty line), prefixes each line
// with the level's indentation and "# ", and joins the lines with "\n": comment lines.
std::string indent_text(std::string_view text, std::uint64_t level);
// The same without the "# ": argument lists and nested debug forms.
std::string indent_lines(std::string_view text, std::uint64_t level);

// "t7": how the text names a tensor in parameters, arguments, targets and the return line.
std::string tensor_ref(ir_common::TensorIndex index);
// The references joined by ", ".
std::string join_tensor_refs(std::span<const ir_common::TensorIndex> tensors);
// The single reference of a one-element list, else the references in parentheses ("()" for none).
std::string format_tensor_tuple(std::span<const ir_common::TensorIndex> tensors);

// Each identity's display form in double quotes, in TensorUid order.
std::vector<std::string> quoted_uids(const ir_common::tensor_source::Some& some);
// The annotation of an operand's origin: empty unless the source lists identities; one identity
// quoted; any other number quoted, joined by ", " inside "{" and "}" (an empty set gives "{}").
std::string tensor_source_text(const ir_common::TensorSource& source);
// "t7", followed by the source text in parentheses when it is not empty.
std::string operand_text(ir_common::TensorIndex index, std::string_view source_text);

// Each axis as its tag's display form, "=" and its size (strides are not shown), joined by ", ".
std::string axis_list_text(std::span<const ir_common::TagSizeStride> axes);

}  // namespace npu::ir
