// The SIGINT watch: a delivery is seen by the watches that live through it and reaches the
// handler it replaced; the replaced action comes back exactly when the last watch goes, whichever
// thread ends last; an ignored or default SIGINT is left alone.

#include "base/sigint_watch.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <optional>
#include <thread>

namespace npu::base {
namespace {

std::atomic<int> host_handled{0};
void host_handler(int) { host_handled.fetch_add(1); }
void other_handler(int) {}

struct sigaction sigint_action() {
  struct sigaction action {};
  ::sigaction(SIGINT, nullptr, &action);
  return action;
}

// Sets SIGINT's action for a test and puts the one before back afterwards.
class SigintAction {
 public:
  SigintAction(void (*handler)(int), int flags) : before_(sigint_action()) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGUSR2);
    ::sigaction(SIGINT, &action, nullptr);
    set_ = sigint_action();
    host_handled = 0;
  }
  ~SigintAction() { ::sigaction(SIGINT, &before_, nullptr); }
  // The action this test set, as the system reports it.
  const struct sigaction& set() const { return set_; }

 private:
  struct sigaction before_;
  struct sigaction set_ {};
};

// The same handler, flags and blocked signals (the system fills only the mask's signals).
bool same_action(const struct sigaction& a, const struct sigaction& b) {
  if (a.sa_handler != b.sa_handler || a.sa_flags != b.sa_flags) return false;
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    if (sigismember(&a.sa_mask, signal) != sigismember(&b.sa_mask, signal)) return false;
  }
  return true;
}

TEST(SigintWatchTest, ADeliveryIsSeenAndReachesTheReplacedHandler) {
  const SigintAction host(&host_handler, SA_ONSTACK);
  ::raise(SIGINT);
  {
    const SigintWatch watch;
    EXPECT_FALSE(watch.seen());  // nothing before the watch counts
    ::raise(SIGINT);
    EXPECT_TRUE(watch.seen());
    const SigintWatch later;
    EXPECT_FALSE(later.seen());
  }
  EXPECT_EQ(host_handled.load(), 2);
  EXPECT_TRUE(same_action(sigint_action(), host.set()));
}

TEST(SigintWatchTest, TheActionComesBackWhenTheLastWatchGoesInAnyThread) {
  const SigintAction host(&host_handler, 0);
  std::optional<SigintWatch> first(std::in_place);
  std::atomic<bool> second_begun{false};
  std::atomic<bool> first_gone{false};
  std::atomic<bool> seen_in_thread{false};
  std::thread other([&] {
    const SigintWatch second;
    second_begun = true;
    while (!first_gone) std::this_thread::yield();
    ::raise(SIGINT);
    seen_in_thread = second.seen();
  });
  // The first watch ends while the second lives.
  while (!second_begun) std::this_thread::yield();
  first.reset();
  first_gone = true;
  other.join();
  EXPECT_TRUE(seen_in_thread.load());
  EXPECT_EQ(host_handled.load(), 1);
  EXPECT_TRUE(same_action(sigint_action(), host.set()));
}

TEST(SigintWatchTest, AnActionSetMeanwhileIsLeftInPlace) {
  const SigintAction host(&host_handler, 0);
  {
    const SigintWatch watch;
    struct sigaction replacement {};
    replacement.sa_handler = &other_handler;
    ::sigaction(SIGINT, &replacement, nullptr);
  }
  EXPECT_EQ(sigint_action().sa_handler, &other_handler);
}

TEST(SigintWatchTest, AnIgnoredOrDefaultSigintIsNotWatched) {
  for (void (*disposition)(int) : {SIG_IGN, SIG_DFL}) {
    const SigintAction host(disposition, 0);
    const SigintWatch watch;
    EXPECT_TRUE(same_action(sigint_action(), host.set()));
    if (disposition == SIG_IGN) ::raise(SIGINT);
    EXPECT_FALSE(watch.seen());
  }
}

}  // namespace
}  // namespace npu::base
