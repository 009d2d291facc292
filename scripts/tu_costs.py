#!/usr/bin/env python3
"""Measures what each translation unit of a configured build tree costs to compile: compiler
time and peak memory, from the compile commands in `compile_commands.json` run under
`/usr/bin/time` (objects written to a scratch folder, so the tree's own objects stay as they are).

    scripts/tu_costs.py build/release [--jobs N] [--match REGEX] [--members] [--top N] [--tsv FILE]

--members measures each source file of the matched unity batches alone, with its batch's flags,
for sizing batches. Peak memory barely depends on the machine's load; wall time does, so compare
the CPU seconds. Files generated at build time (the embedded target texts) must exist: build
`npu_config` first.
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile
import time

KILLED_RETRIES = 3


def members(entry):
    """One entry per source file of a unity batch, compiled alone with the batch's command."""
    if "/Unity/" not in entry["file"]:
        return [entry]
    sources = re.findall(r'^#include "(.+)"$', pathlib.Path(entry["file"]).read_text(), re.M)
    return [dict(entry, file=source, command=entry["command"].replace(entry["file"], source))
            for source in sources]


def measure(entry, scratch, index):
    args = shlex.split(entry["command"])
    obj = args.index("-o") + 1
    args[obj] = os.path.join(scratch, f"{index}.o")
    report = os.path.join(scratch, f"{index}.time")
    for attempt in range(KILLED_RETRIES + 1):
        run = subprocess.run(["/usr/bin/time", "-f", "%e %U %S %M", "-o", report] + args,
                             cwd=entry["directory"], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
        # On a machine short of memory the kernel kills the biggest compiler: try it again later.
        if run.returncode == 0 or "Killed signal" not in run.stderr:
            break
        time.sleep(30)
    if run.returncode != 0:
        sys.exit(f"compile failed: {entry['file']}\n{run.stderr}")
    wall, user, system, peak_kb = pathlib.Path(report).read_text().split()[-4:]
    return {"file": entry["file"], "wall": float(wall), "cpu": float(user) + float(system),
            "peak_mb": int(peak_kb) // 1024}


def short_name(path, build_dir):
    # Unity batches read best as their target and batch (npu_ir.dir/Unity/unity_8_cxx.cxx),
    # sources as their path in the source tree.
    if path.startswith(build_dir):
        return re.sub(r"^.*?CMakeFiles/", "", os.path.relpath(path, build_dir))
    return re.sub(r"^.*?/src/", "src/", path)


def table(rows, key, label, top, build_dir):
    print(f"\n{label}\n| translation unit | CPU s | wall s | peak MB |\n|---|---:|---:|---:|")
    for row in sorted(rows, key=lambda r: r[key], reverse=True)[:top]:
        print(f"| `{short_name(row['file'], build_dir)}` | {row['cpu']:.1f} | {row['wall']:.1f} "
              f"| {row['peak_mb']} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir")
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--match", default="", help="only files whose path matches")
    parser.add_argument("--members", action="store_true", help="each file of a batch alone")
    parser.add_argument("--top", type=int, default=5)
    parser.add_argument("--tsv", help="every unit's figures, one line each")
    opts = parser.parse_args()
    build_dir = os.path.abspath(opts.build_dir)
    entries = json.loads(pathlib.Path(build_dir, "compile_commands.json").read_text())
    entries = [e for e in entries if re.search(opts.match, e["file"])]
    if opts.members:
        entries = [member for entry in entries for member in members(entry)]
    with tempfile.TemporaryDirectory() as scratch, \
            concurrent.futures.ThreadPoolExecutor(opts.jobs) as pool:
        rows = list(pool.map(lambda ie: measure(ie[1], scratch, ie[0]), enumerate(entries)))
    if opts.tsv:
        with open(opts.tsv, "w") as out:
            out.write("cpu_s\twall_s\tpeak_mb\tunit\n")
            for r in sorted(rows, key=lambda r: r["peak_mb"], reverse=True):
                out.write(f"{r['cpu']:.1f}\t{r['wall']:.1f}\t{r['peak_mb']}\t"
                          f"{short_name(r['file'], build_dir)}\n")
    print(f"{len(rows)} units, {sum(r['cpu'] for r in rows):.0f} CPU s, "
          f"peak {max((r['peak_mb'] for r in rows), default=0)} MB")
    table(rows, "cpu", "Heaviest by time", opts.top, build_dir)
    table(rows, "peak_mb", "Heaviest by memory", opts.top, build_dir)


if __name__ == "__main__":
    main()
