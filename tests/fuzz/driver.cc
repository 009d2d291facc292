// The libFuzzer program of one target: NPU_FUZZ_ENTRY names its entry (see entries.h).

#include "tests/fuzz/entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  npu::fuzz::NPU_FUZZ_ENTRY(data, size);
  return 0;
}
