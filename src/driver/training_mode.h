#pragma once
// Whether the model handed to compile is in training mode, for the refusals that training mode
// causes (batch norm over the batch, dropout): the import sees only the traced operators.

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

namespace npu::driver {

// The first module of `model.named_modules()` whose `training` flag is set: "" for the model
// itself, else the submodule's dotted name. Nothing when the model is no torch.nn.Module, when
// every module is in eval mode, or when the flags cannot be read (a hint is no reason to fail).
std::optional<std::string> module_in_training(const pybind11::handle& model);

}  // namespace npu::driver
