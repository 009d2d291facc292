#pragma once
// The fixed texts of the DFG text printer, in one place: comments, headers and the names it
// gives to tensor kinds and parameters.

#include <string_view>

namespace npu::ir::print_texts {

inline constexpr std::string_view kBoilerplateComment =
    "Boilerplate classes that exist solely for satisfying the Python linter.";
inline constexpr std::string_view kQuantizedTypeNote =
    "Note: Quantized types have the following representation:\n"
    "      type(axes, (m, M), num_of_quant_parameters)";
inline constexpr std::string_view kTopLevelTitle = "graph";
inline constexpr std::string_view kSubGraphTitle = "subgraph{}";
inline constexpr std::string_view kTensorsHeader = "# Tensors with valid buffers.\n";
inline constexpr std::string_view kOperatorsHeader = "# Operators\n\n";
inline constexpr std::string_view kSubGraphsHeader =
    "# Inner definitions of `SubGraph` operators.\n\n";

inline constexpr std::string_view kInputClass = "Input";
inline constexpr std::string_view kAxisIndexClass = "AxisIndex";
inline constexpr std::string_view kBufferedTensor = "BufferedTensor";
inline constexpr std::string_view kTensor = "Tensor";

inline constexpr std::string_view kInputLabel = "Input";
inline constexpr std::string_view kOutputLabel = "Output";

// The one failure of the printer: a tensor or operator name that is not text.
inline constexpr std::string_view kNotUtf8 = "the printed graph is not valid UTF-8";

}  // namespace npu::ir::print_texts
