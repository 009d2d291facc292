#pragma once
// The fuzz targets: one entry point per reader of outside input, shared by the libFuzzer
// programs (scripts/fuzz) and by the replay test that feeds them every saved input. An entry
// takes any bytes; a broken promise (a crash, a stop on outside input, a round trip that
// changes the text) ends the process, so the fuzzer and the replay test both see it.

#include <cstddef>
#include <cstdint>
#include <string_view>

// X(name): the targets, by the name of their entry, their program (fuzz_<name>) and their folder
// of saved inputs (tests/fuzz/regressions/<name>).
#define NPU_FUZZ_TARGETS(X) \
  X(json_records)           \
  X(yaml_config)            \
  X(sym_expr)               \
  X(buffer_dump)            \
  X(isa_values)             \
  X(graph_logger)           \
  X(container_bytes)        \
  X(dfg_records)            \
  X(lowered_records)        \
  X(bridge_frames)

namespace npu::fuzz {

#define NPU_FUZZ_DECLARE_ENTRY(name) void name(const std::uint8_t* data, std::size_t size);
NPU_FUZZ_TARGETS(NPU_FUZZ_DECLARE_ENTRY)
#undef NPU_FUZZ_DECLARE_ENTRY

// Ends the process with the target's name and what went wrong, on standard error.
[[noreturn]] void fail(std::string_view target, std::string_view what);
inline void check(bool ok, std::string_view target, std::string_view what) {
  if (!ok) fail(target, what);
}

// The bytes as text.
inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace npu::fuzz
