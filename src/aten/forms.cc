// The printed forms of Aten, by kind: the debug form dispatches to the payload's own (compiled in
// ops_debug.cc); the display form lists the attributes one per line.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "aten/aten.h"
#include "aten/visit.h"
#include "base/debug.h"

namespace npu::aten {

void debug_fmt(base::DebugFormatter& f, const Aten& aten) {
  visit(aten, [&f](const auto& payload) { base::debug_write(f, payload); });
}

void display(std::string& out, const Aten& aten) {
  visit(aten, [&out](const auto& payload) {
    using P = std::remove_cvref_t<decltype(payload)>;
    static constexpr auto description = P::describe();
    out += description.name;
    std::apply(
        [&](const auto&... field) {
          [[maybe_unused]] auto line = [&](const auto& f) {
            out += "\n - ";
            out += f.name;
            out += ": ";
            base::DebugFormatter formatter(out);  // compact: nested values stay on the line
            base::debug_write(formatter, f.get(payload));
          };
          (line(field), ...);
        },
        description.fields);
  });
}

}  // namespace npu::aten

fmt::format_context::iterator fmt::formatter<npu::aten::Aten>::format(
    const npu::aten::Aten& aten, fmt::format_context& ctx) const {
  std::string text;
  display(text, aten);
  return std::copy(text.begin(), text.end(), ctx.out());
}
