#pragma once
// The stand-in's trivial "compile": reads the model with the project's container reader and
// rewrites it at the requested level: a DFG becomes an LIR whose program holds the DFG's tensors,
// inputs and outputs and one execution with its operators, or an EDF with one Cpu node holding
// that program; an LIR becomes that EDF. Asked for node counts, an EDF target returns the
// sample EDF of that many Npu and Cpu nodes instead. Nothing it returns describes a runnable program; it only
// gives the client and the readers a container of the right level to read back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge.pb.h"
#include "tools/compiler_standin/knobs.h"

namespace npu::standin {

struct Lowering {
  bool ok = false;
  bridge_proto::CompileErrorKind error = bridge_proto::OTHER;  // when not ok
  std::string why;                                              // when not ok, for standard error
  std::string output;                                           // the container, when ok
  std::vector<std::uint32_t> inputs;                            // the model's input tensors
  std::vector<std::uint32_t> outputs;                           // the model's output tensors
};

// `target_ir` is the options' text, "edf" when absent. A "dfg" target returns the DFG as read.
// An LIR model is taken for an "edf" target only. `edf_nodes`, when given, makes an "edf"
// answer the sample EDF of those counts, whatever the model holds.
Lowering lower_model(std::string_view model, std::string_view target_ir,
                     const std::optional<EdfNodeCounts>& edf_nodes);

// The model's input and output tensor indices, when it is a readable DFG; empty otherwise.
void read_model_ends(std::string_view model, std::vector<std::uint32_t>& inputs,
                     std::vector<std::uint32_t>& outputs);

}  // namespace npu::standin
