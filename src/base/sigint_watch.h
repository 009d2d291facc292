#pragma once
// SigintWatch: whether SIGINT reached this process while a watch lived, for code that waits where
// the host's own handler cannot act (a thread other than the one that runs the host's handlers).
// While any watch lives, SIGINT's handler is a chain that counts each delivery, in whichever
// thread it lands, and then calls the handler it replaced, so the host sees every SIGINT as
// before. The last watch to go puts the replaced action back exactly, unless another has been
// installed meanwhile. A SIGINT ignored or left to its default action is not watched: nothing is
// changed, and seen() stays false. Watches may live in several threads at once.

#include <cstdint>

namespace npu::base {

class SigintWatch {
 public:
  SigintWatch();
  ~SigintWatch();
  SigintWatch(const SigintWatch&) = delete;
  SigintWatch& operator=(const SigintWatch&) = delete;

  // A SIGINT was delivered since this watch began.
  bool seen() const;

 private:
  bool watching_ = false;
  std::uint64_t deliveries_at_start_ = 0;
};

}  // namespace npu::base
