"""Compiles every image-classification model of torchvision to a DFG and writes the README's
model table.

Each model is built with random weights (weights=None, auxiliary heads off), in eval mode, and
compiled with compile(model, [x], target_ir="dfg") on an input of shape [1, 3, 224, 224], each in
a process of its own. A model that compiles is checked as a user sees it: the CompiledGraph's
answers, its bytes through deserialize, and the dump files. One that does not is listed with the
operators outside the supported set that its trace holds and the message that stopped it.

    /usr/bin/python3 scripts/model_table.py [--only NAME ...] [--timeout SECONDS] [--jobs N]
                                            [--cache FILE] [--write-table]
"""
import argparse
import hashlib
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.path.join(os.environ.get("NPU_BUILD_DIR", os.path.join(ROOT, "build", "release")),
                            "python"), os.path.join(ROOT, "python")]
BEGIN, END = "<!-- model-table:begin -->", "<!-- model-table:end -->"


def build_model(name):
    import torchvision
    options = {"weights": None}
    if name in ("googlenet", "inception_v3"):
        options.update(aux_logits=False, init_weights=False)
    return torchvision.models.get_model(name, **options).eval()


def check_compiled(model, x):
    """Compiles and checks what a user sees; returns the number of bytes of the DFG. Copies are
    let go as soon as they are checked, so the largest models fit in memory."""
    import native_compiler
    cg = native_compiler.compile(model, [x], target_ir="dfg")
    assert cg.is_edf() is False
    assert (cg.task_num(), cg.npu_task_num(), cg.cpu_task_num()) == (None, None, None)
    data = cg.serialize()
    del cg
    size, digest = len(data), hashlib.sha256(data).digest()
    read = native_compiler.CompiledGraph.deserialize(data, "t")
    del data
    assert hashlib.sha256(read.serialize()).digest() == digest
    del read
    with tempfile.TemporaryDirectory() as directory:
        native_compiler.compile(model, [x], target_ir="dfg", dump_tag="t", dump_path=directory)
        with open(os.path.join(directory, "t.dfg"), "rb") as dumped:
            assert hashlib.sha256(dumped.read()).digest() == digest
        assert os.path.getsize(os.path.join(directory, "t.dfg.dot")) > 0
    return size


def run_one(name):
    import torch
    import velmora_torch_ext
    torch.manual_seed(0)
    model = build_model(name)
    x = torch.randn(1, 3, 224, 224)
    start = time.perf_counter()
    gm = velmora_torch_ext.trace_module(model, [x], {})
    result = {"model": name, "trace_s": time.perf_counter() - start,
              "unaccepted": sorted({op for _, op in velmora_torch_ext.unaccepted_nodes(gm)})}
    del gm
    start = time.perf_counter()
    try:
        result["bytes"] = check_compiled(model, x)
        result["compiles"] = True
    except Exception as error:  # the table records what stopped the model
        result["compiles"] = False
        result["message"] = f"{type(error).__name__}: {str(error).splitlines()[0] if str(error) else ''}"
    result["compile_s"] = time.perf_counter() - start
    return result


def row(result):
    if "compiles" not in result:
        return f"| {result['model']} | not run | | | | |"
    if "trace_s" not in result:  # the process ended before a result: no verdict
        return f"| {result['model']} | not finished | | | | {result.get('message', '')} |"
    if result.get("compiles"):
        return (f"| {result['model']} | yes | {result['trace_s']:.1f} | {result['compile_s']:.1f} "
                f"| | |")
    operators = ", ".join(f"`{op}`" for op in result.get("unaccepted", [])) or "none"
    message = result.get("message", "").replace("|", "\\|")
    if len(message) > 200:
        message = message[:200] + "..."
    trace = f"{result['trace_s']:.1f}" if "trace_s" in result else "-"
    return f"| {result['model']} | no | {trace} | | {operators} | {message} |"


def write_table(results):
    lines = [BEGIN,
             "| model | compiles | trace (s) | compile and checks (s) | operators outside the "
             "supported set | message that stops it |",
             "| --- | --- | --- | --- | --- | --- |"]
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
    parser.add_argument("--timeout", type=float, default=1800)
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
    every = torchvision.models.list_models(module=torchvision.models)
    done = {}
    if args.cache and os.path.exists(args.cache):
        with open(args.cache) as cached:
            done = {r["model"]: r for r in map(json.loads, filter(str.strip, cached))}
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
        write_table([done.get(name, {"model": name}) for name in every])


if __name__ == "__main__":
    main()
