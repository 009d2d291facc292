# Writes OUTPUT, a C++ source holding each target's YAML text (TARGETS, comma-separated and in
# order, read from TARGET_DIR/<name>.yaml) as a raw string literal.
string(REPLACE "," ";" TARGETS "${TARGETS}")
set(body "")
foreach(name IN LISTS TARGETS)
  file(READ "${TARGET_DIR}/${name}.yaml" text)
  string(APPEND body "    {\"${name}\", \"${name}.yaml\", R\"yaml(${text})yaml\"},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from src/config/targets by embed_targets.cmake.
#include \"config/builtin_targets.h\"

namespace npu::config {

std::span<const BuiltinTargetText> builtin_target_texts() {
  static constexpr BuiltinTargetText kTexts[] = {
${body}  };
  return kTexts;
}

}  // namespace npu::config
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
