"""Shows what the native compiler does today: torchvision resnet18 compiled to a DFG, then to an
EDF through the external compiler (on this machine its stand-in, put first on PATH by
scripts/demo)."""
import shutil
import tempfile
import time
from pathlib import Path

import native_compiler

print(native_compiler.full_version())

import torch
import torchvision

import velmora_torch_ext  # the tracing stand-in under python/

torch.manual_seed(0)
model = torchvision.models.resnet18().eval()  # random weights: nothing is downloaded
x = torch.randn(1, 3, 224, 224)

with tempfile.TemporaryDirectory() as dumps:
    start = time.perf_counter()
    cg = native_compiler.compile(model, [x], target_ir="dfg", dump_tag="resnet18",
                                 dump_path=dumps)
    compiled = time.perf_counter() - start
    data = cg.serialize()
    print(f"compile(resnet18, [x of shape {list(x.shape)}], target_ir=\"dfg\") in {compiled:.2f} s "
          f"returned {type(cg).__name__}:")
    print(f"  is_edf() = {cg.is_edf()}, task_num() = {cg.task_num()}, "
          f"npu_task_num() = {cg.npu_task_num()}, cpu_task_num() = {cg.cpu_task_num()}")
    print(f"  serialize(): {len(data):,} bytes "
          f"({sum(p.numel() * p.element_size() for p in model.parameters()):,} of them "
          f"parameter bytes); deserialize(bytes, 't') gives the same bytes back: "
          f"{native_compiler.CompiledGraph.deserialize(data, 't').serialize() == data}")
    for path in sorted(Path(dumps).iterdir()):
        print(f"  dumped {path.name}: {path.stat().st_size:,} bytes")

# The external road: the compiler is asked for its version, then compiles the DFG (through LIR,
# which is dumped, since dump_lir is on) to an EDF.
print(f"external compiler: {native_compiler.compiler_version()} "
      f"(rev {native_compiler.compiler_git_short_hash()}), found on PATH at "
      f"{shutil.which('velmora-compiler-bridge')}")
with tempfile.TemporaryDirectory() as dumps:
    start = time.perf_counter()
    edf = native_compiler.compile(model, [x], target_ir="edf", dump_tag="resnet18", dump_path=dumps)
    compiled = time.perf_counter() - start
    print(f"compile(resnet18, [x], target_ir=\"edf\") in {compiled:.2f} s: is_edf() = "
          f"{edf.is_edf()}, task_num() = {edf.task_num()}, npu_task_num() = {edf.npu_task_num()}, "
          f"cpu_task_num() = {edf.cpu_task_num()}")
    for path in sorted(Path(dumps).iterdir()):
        print(f"  dumped {path.name}: {path.stat().st_size:,} bytes")
standin_dir = Path(__file__).resolve().parents[1] / "build" / "release" / "tools" / "bin"
if Path(shutil.which("velmora-compiler-bridge")).resolve().parent == standin_dir:
    print("A stand-in answered: the compiler stand-in (tools/compiler_standin) wraps the whole "
          "program into one CPU task and compiles nothing for the NPU.")
else:
    print("The external compiler on PATH answered.")

# The two halves of compile's time: the stand-in's tracing, and the import of the traced
# module (read, clustering, import, checks, preprocessing, and the copy into owned memory).
start = time.perf_counter()
gm = velmora_torch_ext.trace_module(model, [x], {})
traced = time.perf_counter() - start
start = time.perf_counter()
native_compiler.compile(gm, [x], target_ir="dfg", skip_trace=True, skip_preprocess=True)
imported = time.perf_counter() - start
print(f"tracing: {traced:.2f} s; import of the traced module: {imported:.3f} s "
      f"({imported / traced:.1%} of the tracing time)")
