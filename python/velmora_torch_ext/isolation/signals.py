"""Signals held back while a trace records or puts back state, and the call's interrupt watch.

A trace records the state it will change and puts it back at its end. An exception that a
signal handler raises in the middle of either (Ctrl-C's KeyboardInterrupt, a SIGALRM deadline's
TimeoutError, a SIGTERM handler's SystemExit) would leave the process half restored. So while the
main thread's trace does that work, every signal whose handler is Python code is held back: its
handler is a stand-in that notes the signal, and the trace lets signals through only where it
runs the caller's model or waits for another thread's trace. There a handler's exception ends the
trace at once, the trace's end puts everything back, and the exception is raised as itself. A
signal held back is delivered to the caller's handler when the trace lets signals through again,
or raised anew once the caller's handlers are back.

Python runs signal handlers in the main thread alone, so a trace in another thread holds nothing
back. A compile in such a thread watches SIGINT natively from its start instead
(``native_compiler._raise_if_interrupted``): the trace asks it before every operator and while it
waits, so Ctrl-C ends the call in any thread."""

import signal
import sys
import threading


class HeldSignals:
    """Every signal whose handler is Python code held back in this thread from now on, until
    ``release``; let through by ``allowing``. ``raised`` lists the exceptions the caller's
    handlers and the interrupt watch raised into the trace."""

    def __init__(self):
        self._handlers = {}  # signal -> the caller's handler
        self._allowed = False
        self._held = []  # (signal, frame) held back, in order
        self.raised = []
        native = sys.modules.get("native_compiler")
        self._watch = getattr(native, "_raise_if_interrupted", None)
        if threading.current_thread() is not threading.main_thread():
            return
        handlers = {}
        for signum in signal.valid_signals():
            handler = signal.getsignal(signum)
            if callable(handler):
                handlers[signum] = handler
        self._handlers = handlers
        try:
            _each_step(signal.signal, [(signum, self._on_signal) for signum in handlers])
        except BaseException:
            self.release()
            raise

    def allowing(self, function, *args):
        """``function(*args)`` with signals let through, those held back before delivered first."""
        self._allowed = True
        try:
            while self._held:
                self._deliver(*self._held.pop(0))
            return function(*args)
        finally:
            self._allowed = False

    def check(self):
        """Raises where the call's interrupt watch saw SIGINT (off the main thread)."""
        if self._watch is not None:
            try:
                self._watch()
            except BaseException as error:
                self.raised.append(error)
                raise

    def release(self):
        """Gives every signal its caller's handler back, then raises each signal held back anew,
        for that handler."""
        self.give_back_handlers()
        held = list(dict.fromkeys(signum for signum, _ in self._held))
        self._held = []
        if held:
            # Made pending all at once, so that each reaches its handler as if just arrived.
            signal.pthread_sigmask(signal.SIG_BLOCK, held)
            for signum in held:
                signal.pthread_kill(threading.get_ident(), signum)
            signal.pthread_sigmask(signal.SIG_UNBLOCK, held)

    def give_back_handlers(self):
        """Gives every signal its caller's handler back."""
        _each_step(signal.signal, list(self._handlers.items()))

    def _on_signal(self, signum, frame):
        if not self._allowed:
            self._held.append((signum, frame))
            return
        # Held back again until the trace lets signals through anew: the trace's end must not be
        # cut short by a second one.
        self._allowed = False
        self._deliver(signum, frame)

    def _deliver(self, signum, frame):
        self._allowed = False
        try:
            self._handlers[signum](signum, frame)
        except BaseException as error:
            self.raised.append(error)
            raise


def _each_step(step, calls):
    """``step(*arguments)`` for each of ``calls``, every one of them, although a signal handler
    that runs in between raises: each step is redone until it completes, and the first exception
    is raised at the end. (``signal.signal`` runs pending handlers before it sets one.)"""
    raised = None
    remaining = list(calls)
    while remaining:
        try:
            while remaining:
                step(*remaining[0])
                remaining.pop(0)
        except BaseException as error:  # a handler that ran in between
            raised = raised or error
    if raised is not None:
        raise raised


# How far back an exception's context is followed.
_CONTEXT_DEPTH = 64


def exception_chain(error):
    """``error`` and the exceptions it was raised while handling, latest first (at most 64)."""
    for _ in range(_CONTEXT_DEPTH):
        if error is None:
            return
        yield error
        error = error.__context__
