#pragma once
// Structured trace events with a target and a level. Silent unless a receiver is installed;
// callers ask trace_enabled() before building costly fields.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace npu::base {

enum class TraceLevel { Trace, Debug, Info, Warn, Error };

struct TraceEvent {
  std::string target;
  TraceLevel level;
  std::string message;
  std::vector<std::pair<std::string, std::string>> fields;
};

class TraceReceiver {
 public:
  virtual ~TraceReceiver() = default;
  virtual bool enabled(std::string_view target, TraceLevel level) const = 0;
  virtual void receive(const TraceEvent& event) = 0;
};

// Installs `receiver` (nullptr removes it) and returns the previous one.
std::shared_ptr<TraceReceiver> set_trace_receiver(std::shared_ptr<TraceReceiver> receiver);
bool trace_enabled(std::string_view target, TraceLevel level);
void emit_trace(TraceEvent event);

// Receiver that keeps every event, for tests.
class CapturingTraceReceiver : public TraceReceiver {
 public:
  explicit CapturingTraceReceiver(TraceLevel min_level = TraceLevel::Trace) : min_level_(min_level) {}
  bool enabled(std::string_view, TraceLevel level) const override { return level >= min_level_; }
  void receive(const TraceEvent& event) override { events.push_back(event); }
  std::vector<TraceEvent> events;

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
