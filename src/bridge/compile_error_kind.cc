/*
 * Maps error kinds to texts and wire values to kinds by position in one macro table.
 */
#include "bridge/compile_error_kind.h"

#include <array>

namespace npu::bridge {

namespace {
#define NPU_COMPILE_ERROR_KIND_COUNT(name, text) +1
// Each row expands to +1, so adding a row without raising the count stops the build.
static_assert(0 NPU_COMPILE_ERROR_KINDS(NPU_COMPILE_ERROR_KIND_COUNT) == kCompileErrorKindCount);
#undef NPU_COMPILE_ERROR_KIND_COUNT
constexpr std::array<std::string_view, kCompileErrorKindCount> kCompileErrorKindTexts = {
#define NPU_COMPILE_ERROR_KIND_TEXT(name, text) text,
    NPU_COMPILE_ERROR_KINDS(NPU_COMPILE_ERROR_KIND_TEXT)
#undef NPU_COMPILE_ERROR_KIND_TEXT
};
}  // namespace

std::string_view compile_error_kind_text(CompileErrorKind kind) {
  return kCompileErrorKindTexts.at(static_cast<std::size_t>(kind));
}

std::optional<CompileErrorKind> compile_error_kind_from_wire(std::int32_t value) {
  // The sign is tested before the cast, which would make -1 huge; 16 passes, 17 does not.
  if (value < 0 || static_cast<std::size_t>(value) >= kCompileErrorKindCount) return std::nullopt;
  return static_cast<CompileErrorKind>(value);
}

}  // namespace npu::bridge
