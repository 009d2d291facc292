"""Compiles every image-classification model of torchvision and three of its segmentation models
to a DFG, checks that the DFG computes what the model computes, and writes the README's model
table.

Each model is built with random weights (weights=None, auxiliary heads off; a segmentation
model's backbone without weights too, its "out" tensor taken from the dict it returns, since only
tensors bind to a DFG's outputs), in eval mode, on an input of shape [1, 3, 224, 224], in a
process of its own. Per model, the median of three runs
of each of:
  - trace: tracing with the stand-in tracer (`velmora_torch_ext.trace_module`);
  - import: the compile driver's road from the traced module to the checked DFG, without tracing
    (`compile(gm, [x], target_ir="dfg", skip_trace=True, skip_preprocess=True)`).
Then whether the DFG matches eager: the DFG run by the tests' reference executor against the
model itself, at float32 tolerances. Where it does not, the DFG may still differ from eager only by
float32 rounding (a long sum added in another order, as a transposed weight laid out densely
makes the matrix product do): both are then compared with the model run in float64, and a DFG no
further from that than twice eager is listed as matching "within rounding". A model that does not compile is listed with the operators
outside the supported set that its trace holds and the message that stopped it.

    /usr/bin/python3 scripts/model_table.py [--only NAME ...] [--timeout SECONDS] [--jobs N]
                                            [--cache FILE] [--write-table]
"""
import argparse
import concurrent.futures
import copy
import json
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.path.join(os.environ.get("NPU_BUILD_DIR", os.path.join(ROOT, "build", "release")),
                            "python"), os.path.join(ROOT, "python"),
                os.path.join(ROOT, "tests", "python")]
BEGIN, END = "<!-- model-table:begin -->", "<!-- model-table:end -->"
RUNS = 3
SEGMENTATION = ["deeplabv3_mobilenet_v3_large", "fcn_resnet50", "lraspp_mobilenet_v3_large"]


def build_model(name):
    import torch
    import torchvision
    options = {"weights": None}
    if name in ("googlenet", "inception_v3"):
        options.update(aux_logits=False, init_weights=False)
    if name not in SEGMENTATION:
        return torchvision.models.get_model(name, **options).eval()

    class Out(torch.nn.Module):
        """The segmentation map of the dict the model returns."""

        def __init__(self, model):
            super().__init__()
            self.model = model

        def forward(self, x):
            return self.model(x)["out"]

    return Out(torchvision.models.get_model(name, weights_backbone=None, **options)).eval()


def timed(call):
    start = time.perf_counter()
    value = call()
    return time.perf_counter() - start, value


def run_one(name):
    import torch
    import native_compiler
    import velmora_torch_ext
    from differential import assert_outputs_close, dfg_and_eager_outputs
    torch.manual_seed(0)
    model = build_model(name)
    x = torch.randn(1, 3, 224, 224)
    traces, gm = [], None
    for _ in range(RUNS):
        del gm
        seconds, gm = timed(lambda: velmora_torch_ext.trace_module(model, [x], {}))
        traces.append(seconds)
    result = {"model": name, "trace_s": statistics.median(traces),
              "unaccepted": sorted({op for _, op in velmora_torch_ext.unaccepted_nodes(gm)})}
    try:
        imports = []
        for _ in range(RUNS):
            seconds, _ = timed(lambda: native_compiler.compile(
                gm, [x], target_ir="dfg", skip_trace=True, skip_preprocess=True))
            imports.append(seconds)
        result["compiles"] = True
        result["import_s"] = statistics.median(imports)
    except Exception as error:  # the table records what stopped the model
        result["compiles"] = False
        result["message"] = f"{type(error).__name__}: {str(error).splitlines()[0] if str(error) else ''}"
        return result
    del gm
    actual, expected = dfg_and_eager_outputs(model, [x])
    try:
        assert_outputs_close(actual, expected)
        result["matches"] = True
    except AssertionError as error:
        result["matches"] = False
        result["message"] = " ".join(str(error).split())
        rounding = rounding_only(model, x, actual, expected)
        if rounding:
            result["matches"], result["message"] = "within rounding", rounding
    return result


def rounding_only(model, x, actual, expected):
    """Where the DFG's outputs (`actual`) are no further from the model's float64 result than
    twice eager's (`expected`), the distances in words; else None."""
    import torch
    from torch.utils import _pytree as pytree
    with torch.no_grad():
        exact = pytree.tree_flatten(copy.deepcopy(model).double()(x.double()))[0]
    words = []
    for position, (dfg, eager, reference) in enumerate(zip(actual, expected, exact)):
        if not dfg.is_floating_point():
            return None
        dfg_off = (dfg.double() - reference).abs().max().item()
        eager_off = (eager.double() - reference).abs().max().item()
        if dfg_off > 2 * eager_off:
            return None
        words.append(f"output {position}: at most {(dfg - eager).abs().max().item():.3g} from "
                     f"eager on values up to {eager.abs().max().item():,.0f}; from the float64 "
                     f"result at most {dfg_off:.3g}, eager {eager_off:.3g}")
    return "; ".join(words)


def row(result):
    name = result["model"]
    if "compiles" not in result:
        return f"| {name} | not run | | | | | |"
    if "trace_s" not in result:  # the process ended before a result: no verdict
        return f"| {name} | not finished | | | | | {result.get('message', '')} |"
    message = result.get("message", "").replace("|", "\\|")
    if len(message) > 200:
        message = message[:200] + "..."
    if result["compiles"]:
        matches = {True: "yes", False: "no"}.get(result["matches"], result["matches"])
        return (f"| {name} | yes | {matches} | {result['trace_s']:.2f} | {result['import_s']:.2f} "
                f"| | {message} |")
    operators = ", ".join(f"`{op}`" for op in result.get("unaccepted", [])) or "none"
    return f"| {name} | no | | {result['trace_s']:.2f} | | {operators} | {message} |"


def machine(jobs):
    with open("/proc/loadavg") as loadavg:
        load = loadavg.read().split()[0]
    return {"cores": os.cpu_count(), "load": load, "jobs": jobs,
            "commit": subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"],
                                     capture_output=True, text=True).stdout.strip()}


def _at_a_time(jobs):
    return "one model at a time" if jobs == 1 else f"{jobs} models at a time"


def write_table(results, where):
    lines = [BEGIN,
             f"Measured on commit {where['commit']}, on a machine of {where['cores']} cores with "
             f"a load average of {where['load']} at the start, "
             f"{_at_a_time(where.get('jobs', 1))}; times are medians of {RUNS} runs.",
             "",
             "| model | compiles | matches eager | trace (s) | import (s) | operators outside the "
             "supported set | message |",
             "| --- | --- | --- | --- | --- | --- | --- |"]
    lines += [row(result) for result in results]
    lines.append(END)
    readme = os.path.join(ROOT, "README.md")
    with open(readme) as f:
        text = f.read()
    head, _, rest = text.partition(BEGIN)
    _, _, tail = rest.partition(END)
    with open(readme, "w") as f:
        f.write(head + "\n".join(lines) + tail)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--one", help=argparse.SUPPRESS)
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--timeout", type=float, default=3600)
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--write-table", action="store_true",
                        help="write the table from the cache now; models without a result are "
                        "listed as not run")
    parser.add_argument("--cache", help="a JSON-lines file of results: models in it are not run "
                        "again, new results are added; the table is written once it holds all")
    args = parser.parse_args()
    if args.one:
        print(json.dumps(run_one(args.one)))
        return
    import torchvision
    every = torchvision.models.list_models(module=torchvision.models) + SEGMENTATION
    # The machine is the one of the first run that filled the cache.
    done, where, recorded = {}, machine(args.jobs), False
    if args.cache and os.path.exists(args.cache):
        with open(args.cache) as cached:
            for record in map(json.loads, filter(str.strip, cached)):
                if "machine" in record:
                    where, recorded = record["machine"], True
                else:
                    done[record["model"]] = record
    if args.cache and not recorded:
        with open(args.cache, "a") as cached:
            cached.write(json.dumps({"machine": where}) + "\n")
    names = [] if args.write_table else [name for name in (args.only or every) if name not in done]

    def run(name):
        try:
            ran = subprocess.run([sys.executable, __file__, "--one", name], capture_output=True,
                                 text=True, timeout=args.timeout)
            lines = ran.stdout.strip().splitlines()
            result = json.loads(lines[-1]) if ran.returncode == 0 and lines else {
                "model": name, "compiles": False,
                "message": f"process ended with {ran.returncode}: "
                           + (ran.stderr.strip().splitlines() or [""])[-1]}
        except subprocess.TimeoutExpired:
            result = {"model": name, "compiles": False,
                      "message": f"not finished in {args.timeout:.0f} s"}
        print(row(result), flush=True)
        if args.cache:
            with open(args.cache, "a") as cached:
                cached.write(json.dumps(result) + "\n")
        return result

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        done.update((result["model"], result) for result in pool.map(run, names))
    if args.write_table or all(name in done for name in every):
        write_table([done.get(name, {"model": name}) for name in every], where)


if __name__ == "__main__":
    main()
