"""LIR containers as the external compiler returns them: CompiledGraph reads the committed
fixtures (one running a tensor-unit operator, one NPU commands of every kind), reports them as no
EDF, and writes the same bytes back; the commands also come back through compile."""

import os

import pytest

import native_compiler
from test_external_compile import small_model, standin  # noqa: F401 (fixture)

FIXTURE = os.path.join(os.path.dirname(__file__), "..", "data", "lir_container.bin")


@pytest.fixture(scope="module")
def fixture_bytes():
    with open(FIXTURE, "rb") as f:
        return f.read()


def test_an_lir_container_reads_and_writes_back_byte_for_byte(fixture_bytes):
    graph = native_compiler.CompiledGraph.deserialize(fixture_bytes, "lir")
    assert graph.is_edf() is False
    assert (graph.task_num(), graph.npu_task_num(), graph.cpu_task_num()) == (None,) * 3
    assert graph.serialize() == fixture_bytes


@pytest.mark.parametrize("cut", [4, 100, -1])
def test_a_cut_lir_container_is_refused(fixture_bytes, cut):
    with pytest.raises(RuntimeError) as raised:
        native_compiler.CompiledGraph.deserialize(fixture_bytes[:cut], "lir")
    assert str(raised.value).startswith("fail to deserialize: ")


TU_OPS_FIXTURE = os.path.join(os.path.dirname(__file__), "..", "data", "lir_tu_ops_container.bin")


def test_a_tensor_unit_operator_reads_and_writes_back_byte_for_byte():
    with open(TU_OPS_FIXTURE, "rb") as f:
        data = f.read()
    graph = native_compiler.CompiledGraph.deserialize(data, "tu ops")
    assert graph.serialize() == data


COMMAND_FIXTURE = os.path.join(os.path.dirname(__file__), "..", "data",
                               "lir_command_container.bin")


def test_a_compiler_answering_npu_commands_round_trips_them(standin):  # noqa: F811
    """The stand-in answers compile with an LIR running one command of every kind and a spec."""
    with open(COMMAND_FIXTURE, "rb") as f:
        data = f.read()
    standin.knob("REPLY_FILE", COMMAND_FIXTURE)
    lir = native_compiler.compile(*small_model(), target_ir="lir")
    assert lir.is_edf() is False
    assert lir.serialize() == data
    assert native_compiler.CompiledGraph.deserialize(data, "lir").serialize() == data
