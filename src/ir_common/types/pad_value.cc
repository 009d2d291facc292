#include "ir_common/types/pad_value.h"

#include <fmt/format.h>

#include <iterator>

#include "base/debug.h"

namespace npu::ir_common {

void display(std::string& out, const PadValue& value) {
  if (std::holds_alternative<pad_value::Zero>(value.value)) {
    out += "Zero";
  } else if (std::holds_alternative<pad_value::Min>(value.value)) {
    out += "Min";
  } else {
    fmt::format_to(std::back_inserter(out), "Custom(0x{:x})", std::get<pad_value::Custom>(value.value).bits);
  }
}

void debug_fmt(base::DebugFormatter& f, const PadValue& value) { f.write(to_string(value)); }

}  // namespace npu::ir_common
