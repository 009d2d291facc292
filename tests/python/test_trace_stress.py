"""Compiles under stress: four threads compiling mixed small models at once get the DFGs one
thread gets; another thread's writes into what the model holds stay; a process forked while a
trace runs compiles; Ctrl-C ends a trace in another thread; and compiles cut at random points
by a signal whose handler raises each raise that exception or return, leaving torch, the model,
its inputs and the signal handlers as they were. The forking and signalling scenarios run in
processes of their own (trace_scenarios.py), bounded in time."""

import json
import os
import subprocess
import sys
import threading

import pytest
import torch

import native_compiler
from differential import Lambda
from trace_scenarios import Counted

THREADS = 4
COMPILES_PER_THREAD = 20
INTERRUPTED_COMPILES = 150
# A scenario's process is stopped, failing its row, after this long.
SCENARIO_SECONDS = 600


def bool_rewrite(z):
    return (~((z > 1) & True)).float() + z[torch.full((4,), True)]


def writes_through_a_view(x):
    y = x * 1
    y[0].add_(1)
    return y * 2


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


class Logs(torch.nn.Module):
    """Appends to a log it shares with the caller, then waits for the caller's go."""

    def __init__(self, log, running, go):
        super().__init__()
        self.log, self.running, self.go = log, running, go

    def forward(self, x):
        self.log.append("forward")
        self.running.set()
        self.go.wait(60)
        return x * len(self.log)


def test_another_threads_writes_into_what_the_model_holds_stay():
    log, running, go = ["before"], threading.Event(), threading.Event()
    failures = []

    def compile_it():
        try:
            native_compiler.compile(Logs(log, running, go), [torch.ones(2)], target_ir="fx")
        except Exception as failure:  # reported in the test's own thread
            failures.append(failure)

    thread = threading.Thread(target=compile_it)
    thread.start()
    assert running.wait(60)
    log.append("another thread")
    go.set()
    thread.join(60)
    assert not thread.is_alive() and not failures
    assert log == ["before", "another thread"]


HERE = os.path.dirname(os.path.abspath(__file__))
# name: (the scenario's arguments, its outcome or a check of it)
SCENARIOS = {
    "fork while a worker traces": ([], {"trace": "returned", "child": 0}),
    "fork while the main thread traces": ([], {"trace": "returned", "child": 0}),
    "Ctrl-C while a worker traces": ([], {"worker": "RuntimeError: interrupted by SIGINT",
                                          "main": "KeyboardInterrupt"}),
    "interrupted by SIGINT": ([INTERRUPTED_COMPILES], None),
    "interrupted by SIGALRM": ([INTERRUPTED_COMPILES], None),
}


def run_scenario(name, arguments):
    paths = [entry for entry in sys.path if entry]
    result = subprocess.run([sys.executable, os.path.join(HERE, "trace_scenarios.py"), name,
                             *map(str, arguments)], capture_output=True, text=True,
                            timeout=SCENARIO_SECONDS, cwd=HERE,
                            env={**os.environ, "PYTHONPATH": os.pathsep.join(paths)})
    assert result.returncode == 0, result.stderr[-3000:]
    return json.loads(result.stdout.splitlines()[-1])


@pytest.mark.parametrize("name", list(SCENARIOS))
def test_forks_and_signals_leave_every_compile_whole(name):
    arguments, expected = SCENARIOS[name]
    outcome = run_scenario(name, arguments)
    if expected is not None:
        assert outcome == expected
        return
    assert outcome["other exceptions"] == [] and outcome["not as found"] == []
    assert outcome["raised"] > INTERRUPTED_COMPILES // 4, outcome
