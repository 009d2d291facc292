// The printed and JSON forms of Aten, by kind: each dispatches to the payload's own forms
// (compiled in ops_*.cc) with the tagged-union rules of the engines: a variant without attributes
// is its name, any other is an object whose single key is the name.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "aten/aten.h"
#include "aten/visit.h"
#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"

namespace npu::aten {

namespace {

// The value of kind `kind` from the content under its name (not looked at for a variant
// without attributes).
base::Result<Aten, base::FromValueError> read_content(AtenKind kind,
                                                      const base::JsonValue& content) {
  return visit_kind(
      kind, [&content]<class P>(std::type_identity<P>) -> base::Result<Aten, base::FromValueError> {
        if constexpr (base::json_read_detail::has_content<P>()) {
          auto payload = base::json_read_detail::read_alternative_content<P>(content);
          if (payload.is_error()) return std::move(payload).error();
          return Aten(std::move(payload).value());
        } else {
          return Aten(P{});
        }
      });
}

}  // namespace

void debug_fmt(base::DebugFormatter& f, const Aten& aten) {
  visit(aten, [&f](const auto& payload) { base::debug_write(f, payload); });
}

void write_json(base::JsonWriter& w, const Aten& aten) {
  visit(aten, [&w](const auto& payload) { base::json_write_detail::write_alternative(w, payload); });
}

base::Result<Aten, base::FromValueError> read_json(const base::JsonValue& value,
                                                   base::Tag<Aten>) {
  using base::FromValueError;
  if (value.is_object()) {
    // The first name in declaration order that the object holds decides.
    for (std::size_t i = 0; i < kAtenVariantCount; ++i) {
      const base::JsonValue* content = value.find(kAtenNames[i]);
      if (content != nullptr) return read_content(static_cast<AtenKind>(i), *content);
    }
    return FromValueError::unknown_enum_variant();
  }
  if (value.is_string()) {
    const std::string_view name = value.as_string();
    const auto* found = std::find(kAtenNames.begin(), kAtenNames.end(), name);
    if (found == kAtenNames.end()) return FromValueError::unknown_enum_variant();
    const auto kind = static_cast<AtenKind>(found - kAtenNames.begin());
    const bool has_content = visit_kind(kind, []<class P>(std::type_identity<P>) {
      return base::json_read_detail::has_content<P>();
    });
    if (has_content) return FromValueError::missing_enum_variant_content();
    return read_content(kind, value);
  }
  return FromValueError::invalid_value("enum variant");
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
