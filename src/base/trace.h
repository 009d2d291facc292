#pragma once
// Structured trace events and spans with a target and a level. Silent unless a receiver is
// installed; callers ask trace_enabled() before building costly fields. A span names a stretch of
// work with its fields: the receiver hears when it is entered and when it is left, and the events
// in between happen inside it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace npu::base {

enum class TraceLevel { Trace, Debug, Info, Warn, Error };

using TraceFields = std::vector<std::pair<std::string, std::string>>;

struct TraceEvent {
  std::string target;
  TraceLevel level;
  std::string message;
  TraceFields fields;
};

struct TraceSpanRecord {
  std::string target;
  TraceLevel level;
  std::string name;
  TraceFields fields;
};

class TraceReceiver {
 public:
  virtual ~TraceReceiver() = default;
  virtual bool enabled(std::string_view target, TraceLevel level) const = 0;
  virtual void receive(const TraceEvent& event) = 0;
  // Spans; a receiver that wants events only keeps these, which ignore them.
  virtual void enter_span(const TraceSpanRecord& /*span*/) {}
  virtual void exit_span(const TraceSpanRecord& /*span*/) {}
};

// Installs `receiver` (nullptr removes it) and returns the previous one.
std::shared_ptr<TraceReceiver> set_trace_receiver(std::shared_ptr<TraceReceiver> receiver);
bool trace_enabled(std::string_view target, TraceLevel level);
void emit_trace(TraceEvent event);

// An entered span, left when the value goes; an empty one (tracing off) does nothing.
class TraceSpan {
 public:
  TraceSpan() = default;
  TraceSpan(TraceSpan&& other) noexcept : record_(std::exchange(other.record_, std::nullopt)) {}
  TraceSpan& operator=(TraceSpan&&) = delete;
  ~TraceSpan();

  // Enters the span when a receiver wants it; the fields are built only then.
  template <class MakeFields>
  static TraceSpan enter(std::string_view target, TraceLevel level, std::string_view name,
                         MakeFields&& make_fields) {
    if (!trace_enabled(target, level)) return TraceSpan();
    return TraceSpan(TraceSpanRecord{std::string(target), level, std::string(name), make_fields()});
  }

 private:
  explicit TraceSpan(TraceSpanRecord record);

  std::optional<TraceSpanRecord> record_;
};

// Receiver that keeps every event and span, for tests.
class CapturingTraceReceiver : public TraceReceiver {
 public:
  explicit CapturingTraceReceiver(TraceLevel min_level = TraceLevel::Trace) : min_level_(min_level) {}
  bool enabled(std::string_view, TraceLevel level) const override { return level >= min_level_; }
  void receive(const TraceEvent& event) override { events.push_back(event); }
  void enter_span(const TraceSpanRecord& span) override { spans.push_back(span); }
  void exit_span(const TraceSpanRecord&) override { ++spans_left; }
  std::vector<TraceEvent> events;
  std::vector<TraceSpanRecord> spans;  // in the order entered
  std::size_t spans_left = 0;

 private:
  TraceLevel min_level_;
};

}  // namespace npu::base

// NPU_TRACE(level, "target", "message", {{"key", value_text}, ...})
#define NPU_TRACE(level, target, message, ...)                                       \
  do {                                                                               \
    if (::npu::base::trace_enabled(target, level))                                   \
      ::npu::base::emit_trace(::npu::base::TraceEvent{target, level, message, __VA_ARGS__}); \
  } while (0)
