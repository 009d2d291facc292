"""EDF containers as the external compiler returns them: CompiledGraph reports the EDF and its
task counts, also after a round trip under a new tag, and writes the same bytes back."""

import json
import os
import struct

import pytest

import native_compiler

FIXTURE = os.path.join(os.path.dirname(__file__), "..", "data", "edf_container.bin")


@pytest.fixture(scope="module")
def fixture_bytes():
    with open(FIXTURE, "rb") as f:
        return f.read()


def edf_container(graph):
    """A container of an EDF without tensor data: JSON text and an empty root map."""
    text = json.dumps({"Edf": graph}, separators=(",", ":")).encode()
    return struct.pack("<Q", len(text)) + text + bytes(16)


def counts(graph):
    return graph.is_edf(), graph.task_num(), graph.npu_task_num(), graph.cpu_task_num()


def test_the_fixture_counts_its_tasks_and_writes_back_byte_for_byte(fixture_bytes):
    # Three Npu nodes, then two Cpu nodes.
    graph = native_compiler.CompiledGraph.deserialize(fixture_bytes, "edf")
    assert counts(graph) == (True, 5, 3, 2)
    written = graph.serialize()
    assert written == fixture_bytes
    again = native_compiler.CompiledGraph.deserialize(written, "another tag")
    assert counts(again) == (True, 5, 3, 2)
    assert again.serialize() == fixture_bytes


def test_an_edf_without_nodes_has_no_tasks():
    empty = {"nodes": [], "inputs": [], "outputs": [], "placeholders": {"inner": {}}}
    graph = native_compiler.CompiledGraph.deserialize(edf_container(empty), "empty")
    assert counts(graph) == (True, 0, 0, 0)
    assert graph.serialize() == edf_container(empty)


def test_an_edf_whose_data_names_an_npu_node_is_refused(fixture_bytes):
    text_size = struct.unpack("<Q", fixture_bytes[:8])[0]
    # No buffers, one empty child under key 0, which is an Npu node.
    npu_child = struct.pack("<QQQQQ", 0, 1, 0, 0, 0)
    with pytest.raises(RuntimeError) as raised:
        native_compiler.CompiledGraph.deserialize(fixture_bytes[: 8 + text_size] + npu_child, "edf")
    assert str(raised.value).startswith("fail to deserialize: Node 0 is not a graph\n")
