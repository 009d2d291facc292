/*
 * Keeps one receiver for the whole process and passes events and spans to it through a shared_ptr
 * copy, so the mutex is not held while receiver code runs.
 */
#include "base/trace.h"

#include <atomic>
#include <mutex>

namespace npu::base {

namespace {
std::mutex receiver_mutex;
std::shared_ptr<TraceReceiver> receiver;  // guarded by receiver_mutex
std::atomic<bool> receiver_installed{false};

std::shared_ptr<TraceReceiver> current_receiver() {
  std::lock_guard lock(receiver_mutex);
  return receiver;
}
}  // namespace

std::shared_ptr<TraceReceiver> set_trace_receiver(std::shared_ptr<TraceReceiver> next) {
  std::lock_guard lock(receiver_mutex);
  receiver_installed = next != nullptr;
  return std::exchange(receiver, std::move(next));
}

bool trace_enabled(std::string_view target, TraceLevel level) {
  // Spares the lock when tracing is off; relaxed order suffices, as the pointer itself is read
  // under the mutex.
  if (!receiver_installed.load(std::memory_order_relaxed)) return false;
  auto r = current_receiver();
  return r && r->enabled(target, level);
}

void emit_trace(TraceEvent event) {
  if (auto r = current_receiver()) r->receive(event);
}

TraceSpan::TraceSpan(TraceSpanRecord record) : record_(std::move(record)) {
  if (auto r = current_receiver()) r->enter_span(*record_);
}

TraceSpan::~TraceSpan() {
  // A moved-from span has no record, so only its final holder reports the exit.
  if (!record_) return;
  if (auto r = current_receiver()) r->exit_span(*record_);
}

}  // namespace npu::base
