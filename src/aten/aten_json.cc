// The JSON form of Aten and its reader, by kind. Each attribute is written and read by the
// payload's own field description (compiled in ops_json.cc and ops_read.cc), so writer and reader
// agree on every name, order and type; this file adds the tagged-union layer around them: a
// variant without attributes is its name, any other an object whose single key is the name.
#include <algorithm>
#include <utility>

#include "aten/aten.h"
#include "aten/visit.h"
#include "base/from_value.h"
#include "base/json_writer.h"

namespace npu::aten {

namespace {

template <class P>
constexpr bool has_attributes() {
  return base::json_read_detail::has_content<P>();
}

bool kind_has_attributes(AtenKind kind) {
  return visit_kind(kind, []<class P>(std::type_identity<P>) { return has_attributes<P>(); });
}

// The value of kind `kind` from the content under its name; the content of a variant without
// attributes is not looked at.
base::Result<Aten, base::FromValueError> read_content(AtenKind kind,
                                                      const base::JsonValue& content) {
  return visit_kind(
      kind, [&content]<class P>(std::type_identity<P>) -> base::Result<Aten, base::FromValueError> {
        if constexpr (has_attributes<P>()) {
          auto payload = base::json_read_detail::read_alternative_content<P>(content);
          if (payload.is_error()) return std::move(payload).error();
          return Aten(std::move(payload).value());
        } else {
          return Aten(P{});
        }
      });
}

}  // namespace

void write_json(base::JsonWriter& w, const Aten& aten) {
  visit(aten, [&w](const auto& payload) { base::json_write_detail::write_alternative(w, payload); });
}

base::Result<Aten, base::FromValueError> read_json(const base::JsonValue& value,
                                                   base::Tag<Aten>) {
  using base::FromValueError;
  if (value.is_object()) {
    // The first name in declaration order that the object holds decides; the object's own key
    // order plays no part.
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
    if (kind_has_attributes(kind)) return FromValueError::missing_enum_variant_content();
    return read_content(kind, value);
  }
  return FromValueError::invalid_value("enum variant");
}

void Aten::serialize(base::JsonWriter& w) const { write_json(w, *this); }

base::Result<Aten, base::FromValueError> Aten::from_value(const base::JsonValue& value) {
  return base::from_value<Aten>(value);  // with the readers' depth guard
}

}  // namespace npu::aten
