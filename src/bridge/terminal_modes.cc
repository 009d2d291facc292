/*
 * Saves terminal settings when recorded and writes them back in the destructor. Moving the object
 * moves the list with it, which leaves the source empty and its destructor without work, so the
 * restore happens once.
 */
#include "bridge/terminal_modes.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace npu::bridge {
namespace {

// The terminal device `fd` refers to, when it refers to one.
bool terminal_device(int fd, dev_t& device) {
  struct stat info {};
  if (::isatty(fd) == 0 || ::fstat(fd, &info) != 0) return false;
  // st_rdev identifies the terminal itself; st_dev would name the filesystem holding the device
  // node.
  device = info.st_rdev;
  return true;
}

bool terminal_same_modes(const termios& a, const termios& b) {
  // Compared field by field, because a byte comparison could also see padding.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc) &&
         ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

}  // namespace

TerminalModes TerminalModes::record() {
  TerminalModes recorded;
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    dev_t device = 0;
    if (!terminal_device(fd, device)) continue;
    // Standard streams often share one terminal, which then needs a single entry.
    const bool seen = std::any_of(recorded.saved_.begin(), recorded.saved_.end(),
                                  [&](const Saved& saved) { return saved.device == device; });
    termios modes{};
    if (seen || ::tcgetattr(fd, &modes) != 0) continue;
    recorded.saved_.push_back(Saved{fd, device, modes});
  }
  return recorded;
}

TerminalModes::~TerminalModes() {
  if (saved_.empty()) return;
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::pthread_sigmask(SIG_BLOCK, &ttou, &previous);
  for (const Saved& saved : saved_) {
    dev_t device = 0;
    termios now{};
    // The descriptor may name another file by now; then there is nothing of ours to put back.
    if (!terminal_device(saved.fd, device) || device != saved.device) continue;
    // Unchanged terminals are not written to. If the current modes cannot be read, the restore is
    // still attempted.
    if (::tcgetattr(saved.fd, &now) == 0 && terminal_same_modes(now, saved.modes)) continue;
    ::tcsetattr(saved.fd, TCSANOW, &saved.modes);
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace npu::bridge
