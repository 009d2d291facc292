/*
 * Keeps a report as a shared Impl holding messages innermost first, so context() appends at the
 * back and chain() and to_string() walk backwards. Each way of building an Impl here starts with
 * one message, which lets message() and to_string() call back() unchecked. Location and foreign
 * are set at creation and carried through each context(). A moved-from report has a null impl_ and
 * must not be read.
 */
#include "base/error.h"

#include <fmt/format.h>

namespace npu::base {

struct ErrorReport::Impl {
  std::vector<std::string> messages;  // innermost first
  std::source_location location;
  std::shared_ptr<const ForeignError> foreign;
};

ErrorReport::ErrorReport(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

ErrorReport::ErrorReport(std::string message, std::source_location location)
    : impl_(std::make_shared<const Impl>(Impl{{std::move(message)}, location, nullptr})) {}

ErrorReport ErrorReport::from_foreign(std::shared_ptr<const ForeignError> foreign,
                                      std::source_location location) {
  // The text is taken before `foreign` is moved into the Impl. A null `foreign` still yields a
  // message, but is_bare_foreign() is then false.
  std::string text = foreign ? foreign->describe() : std::string("unknown foreign error");
  return ErrorReport(std::make_shared<const Impl>(Impl{{std::move(text)}, location, std::move(foreign)}));
}

ErrorReport ErrorReport::context(std::string message) const& {
  Impl next = *impl_;
  next.messages.push_back(std::move(message));
  return ErrorReport(std::make_shared<const Impl>(std::move(next)));
}

ErrorReport ErrorReport::context(std::string message) && {
  if (impl_.use_count() == 1) {
    auto& impl = const_cast<Impl&>(*impl_);  // sole owner: extend in place
    impl.messages.push_back(std::move(message));
    return std::move(*this);
  }
  // Other reports still share this Impl, so the const& overload copies the chain and theirs stay
  // unchanged.
  return static_cast<const ErrorReport&>(*this).context(std::move(message));
}

const std::string& ErrorReport::message() const { return impl_->messages.back(); }

std::vector<std::string> ErrorReport::chain() const {
  return {impl_->messages.rbegin(), impl_->messages.rend()};
}

std::size_t ErrorReport::depth() const { return impl_->messages.size(); }

const std::source_location& ErrorReport::location() const { return impl_->location; }

const std::shared_ptr<const ForeignError>& ErrorReport::foreign() const { return impl_->foreign; }

bool ErrorReport::is_bare_foreign() const {
  return impl_->foreign != nullptr && impl_->messages.size() == 1;
}

namespace {

// Appends `text` with every line after the first indented by `indent`.
void append_indented(std::string& out, const std::string& text, std::string_view indent) {
  for (char c : text) {
    out.push_back(c);
    if (c == '\n') out.append(indent);
  }
}

}  // namespace

std::string ErrorReport::to_string() const {
  const auto& messages = impl_->messages;
  std::string out = messages.back();
  if (messages.size() > 1) {
    out += "\n\nCaused by:";
    const bool numbered = messages.size() > 2;
    // Starts just below the outermost message. With three messages, i runs 1, 0 and the causes are
    // numbered 0, 1; a single cause gets no number.
    for (std::size_t i = messages.size() - 1; i-- > 0;) {
      std::size_t number = messages.size() - 2 - i;
      std::string prefix = numbered ? fmt::format("{:>5}: ", number) : std::string("    ");
      out += "\n";
      out += prefix;
      // Later lines of a multi-line cause align under its text, past the prefix.
      append_indented(out, messages[i], std::string(prefix.size(), ' '));
    }
  }
  out += fmt::format("\n\nLocation:\n    {}:{}", impl_->location.file_name(), impl_->location.line());
  return out;
}

}  // namespace npu::base
