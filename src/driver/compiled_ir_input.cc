/*
 * Turns a model that is an LIR already into container bytes, and compiles such bytes to EDF.
 * compiled_lir_of tries the capsule first and Python bytes second, and gives none when neither
 * yields an LIR to finish. Both ways check the level before the target. compile_lir_capsule takes
 * the bytes by value and passes them to compile_externally as an Lir model.
 */
#include "driver/compiled_ir_input.h"

#include <fmt/format.h>

#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "bridge/model.h"
#include "container/velmora_ir.h"
#include "driver/call_interrupt.h"
#include "driver/compiled_ir.h"
#include "driver/external_compile.h"
#include "driver/messages.h"
#include "pyutil/boundary.h"
#include "pyutil/interrupts.h"

namespace npu::driver {
namespace {

namespace py = pybind11;

void require_edf_target_for_lir(TargetIr target) {
  if (target != TargetIr::Edf) throw pyutil::ArgumentError(std::string(messages::kOnlyEdfForLir));
}

// The capsule's IR, or none when the model hands out no capsule of ours with a value in it.
std::optional<container::VelmoraIR> ir_of_capsule(py::handle model) {
  try {
    return CompiledIr::into_ir(CompiledIr::from_capsule(model));
  } catch (py::error_already_set& error) {
    // Errors that is_ordinary does not accept go on to the caller; the rest count as no capsule.
    if (!pyutil::is_ordinary(error)) throw;
    return std::nullopt;  // an ordinary model, for the tracing road to judge
  }
}

std::optional<std::vector<std::uint8_t>> lir_of_bytes(py::handle model, TargetIr target) {
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(model.ptr(), &data, &size) != 0) throw py::error_already_set();
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data),
                                            static_cast<std::size_t>(size));
  auto ir = container::VelmoraIR::from_bytes(bytes);
  if (ir.is_error()) throw pyutil::ArgumentError(ir.error().message());
  // The level comes first: bytes of another level get this message even when the target is not Edf
  // either.
  if (!std::holds_alternative<container::Lir>(ir->value)) {
    throw pyutil::ArgumentError(std::string(messages::kOnlyLirBinary));
  }
  require_edf_target_for_lir(target);
  // The input itself is copied, not a new serialisation of ir, which was parsed only to check the
  // bytes and their level.
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

std::optional<std::vector<std::uint8_t>> compiled_lir_of(py::handle model, TargetIr target) {
  if (std::optional<container::VelmoraIR> ir = ir_of_capsule(model)) {
    if (std::holds_alternative<container::Lir>(ir->value)) {
      require_edf_target_for_lir(target);
      auto bytes = ir->to_bytes();
      if (bytes.is_error()) {
        throw std::runtime_error(fmt::format(messages::kSerialize, bytes.error().message()));
      }
      return std::move(bytes).value();
    }
  }
  if (PyBytes_Check(model.ptr())) return lir_of_bytes(model, target);
  return std::nullopt;
}

CompiledGraph compile_lir_capsule(const CompileRequest& request, std::optional<YAML::Node> config,
                                  std::vector<std::uint8_t> lir) {
  // dump stays unset, so compile_externally makes no working directory and runs one stage;
  // request.dump_tag serves only as the result's tag.
  ExternalCompileSettings settings;
  settings.target_npu = request.target_npu;
  settings.target_ir = bridge::IrKind::Edf;
  settings.verbose = request.verbose;
  settings.enable_cache = request.enable_cache;
  settings.config = std::move(config);
  const CallInterrupt interrupt;
  return compile_externally(
      settings, bridge::Model::from_bytes(std::move(lir), bridge::ModelFormat::Lir),
      request.dump_tag, interrupt.function());
}

}  // namespace npu::driver
