"""Compiles under threads, forks and signals, each run as a process of its own by
test_trace_stress.py, which bounds it in time: a trace that hangs fails the test instead of
hanging the suite. ``python trace_scenarios.py NAME [COUNT]`` runs one and prints its outcome as
one JSON line."""

import json
import os
import random
import signal
import subprocess
import sys
import threading
import time

import torch

import native_compiler

# The longest a scenario waits on a thread or a child before it reports a hang.
WAIT_SECONDS = 60


class Counted(torch.nn.Module):
    """Three convolutions; counts its calls in a buffer and in a Python number."""

    def __init__(self):
        super().__init__()
        self.layers = torch.nn.Sequential(
            torch.nn.Conv2d(3, 4, 3), torch.nn.ReLU(), torch.nn.Conv2d(4, 4, 3), torch.nn.ReLU(),
            torch.nn.Conv2d(4, 2, 3))
        self.register_buffer("calls", torch.zeros(1))
        self.steps = 0

    def forward(self, x):
        self.calls.add_(1)
        self.steps += 1
        return self.layers(x)


class Waits(torch.nn.Module):
    """Says it runs, then waits until it is let go, many operators long."""

    def __init__(self, running, go):
        super().__init__()
        self.running, self.go = running, go

    def forward(self, x):
        self.running.set()
        for _ in range(WAIT_SECONDS * 100):
            if self.go.is_set():
                break
            x = x + 0
            time.sleep(0.01)
        return x * 2


def compiled_bytes(model, x):
    return native_compiler.compile(model, [x], target_ir="dfg").serialize()


def fork_while_traced(tracing_thread):
    """A child forked while a trace runs, in another thread than the forking one, compiles and
    finds Ctrl-C and torch.nn.Module as the parent had them before the trace."""
    running, go = threading.Event(), threading.Event()
    handler = signal.getsignal(signal.SIGINT)
    methods = (torch.nn.Module.__getattr__, torch.nn.Module.__call__)
    outcome = {}

    def trace():
        try:
            native_compiler.compile(Waits(running, go), [torch.ones(2)], target_ir="dfg")
            outcome["trace"] = "returned"
        except Exception as error:  # reported in the outcome
            outcome["trace"] = repr(error)

    def fork_and_wait():
        running.wait(WAIT_SECONDS)
        pid = os.fork()
        if pid == 0:
            try:
                native_compiler.compile(torch.nn.ReLU(), [torch.ones(3)], target_ir="dfg")
                same = (signal.getsignal(signal.SIGINT) is handler and
                        (torch.nn.Module.__getattr__, torch.nn.Module.__call__) == methods)
                os._exit(0 if same else 2)
            except BaseException:
                os._exit(1)
        outcome["child"] = _child_status(pid)
        go.set()

    if tracing_thread == "worker":
        worker = threading.Thread(target=trace)
        worker.start()
        fork_and_wait()
    else:
        worker = threading.Thread(target=fork_and_wait)
        worker.start()
        trace()
    worker.join(WAIT_SECONDS)
    return outcome


def _child_status(pid):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.01)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    return "hung"


def ctrl_c_while_a_worker_traces():
    """Ctrl-C ends a trace in another thread: its compile raises, the main thread gets its
    KeyboardInterrupt."""
    # As an interactive session has it (a process started in the background ignores SIGINT).
    signal.signal(signal.SIGINT, signal.default_int_handler)
    running, go = threading.Event(), threading.Event()
    outcome = {}

    def trace():
        try:
            native_compiler.compile(Waits(running, go), [torch.ones(2)], target_ir="dfg")
            outcome["worker"] = "returned"
        except Exception as error:  # reported in the outcome
            outcome["worker"] = f"{type(error).__name__}: {error}"

    worker = threading.Thread(target=trace)
    worker.start()
    running.wait(WAIT_SECONDS)
    try:
        os.kill(os.getpid(), signal.SIGINT)
        worker.join(WAIT_SECONDS)
        outcome["main"] = "no KeyboardInterrupt"
    except KeyboardInterrupt:
        outcome["main"] = "KeyboardInterrupt"
    worker.join(WAIT_SECONDS)
    go.set()
    worker.join(WAIT_SECONDS)
    return outcome


# Reads a delay per line, waits it out, sends the signal to its parent and says so.
SENDER = """
import os, sys, time
signum = int(sys.argv[1])
for line in sys.stdin:
    time.sleep(float(line))
    os.kill(os.getppid(), signum)
    print("sent", flush=True)
"""


class Raising:
    """A signal handler that raises ``exception`` while armed, and only counts the signal
    otherwise, so the scenario itself is never cut short."""

    def __init__(self, exception):
        self.exception, self.armed, self.received = exception, False, 0

    def __call__(self, signum, frame):
        self.received += 1
        if self.armed:
            self.armed = False
            raise self.exception()


def _found(model, x):
    with torch.no_grad():
        computed = model.layers(x)
    return ({name: value.clone() for name, value in model.state_dict().items()}, model.steps,
            x.clone(), computed)


def _differences(model, x, found, handlers):
    """What is not as found: torch, the model, the input, the signal handlers."""
    state, steps, given, computed = found
    differences = []
    if not torch.equal(torch.ones(2).add(1), torch.full((2,), 2.0)):
        differences.append("torch")
    if (torch._C._len_torch_function_stack(), torch._C._len_torch_dispatch_stack()) != (0, 0):
        differences.append("mode stacks")
    with torch.no_grad():
        if not torch.equal(model.layers(x), computed):
            differences.append("weights")
    if model.steps != steps:
        differences.append("steps")
    if not torch.equal(x, given):
        differences.append("input")
    now = model.state_dict()
    differences += [name for name, value in state.items() if not torch.equal(now[name], value)]
    differences += [f"handler of {signum}" for signum, handler in handlers.items()
                    if signal.getsignal(signum) is not handler]
    return differences


def interrupted_compiles(signal_name, count):
    """``count`` compiles, each cut at a random point by the signal, whose handler raises:
    each compile returns or raises the handler's own exception, and leaves everything as
    found."""
    signum = getattr(signal, signal_name)
    exception = {"SIGINT": KeyboardInterrupt, "SIGALRM": TimeoutError}[signal_name]
    model, x = Counted(), torch.randn(1, 3, 10, 10)
    compiled_bytes(model, x)  # the first compile imports and builds what later ones reuse
    started = time.perf_counter()
    for _ in range(3):
        compiled_bytes(model, x)
    span = (time.perf_counter() - started) / 3 * 1.2
    found = _found(model, x)
    handler = Raising(exception)
    signal.signal(signum, handler)
    handlers = {signal.SIGINT: signal.getsignal(signal.SIGINT), signum: handler}
    sender = subprocess.Popen([sys.executable, "-c", SENDER, str(int(signum))],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    outcomes = {"returned": 0, "raised": 0, "other exceptions": [], "not as found": []}
    for number, delay in enumerate(random.Random(1).choices(range(1000), k=count), start=1):
        sender.stdin.write(f"{span * delay / 1000}\n")
        sender.stdin.flush()
        handler.armed = True
        try:
            compiled_bytes(model, x)
            outcomes["returned"] += 1
        except exception:
            outcomes["raised"] += 1
        except BaseException as error:  # the handler's exception replaced: reported
            outcomes["other exceptions"].append(f"{type(error).__name__}: {error}"[:200])
        handler.armed = False
        sender.stdout.readline()
        while handler.received < number:
            time.sleep(0.001)
        outcomes["not as found"] += _differences(model, x, found, handlers)
    sender.stdin.close()
    sender.wait(WAIT_SECONDS)
    return outcomes


SCENARIOS = {
    "fork while a worker traces": lambda: fork_while_traced("worker"),
    "fork while the main thread traces": lambda: fork_while_traced("main"),
    "Ctrl-C while a worker traces": ctrl_c_while_a_worker_traces,
    "interrupted by SIGINT": lambda count: interrupted_compiles("SIGINT", count),
    "interrupted by SIGALRM": lambda count: interrupted_compiles("SIGALRM", count),
}

if __name__ == "__main__":
    name, *counts = sys.argv[1:]
    print(json.dumps(SCENARIOS[name](*map(int, counts))), flush=True)
