#include "base/sigint_watch.h"

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <mutex>

namespace npu::base {
namespace {

std::mutex watch_mutex;
std::size_t live_watches = 0;  // under watch_mutex
bool chain_installed = false;  // under watch_mutex
// Written only while the chain is not installed; read by the chain.
struct sigaction replaced_action {};
// Counted by the chain, so lock-free: a handler may take no lock.
std::atomic<std::uint64_t> sigint_deliveries{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

void sigint_chain(int signal, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  sigint_deliveries.fetch_add(1, std::memory_order_relaxed);
  if ((replaced_action.sa_flags & SA_SIGINFO) != 0) {
    replaced_action.sa_sigaction(signal, info, context);
  } else {
    replaced_action.sa_handler(signal);
  }
  errno = saved_errno;
}

bool is_handler_function(const struct sigaction& action) {
  if ((action.sa_flags & SA_SIGINFO) != 0) return action.sa_sigaction != nullptr;
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

bool is_chain(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == &sigint_chain;
}

// Puts the chain in front of SIGINT's handler function; false when there is none to chain to.
bool install_chain() {
  struct sigaction current {};
  if (::sigaction(SIGINT, nullptr, &current) != 0 || !is_handler_function(current)) return false;
  replaced_action = current;
  struct sigaction chain {};
  chain.sa_sigaction = &sigint_chain;
  chain.sa_mask = current.sa_mask;
  chain.sa_flags = SA_SIGINFO | (current.sa_flags & (SA_ONSTACK | SA_RESTART | SA_NODEFER));
  return ::sigaction(SIGINT, &chain, nullptr) == 0;
}

void remove_chain() {
  struct sigaction current {};
  if (::sigaction(SIGINT, nullptr, &current) == 0 && is_chain(current)) {
    ::sigaction(SIGINT, &replaced_action, nullptr);
  }
}

}  // namespace

SigintWatch::SigintWatch() {
  const std::lock_guard lock(watch_mutex);
  if (live_watches++ == 0) chain_installed = install_chain();
  watching_ = chain_installed;
  deliveries_at_start_ = sigint_deliveries.load();
}

SigintWatch::~SigintWatch() {
  const std::lock_guard lock(watch_mutex);
  if (--live_watches != 0 || !chain_installed) return;
  remove_chain();
  chain_installed = false;
}

bool SigintWatch::seen() const {
  return watching_ && sigint_deliveries.load() != deliveries_at_start_;
}

}  // namespace npu::base
