"""The peak memory of an EDF compile of a model with 1,000 MiB of weights, through the compiler
stand-in: how far the call's resident size rises beyond the model (resident before the call) and
the answer it returns, as a ratio to the answer's size. Not run by CI: it needs about 5 GB.

    /usr/bin/python3 benchmarks/edf_compile_memory.py [--weights-mib N]

after `scripts/build release python_test_targets` (NPU_BUILD_DIR names another build tree).
The peak is the kernel's high-water mark of this process, reset just before the call
(/proc/self/clear_refs); the answer's size is that of the returned graph's serialized bytes.
"""
import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("NPU_BUILD_DIR", os.path.join(ROOT, "build", "release"))
sys.path[:0] = [os.path.join(BUILD, "python"), os.path.join(ROOT, "python")]
os.environ["PATH"] = os.path.join(os.path.abspath(BUILD), "tools", "bin") + ":" + os.environ["PATH"]

import torch  # noqa: E402

import native_compiler  # noqa: E402

MIB = 1 << 20
IN_FEATURES = 16384


def status_bytes(field):
    with open("/proc/self/status") as lines:
        return next(int(line.split()[1]) for line in lines if line.startswith(field + ":")) * 1024


def reset_peak():
    with open("/proc/self/clear_refs", "w") as clear:
        clear.write("5")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--weights-mib", type=int, default=1000)
    args = parser.parse_args()
    torch.manual_seed(0)
    out_features = args.weights_mib * MIB // (4 * IN_FEATURES)
    model = torch.nn.Sequential(torch.nn.Linear(IN_FEATURES, out_features, bias=False)).eval()
    x = torch.randn(1, IN_FEATURES)
    # The first call loads what compile imports lazily; its memory is not the call's.
    native_compiler.compile(torch.nn.Sequential(torch.nn.ReLU()).eval(), [torch.randn(2, 3)])
    weights = sum(p.numel() * p.element_size() for p in model.parameters())

    reset_peak()
    before = status_bytes("VmRSS")
    compiled = native_compiler.compile(model, [x])
    peak = status_bytes("VmHWM") - before
    answer = len(compiled.serialize())
    beyond = peak - answer
    print(f"weights {weights / MIB:,.0f} MiB, answer {answer / MIB:,.0f} MiB, "
          f"peak growth {peak / MIB:,.0f} MiB")
    print(f"peak beyond the model and the answer: {beyond / MIB:,.0f} MiB, "
          f"{beyond / answer:.2f} times the answer")


if __name__ == "__main__":
    main()
