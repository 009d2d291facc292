"""What tracing costs with the tracer of this tree, beside the tracer of another revision, in one
process: torchvision's resnet18 and mobilenet_v3_small traced in turns by each (the median of the
alternated runs), and what a ten-million-element list attribute the forward never reads adds to
a trace of a small model.

    /usr/bin/python3 benchmarks/trace_cost.py [--revision REV] [--runs N]

The other revision's tracer is taken out of git into a temporary folder under another package
name; REV defaults to the commit before the tracer's model copy."""

import argparse
import importlib
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path[:0] = [os.path.join(ROOT, "python")]

import torch  # noqa: E402
import torchvision  # noqa: E402

import velmora_torch_ext  # noqa: E402

LONG_LIST = 10_000_000


def tracer_at(revision, folder):
    """The tracer package of ``revision``, imported as ``velmora_torch_ext_at_revision``."""
    archive = subprocess.run(["git", "-C", ROOT, "archive", revision, "python/velmora_torch_ext"],
                             check=True, capture_output=True).stdout
    subprocess.run(["tar", "-x", "-C", folder], input=archive, check=True)
    os.rename(os.path.join(folder, "python", "velmora_torch_ext"),
              os.path.join(folder, "velmora_torch_ext_at_revision"))
    sys.path.insert(0, folder)
    return importlib.import_module("velmora_torch_ext_at_revision")


def seconds(trace, model, x):
    started = time.perf_counter()
    trace(model, [x], {})
    return time.perf_counter() - started


def alternated(tracers, model, x, runs):
    """The median seconds of each tracer's traces of ``model``, run in turns."""
    times = {name: [] for name in tracers}
    for name, tracer in tracers.items():
        tracer.trace_module(model, [x], {})  # warm: first-use imports and tables
    for _ in range(runs):
        for name, tracer in tracers.items():
            times[name].append(seconds(tracer.trace_module, model, x))
    return {name: statistics.median(values) for name, values in times.items()}


class WithAList(torch.nn.Module):
    def __init__(self, length):
        super().__init__()
        self.linear = torch.nn.Linear(8, 8)
        self.values = list(range(length))

    def forward(self, x):
        return self.linear(x).relu()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--revision", default="210f297")
    parser.add_argument("--runs", type=int, default=9)
    options = parser.parse_args()
    torch.manual_seed(0)
    with tempfile.TemporaryDirectory() as folder, torch.no_grad():
        tracers = {"this tree": velmora_torch_ext,
                   options.revision: tracer_at(options.revision, folder)}
        print(f"medians of {options.runs} alternated traces, seconds")
        for name in ("resnet18", "mobilenet_v3_small"):
            model = getattr(torchvision.models, name)().eval()
            medians = alternated(tracers, model, torch.randn(1, 3, 224, 224), options.runs)
            ours, theirs = medians["this tree"], medians[options.revision]
            print(f"{name}: this tree {ours:.3f}, {options.revision} {theirs:.3f}, "
                  f"ratio {ours / theirs:.2f}")
        x = torch.randn(2, 8)
        plain = alternated(tracers, WithAList(0), x, options.runs)
        long = alternated(tracers, WithAList(LONG_LIST), x, options.runs)
        for name in tracers:
            print(f"a {LONG_LIST:,}-element list attribute never read adds "
                  f"{long[name] - plain[name]:.3f} s to a trace with {name}'s tracer")


if __name__ == "__main__":
    main()
