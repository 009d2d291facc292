/*
 * Builds the errors of the JSON readers and turns them into text, in a display form for messages
 * and a debug form. The factories put their text or list of field errors into one shared constant
 * payload, and the accessors hand out empty constants when an error has none, so printing and
 * comparing need no null checks. Field lists hold further errors, so the display form recurses
 * through the nesting.
 */
#include "base/from_value_error.h"

#include "base/debug.h"

namespace npu::base {

// One struct serves the different kinds: each factory fills a single member and leaves the other
// two empty, which lets operator== compare all three whatever the kind.
struct FromValueError::Payload {
  std::string text;
  ErrorList<NamedFieldError> named;
  ErrorList<UnnamedFieldError> unnamed;
};

namespace {

// The accessors return references, so their empty results need static storage; a temporary would
// dangle.
const std::string kNoText;
const ErrorList<NamedFieldError> kNoNamedErrors;
const ErrorList<UnnamedFieldError> kNoUnnamedErrors;

// debug_fmt indexes this table with the numeric value of Kind, so the entries must stay in the
// order of the enumerators.
constexpr const char* kKindNames[] = {
    "OutOfBounds",    "UnsupportedConversion", "MissingField",
    "UnknownEnumVariant", "MissingEnumVariantContent", "InvalidValue",
    "NamedFieldErrors", "UnnamedFieldErrors",    "Custom",
};

// Declared ahead because entries and errors print each other in turn.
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

// A missing field a and an out-of-range b give "field errors (a: missing field, b: value is out of
// bounds)"; a nested record repeats the form inside its entry.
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
    // The text names what the reader wanted, not what it found: "array" prints as "invalid value
    // (array expected)".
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

// The base:: qualifier is needed, since the unqualified name would find this member and hide the
// free function.
std::string FromValueError::debug_string() const { return base::debug_string(*this); }

void debug_fmt(DebugFormatter& f, const FromValueError& error) {
  using Kind = FromValueError::Kind;
  std::string_view name = kKindNames[static_cast<std::size_t>(error.kind())];
  switch (error.kind()) {
    case Kind::InvalidValue:
    case Kind::Custom: f.debug_tuple(name).field(error.text()).finish(); return;
    case Kind::NamedFieldErrors: f.debug_tuple(name).field(error.named_errors()).finish(); return;
    case Kind::UnnamedFieldErrors:
      f.debug_tuple(name).field(error.unnamed_errors()).finish();
      return;
    // The remaining kinds have no detail to show and print as the bare name.
    default: f.write(name); return;
  }
}

// Kinds are compared first because InvalidValue and Custom may hold the same text. A shared
// payload, or none on both sides, settles equality early; otherwise contents decide, so errors
// built separately can be equal.
bool FromValueError::operator==(const FromValueError& other) const {
  if (kind_ != other.kind_) return false;
  if (payload_ == other.payload_) return true;
  return text() == other.text() && named_errors() == other.named_errors() &&
         unnamed_errors() == other.unnamed_errors();
}

}  // namespace npu::base
