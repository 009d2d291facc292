#pragma once
// The operator names the import accepts: the aten operators the aten importers serve, and the
// custom operators of the model-compression and model-rewriter importers. Membership compares
// whole names byte for byte; the sets are built once, on first use, and only read afterwards.

#include <span>
#include <string_view>

namespace npu::torch_import {

// The lists, in their fixed order (191 aten names, 4 model-compression, 3 model-rewriter).
std::span<const std::string_view> aten_op_names();
std::span<const std::string_view> model_compression_op_names();
std::span<const std::string_view> model_rewriter_op_names();

bool is_aten_op(std::string_view name);
bool is_model_compression_op(std::string_view name);
bool is_model_rewriter_op(std::string_view name);

}  // namespace npu::torch_import
