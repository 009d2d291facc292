"""Compiles under stress: four threads compiling mixed small models at once get the DFGs one
thread gets, and compiles interrupted at random points by a SIGINT from another process each
raise KeyboardInterrupt or return, leaving torch, the model and its inputs as they were."""

import random
import signal
import subprocess
import sys
import threading
import time

import torch

import native_compiler
from differential import Lambda

THREADS = 4
COMPILES_PER_THREAD = 20
INTERRUPTED_COMPILES = 200


def bool_rewrite(z):
    return (~((z > 1) & True)).float() + z[torch.full((4,), True)]


def writes_through_a_view(x):
    y = x * 1
    y[0].add_(1)
    return y * 2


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


def small_models():
    torch.manual_seed(0)
    return [
        (Lambda(bool_rewrite), torch.tensor([0.0, 1.0, 2.0, 3.0])),
        (torch.nn.Sequential(torch.nn.Conv2d(3, 4, 3), torch.nn.BatchNorm2d(4),
                             torch.nn.SiLU()).eval(), torch.randn(1, 3, 8, 8)),
        (Lambda(writes_through_a_view), torch.randn(3, 4)),
        (Counted(), torch.randn(1, 3, 10, 10)),
    ]


def compiled_bytes(model, x):
    return native_compiler.compile(model, [x], target_ir="dfg").serialize()


def test_threads_compiling_at_once_get_the_dfgs_of_one_thread():
    cases = small_models()
    expected = [compiled_bytes(model, x) for model, x in cases]
    results, failures = [], []

    def compile_in_turn(first):
        try:
            for turn in range(COMPILES_PER_THREAD):
                position = (first + turn) % len(cases)
                results.append((position, compiled_bytes(*cases[position])))
        except Exception as failure:  # reported in the test's own thread
            failures.append(failure)

    threads = [threading.Thread(target=compile_in_turn, args=(i,)) for i in range(THREADS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not failures, failures[0]
    assert len(results) == THREADS * COMPILES_PER_THREAD
    assert [position for position, got in results if got != expected[position]] == []


# Reads a delay per line, waits it out, sends SIGINT to the test's process and says so.
SENDER = """
import os, signal, sys, time
for line in sys.stdin:
    time.sleep(float(line))
    os.kill(os.getppid(), signal.SIGINT)
    print("sent", flush=True)
"""


class Interrupts:
    """A SIGINT handler that raises KeyboardInterrupt while armed, as Python's own does, and
    only counts the signal otherwise, so the test itself is never cut short."""

    def __init__(self):
        self.armed = False
        self.received = 0

    def __call__(self, signum, frame):
        self.received += 1
        if self.armed:
            self.armed = False
            raise KeyboardInterrupt


MODULE_METHODS = (torch.nn.Module.__getattr__, torch.nn.Module.__call__)


def snapshot(model, x):
    with torch.no_grad():
        computed = model.layers(x)
    return ({name: value.clone() for name, value in model.state_dict().items()},
            model.steps, x.clone(), computed)


def assert_as_found(model, x, found, stacks):
    state, steps, given, computed = found
    assert torch.equal(torch.ones(2).add(1), torch.full((2,), 2.0))
    assert (torch._C._len_torch_function_stack(), torch._C._len_torch_dispatch_stack()) == stacks
    assert (torch.nn.Module.__getattr__, torch.nn.Module.__call__) == MODULE_METHODS
    with torch.no_grad():
        assert torch.equal(model.layers(x), computed)
    assert model.steps == steps and torch.equal(x, given)
    now = model.state_dict()
    assert now.keys() == state.keys()
    assert [name for name, value in state.items() if not torch.equal(now[name], value)] == []


def test_interrupted_compiles_leave_torch_the_model_and_inputs_as_found():
    model, x = Counted(), torch.randn(1, 3, 10, 10)
    started = time.perf_counter()
    for _ in range(3):
        compiled_bytes(model, x)
    span = (time.perf_counter() - started) / 3 * 1.2
    found, stacks = snapshot(model, x), (torch._C._len_torch_function_stack(),
                                         torch._C._len_torch_dispatch_stack())
    interrupts = Interrupts()
    previous = signal.signal(signal.SIGINT, interrupts)
    sender = subprocess.Popen([sys.executable, "-c", SENDER], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    delays = random.Random(1).choices(range(1000), k=INTERRUPTED_COMPILES)
    outcomes = {"returned": 0, "interrupted": 0}
    try:
        for count, delay in enumerate(delays, start=1):
            sender.stdin.write(f"{span * delay / 1000}\n")
            sender.stdin.flush()
            interrupts.armed = True
            try:
                compiled_bytes(model, x)
                interrupts.armed = False
                outcomes["returned"] += 1
            except KeyboardInterrupt:
                outcomes["interrupted"] += 1
            interrupts.armed = False
            assert sender.stdout.readline() == "sent\n"
            while interrupts.received < count:
                time.sleep(0.001)
            assert_as_found(model, x, found, stacks)
    finally:
        signal.signal(signal.SIGINT, previous)
        sender.stdin.close()
        sender.wait(timeout=10)
    assert outcomes["interrupted"] > INTERRUPTED_COMPILES // 4, outcomes
