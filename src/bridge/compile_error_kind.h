#pragma once
// CompileErrorKind: the external compiler's own classification of a failed compile, sent as the
// error value of a compile response. The wire value is the position in the table.

#include <cstdint>
#include <optional>
#include <string_view>

namespace npu::bridge {

// X(variant, display text), in wire-value order 0..16.
#define NPU_COMPILE_ERROR_KINDS(X)                                 \
  X(Other, "Other error")                                          \
  X(Compilation, "Compilation error")                              \
  X(FileIo, "File I/O error")                                      \
  X(ConfigurationMismatch, "Configuration mismatch")               \
  X(InvalidFormat, "Invalid format")                               \
  X(InvalidModel, "Invalid model")                                 \
  X(InvalidNpuId, "Invalid NPU ID")                                \
  X(OutOfDram, "Out of DRAM")                                      \
  X(OutOfSram, "Out of SRAM")                                      \
  X(OutOfInstructionMemory, "Out of instruction memory")           \
  X(TfliteToDfgFailed, "TFLite to DFG failed")                     \
  X(BadUserCommand, "Bad user command")                            \
  X(InvalidConfiguration, "Invalid configuration")                 \
  X(EmptyInputFile, "Empty input file")                            \
  X(ModelMergeFailure, "Model merge failure")                      \
  X(OutOfVectorRegisterFile, "Out of Vector Register File")        \
  X(OutOfTensorRegisterFile, "Out of Tensor Register File")

enum class CompileErrorKind : std::uint8_t {
#define NPU_COMPILE_ERROR_KIND_ENUM(name, text) name,
  NPU_COMPILE_ERROR_KINDS(NPU_COMPILE_ERROR_KIND_ENUM)
#undef NPU_COMPILE_ERROR_KIND_ENUM
};

inline constexpr std::size_t kCompileErrorKindCount = 17;

std::string_view compile_error_kind_text(CompileErrorKind kind);
// The kind of a wire value; none outside 0..16.
std::optional<CompileErrorKind> compile_error_kind_from_wire(std::int32_t value);

}  // namespace npu::bridge
