"""Ctrl-C held back while a trace records or puts back state.

A trace records the state it will change and puts it back at its end. A KeyboardInterrupt in
the middle of either would leave the process half restored, so while the main thread's trace
does that work its SIGINT handler holds the signal back, and the trace lets it through only
where it runs the caller's model or waits for another thread's trace: there the interrupt ends
the trace at once, and the trace's end puts everything back. A signal held back is delivered to
the caller's handler when the trace ends, which raises the KeyboardInterrupt as usual.

Python runs signal handlers in the main thread alone, so a trace in another thread holds nothing
back (no interrupt is raised there). Nor does one where SIGINT has no Python handler (ignored,
the default action, or a handler that native code installed): there is nothing to chain to."""

import signal
import threading


class HeldInterrupts:
    """SIGINT held back from now on in this thread, until ``release``; let through by
    ``allowing``."""

    def __init__(self):
        self._previous = None
        self._allowed = False
        self._held = None  # the frame of a signal held back
        if threading.current_thread() is not threading.main_thread():
            return
        previous = signal.getsignal(signal.SIGINT)
        if callable(previous):
            self._previous = previous
            signal.signal(signal.SIGINT, self._on_signal)

    def allowing(self, function, *args):
        """``function(*args)`` with SIGINT let through, a signal held back before delivered
        first."""
        self._allowed = True
        try:
            if self._held is not None:
                self._deliver()
            return function(*args)
        finally:
            self._allowed = False

    def release(self):
        """Gives SIGINT its caller's handler back, and delivers a signal held back to it."""
        if self._previous is None:
            return
        signal.signal(signal.SIGINT, self._previous)
        if self._held is not None:
            self._deliver()

    def _on_signal(self, signum, frame):
        if not self._allowed:
            self._held = frame
            return
        # Held back again until the trace lets signals through anew: the trace's end must not
        # be cut short by a second one.
        self._allowed = False
        self._previous(signum, frame)

    def _deliver(self):
        frame, self._held = self._held, None
        self._allowed = False
        self._previous(signal.SIGINT, frame)


# How far back an exception's context is followed.
_CONTEXT_DEPTH = 64


def exception_chain(error):
    """``error`` and the exceptions it was raised while handling, latest first (at most 64)."""
    for _ in range(_CONTEXT_DEPTH):
        if error is None:
            return
        yield error
        error = error.__context__
