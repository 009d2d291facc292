#pragma once
// The modes of the caller's terminals across one exchange. The compiler's standard error is the
// caller's, inherited, so it can change that terminal's modes (clear ECHO or ISIG) and, in a
// session of its own, is never stopped for doing so. The modes of each terminal among the
// caller's standard streams are recorded before the child starts and put back once the child is
// done with, however the exchange ended. What the compiler does to the terminal while it runs
// stays its own: with ISIG cleared, a Ctrl-C typed meanwhile is a byte it may read.

#include <sys/types.h>
#include <termios.h>

#include <vector>

namespace npu::bridge {

class TerminalModes {
 public:
  // The modes of each distinct terminal among descriptors 0, 1 and 2.
  static TerminalModes record();

  TerminalModes(TerminalModes&&) = default;
  TerminalModes& operator=(TerminalModes&&) = delete;
  // Puts back the modes of every recorded terminal whose modes changed: at once, not after its
  // output has drained (a terminal that is not read could withhold that), and with SIGTTOU
  // blocked in this thread, so that a caller in the terminal's background is not stopped for it.
  ~TerminalModes();

 private:
  struct Saved {
    int fd;
    dev_t device;
    termios modes;
  };
  TerminalModes() = default;

  std::vector<Saved> saved_;
};

}  // namespace npu::bridge
