// The printed and JSON forms of Aten: the debug form and the JSON form and reader from the
// descriptions (each payload's own forms are in ops.cc), and the display form.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "aten/aten.h"
#include "base/debug.h"
#include "base/forms_impl.h"

namespace npu::aten {

NPU_DEFINE_FORMS(Aten)

void display(std::string& out, const Aten& aten) {
  std::visit(
      [&out](const auto& payload) {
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
      },
      aten.value);
}

}  // namespace npu::aten

fmt::format_context::iterator fmt::formatter<npu::aten::Aten>::format(
    const npu::aten::Aten& aten, fmt::format_context& ctx) const {
  std::string text;
  display(text, aten);
  return std::copy(text.begin(), text.end(), ctx.out());
}
