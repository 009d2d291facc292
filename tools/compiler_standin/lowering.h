#pragma once
// The stand-in's trivial "compile": reads the model with the project's container reader and
// rewrites it at the requested level: a DFG becomes an LIR whose program holds the DFG's tensors,
// inputs and outputs and one execution with its operators. Nothing it returns describes a runnable program; it only
// gives the client and the readers a container of the right level to read back.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bridge.pb.h"

namespace npu::standin {

struct Lowering {
  bool ok = false;
  bridge_proto::CompileErrorKind error = bridge_proto::OTHER;  // when not ok
  std::string why;                                              // when not ok, for standard error
  std::string output;                                           // the container, when ok
  std::vector<std::uint32_t> inputs;                            // the model's input tensors
  std::vector<std::uint32_t> outputs;                           // the model's output tensors
};

// `target_ir` is the options' text, "edf" when absent. A "dfg" target returns the DFG as read;
// "edf" is refused with Compilation until the container writes that level.
Lowering lower_model(std::string_view model, std::string_view target_ir);

// The model's input and output tensor indices, when it is a readable DFG; empty otherwise.
void read_model_ends(std::string_view model, std::vector<std::uint32_t>& inputs,
                     std::vector<std::uint32_t>& outputs);

}  // namespace npu::standin
