#include "base/from_value_error.h"

#include <fmt/format.h>

namespace npu::base {

struct FromValueError::Payload {
  std::string text;
  ErrorList<NamedFieldError> named;
  ErrorList<UnnamedFieldError> unnamed;
};

namespace {

const std::string kNoText;
const ErrorList<NamedFieldError> kNoNamedErrors;
const ErrorList<UnnamedFieldError> kNoUnnamedErrors;

constexpr const char* kKindNames[] = {
    "OutOfBounds",    "UnsupportedConversion", "MissingField",
    "UnknownEnumVariant", "MissingEnumVariantContent", "InvalidValue",
    "NamedFieldErrors", "UnnamedFieldErrors",    "Custom",
};

// A text in double quotes with quotes, backslashes and control characters escaped.
void append_quoted(std::string& out, const std::string& text) {
  out.push_back('"');
  for (char c : text) {
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      case '\0': out.append("\\0"); break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out.append(fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c)));
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

void append_display(std::string& out, const FromValueError& error);

void append_entry_display(std::string& out, const NamedFieldError& entry) {
  out.append(entry.field);
  out.append(": ");
  append_display(out, entry.error);
}

void append_entry_display(std::string& out, const UnnamedFieldError& entry) {
  out.append(std::to_string(entry.index));
  out.append(": ");
  append_display(out, entry.error);
}

template <class Entry>
void append_list_display(std::string& out, const ErrorList<Entry>& list) {
  out.append("field errors (");
  bool first = true;
  for (const Entry& entry : list.inner) {
    if (!first) out.append(", ");
    first = false;
    append_entry_display(out, entry);
  }
  out.push_back(')');
}

void append_display(std::string& out, const FromValueError& error) {
  using Kind = FromValueError::Kind;
  switch (error.kind()) {
    case Kind::OutOfBounds: out.append("value is out of bounds"); return;
    case Kind::UnsupportedConversion: out.append("conversion not supported"); return;
    case Kind::MissingField: out.append("missing field"); return;
    case Kind::UnknownEnumVariant: out.append("unknown enum variant"); return;
    case Kind::MissingEnumVariantContent: out.append("missing enum variant content"); return;
    case Kind::InvalidValue:
      out.append("invalid value (");
      out.append(error.text());
      out.append(" expected)");
      return;
    case Kind::NamedFieldErrors: append_list_display(out, error.named_errors()); return;
    case Kind::UnnamedFieldErrors: append_list_display(out, error.unnamed_errors()); return;
    case Kind::Custom: out.append(error.text()); return;
  }
}

void append_debug(std::string& out, const FromValueError& error);

void append_entry_debug(std::string& out, const NamedFieldError& entry) {
  out.append("NamedFieldError { field: ");
  append_quoted(out, entry.field);
  out.append(", error: ");
  append_debug(out, entry.error);
  out.append(" }");
}

void append_entry_debug(std::string& out, const UnnamedFieldError& entry) {
  out.append("UnnamedFieldError { index: ");
  out.append(std::to_string(entry.index));
  out.append(", error: ");
  append_debug(out, entry.error);
  out.append(" }");
}

template <class Entry>
void append_list_debug(std::string& out, const ErrorList<Entry>& list) {
  out.append("ErrorList { inner: [");
  bool first = true;
  for (const Entry& entry : list.inner) {
    if (!first) out.append(", ");
    first = false;
    append_entry_debug(out, entry);
  }
  out.append("] }");
}

void append_debug(std::string& out, const FromValueError& error) {
  using Kind = FromValueError::Kind;
  out.append(kKindNames[static_cast<std::size_t>(error.kind())]);
  switch (error.kind()) {
    case Kind::InvalidValue:
    case Kind::Custom:
      out.push_back('(');
      append_quoted(out, error.text());
      out.push_back(')');
      return;
    case Kind::NamedFieldErrors:
      out.push_back('(');
      append_list_debug(out, error.named_errors());
      out.push_back(')');
      return;
    case Kind::UnnamedFieldErrors:
      out.push_back('(');
      append_list_debug(out, error.unnamed_errors());
      out.push_back(')');
      return;
    default: return;
  }
}

}  // namespace

FromValueError FromValueError::invalid_value(std::string expected) {
  return FromValueError(Kind::InvalidValue,
                        std::make_shared<const Payload>(Payload{std::move(expected), {}, {}}));
}

FromValueError FromValueError::named_field_errors(ErrorList<NamedFieldError> errors) {
  return FromValueError(Kind::NamedFieldErrors,
                        std::make_shared<const Payload>(Payload{{}, std::move(errors), {}}));
}

FromValueError FromValueError::unnamed_field_errors(ErrorList<UnnamedFieldError> errors) {
  return FromValueError(Kind::UnnamedFieldErrors,
                        std::make_shared<const Payload>(Payload{{}, {}, std::move(errors)}));
}

FromValueError FromValueError::custom(std::string message) {
  return FromValueError(Kind::Custom,
                        std::make_shared<const Payload>(Payload{std::move(message), {}, {}}));
}

const std::string& FromValueError::text() const { return payload_ ? payload_->text : kNoText; }

const ErrorList<NamedFieldError>& FromValueError::named_errors() const {
  return payload_ ? payload_->named : kNoNamedErrors;
}

const ErrorList<UnnamedFieldError>& FromValueError::unnamed_errors() const {
  return payload_ ? payload_->unnamed : kNoUnnamedErrors;
}

std::string FromValueError::to_string() const {
  std::string out;
  append_display(out, *this);
  return out;
}

std::string FromValueError::debug_string() const {
  std::string out;
  append_debug(out, *this);
  return out;
}

bool FromValueError::operator==(const FromValueError& other) const {
  if (kind_ != other.kind_) return false;
  if (payload_ == other.payload_) return true;
  return text() == other.text() && named_errors() == other.named_errors() &&
         unnamed_errors() == other.unnamed_errors();
}

}  // namespace npu::base
