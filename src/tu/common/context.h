#pragma once
// The execution context a tensor-unit block runs in and the hardware context it
// is bound to: fields of nearly every block record, read, kept, written back
// and printed.

#include <cstdint>
#include <string>
#include <variant>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "ir_common/types/display.h"

namespace npu::tu {

namespace execution_context {
// The main context; dual_channel: the block uses both channels.
struct Main {
  bool dual_channel = false;
  bool operator==(const Main &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Main>("Main", field("dual_channel", &Main::dual_channel));
  }
};
struct Sub {
  bool operator==(const Sub &) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Sub>("Sub"); }
};
}  // namespace execution_context

struct ExecutionContext {
  std::variant<execution_context::Main, execution_context::Sub> value;

  static ExecutionContext main(bool dual_channel) {
    return {execution_context::Main{dual_channel}};
  }
  static ExecutionContext sub() { return {execution_context::Sub{}}; }

  // 2 for a dual-channel main context, else 1.
  std::uint64_t num_channels() const;

  // Stored form: "Sub" or {"Main": {"dual_channel": b}}; an object is tried for
  // "Main" first.
  static base::Result<ExecutionContext, base::FromValueError> from_value(
      const base::JsonValue &value);

  bool operator==(const ExecutionContext &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent(field("value", &ExecutionContext::value));
  }
};
NPU_DECLARE_FORMS(ExecutionContext)
// "Sub", or "Main dual:" then true or false.
void display(std::string &out, const ExecutionContext &context);

namespace context_id {
// No fixed hardware context.
struct Random {
  bool operator==(const Random &) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Random>("Random"); }
};
struct Id {
  std::uint64_t inner = 0;
  bool operator==(const Id &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Id>("Id", field("inner", &Id::inner));
  }
};
}  // namespace context_id

// Nothing in the model interprets it.
struct ContextId {
  std::variant<context_id::Random, context_id::Id> value;

  static ContextId random() { return {context_id::Random{}}; }
  static ContextId id(std::uint64_t inner) { return {context_id::Id{inner}}; }

  // Stored form: "Random" or {"Id": {"inner": n}}; an object is tried for
  // "Random" first.
  static base::Result<ContextId, base::FromValueError> from_value(const base::JsonValue &value);

  bool operator==(const ContextId &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent(field("value", &ContextId::value));
  }
};
NPU_DECLARE_FORMS(ContextId)
// "Random", or "Id(" inner ")".
void display(std::string &out, const ContextId &id);

}  // namespace npu::tu

NPU_DISPLAY_FORMATTER(npu::tu::ExecutionContext);
NPU_DISPLAY_FORMATTER(npu::tu::ContextId);
