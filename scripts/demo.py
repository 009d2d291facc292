"""Shows what the native compiler does today."""
import os
import re
import tempfile
import time

import native_compiler

print(native_compiler.full_version())
print("built so far: the native_compiler module shell with its version attributes, "
      "and the FX reader")

import torch
import torchvision

import torch_gm_rs
import velmora_torch_ext  # the tracing stand-in under python/

torch.manual_seed(0)
model = torchvision.models.resnet18().eval()  # random weights: nothing is downloaded
x = torch.randn(1, 3, 224, 224)

start = time.perf_counter()
gm = velmora_torch_ext.trace_module(model, [x], {})
traced = time.perf_counter() - start
nodes = list(gm.graph.nodes)
print(f"traced torchvision resnet18 in {traced:.2f} s: {len(nodes)} nodes, "
      f"{len(gm._parameters)} parameters, {len(gm._buffers)} buffers, "
      f"operators outside the importers' set: {velmora_torch_ext.unaccepted_nodes(gm) or 'none'}")

# print_torch_gm writes to file descriptor 1 itself; catch its line in a file to summarise it.
with tempfile.TemporaryFile() as capture:
    saved = os.dup(1)
    os.dup2(capture.fileno(), 1)
    try:
        start = time.perf_counter()
        torch_gm_rs.test.print_torch_gm(gm)
        read = time.perf_counter() - start
    finally:
        os.dup2(saved, 1)
        os.close(saved)
    capture.seek(0)
    line = capture.read().decode()

read_names = re.findall(r'"([^"]+)": Node \{ origin: Py\(0x', line)
assert read_names == [n.name for n in nodes], "the reader saw other nodes than the graph holds"
print(f"read and printed whole in {read * 1000:.1f} ms: every node with its target, arguments and "
      f"tensor metadata; every parameter and buffer range checked inside its storage, none copied")
following = read_names[read_names.index("convolution") + 1]
node_text = line[line.index('"convolution": Node {'):line.index(f', "{following}": Node {{')]
print("one node as the reader sees it:")
print("  " + node_text)
