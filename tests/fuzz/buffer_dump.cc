// Fuzz target of the buffer dump: the bytes become a buffer, dumped under a line bound taken
// from the first bytes (as BUFFER_TRACE_LINE_LIMIT would give it).

#include <cstdlib>
#include <string>
#include <vector>

#include "ir_common/tensor/buffer.h"
#include "tests/fuzz/entries.h"

namespace npu::fuzz {

void buffer_dump(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  // The bound's text: up to the first NUL of at most 24 leading bytes.
  std::size_t bound_length = 0;
  while (bound_length < size && bound_length < 24 && data[bound_length] != 0) ++bound_length;
  const std::string bound(text_of(data, bound_length));
  ::setenv(ir_common::kBufferTraceLineLimitVar, bound.c_str(), 1);
  const std::size_t rest = bound_length < size ? bound_length + 1 : size;
  const auto buffer =
      ir_common::Buffer::from_vec(std::vector<std::uint8_t>(data + rest, data + size));
  std::string out;
  display(out, buffer);
  check(out == "empty" || out.back() == '\n', "buffer_dump", "a dump does not end its line: " + out);
}

}  // namespace npu::fuzz
