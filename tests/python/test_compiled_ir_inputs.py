"""Compiled IR as a caller hands it around: CompiledGraph.encapsulate's capsules, and compile
finishing an LIR (in a capsule or as container bytes) to EDF through the stand-in compiler
without tracing anything."""
import ctypes

import pytest
import torch

import native_compiler
from test_external_compile import AddRelu, report, small_model, standin  # noqa: F401

ONLY_EDF = "Only EDF is supported for compiler target for LIR"
ONLY_LIR = "Only LIR is supported for binary input"


def capsule_name(capsule):
    get_name = ctypes.pythonapi.PyCapsule_GetName
    get_name.restype = ctypes.c_char_p
    get_name.argtypes = [ctypes.py_object]
    return get_name(capsule).decode()


@pytest.fixture
def lir(standin):  # noqa: F811
    return native_compiler.compile(*small_model(), target_ir="lir", dump_tag="old")


@pytest.fixture(scope="module")
def dfg():
    return native_compiler.compile(*small_model(), target_ir="dfg")


def test_capsules_carry_the_build_revision_and_leave_the_graph_usable(dfg):
    before = dfg.serialize()
    capsules = [dfg.encapsulate() for _ in range(3)]
    assert type(capsules[0]).__name__ == "PyCapsule"
    assert len({id(c) for c in capsules}) == 3
    for capsule in capsules:
        assert capsule_name(capsule) == ("velmora_compiler.CompiledIr "
                                         + native_compiler.__git_short_hash__)
    assert dfg.serialize() == before


def test_an_lir_graph_is_finished_to_edf_once_per_capsule(standin, lir):  # noqa: F811
    compiles_before = len(standin.compile_runs())
    for _ in range(2):  # each call takes a fresh capsule of the same graph
        edf = native_compiler.compile(lir, [], dump_tag="new")
        assert edf.is_edf() is True
    runs = standin.compile_runs()[compiles_before:]
    assert len(runs) == 2
    for run in runs:
        assert run.text(1, options=True) == "edf"
        assert run.compile[4] == [lir.serialize()]


def test_an_lir_graph_with_another_target_is_refused(standin, lir):  # noqa: F811
    for target in ["lir", "dfg", "dfg+edf"]:
        with pytest.raises(ValueError, match=ONLY_EDF):
            native_compiler.compile(lir, [], target_ir=target)


def test_lir_bytes_are_finished_to_edf(standin, lir):  # noqa: F811
    class Blob(bytes):
        pass

    for data in [lir.serialize(), Blob(lir.serialize())]:
        assert native_compiler.compile(data, []).is_edf() is True


@pytest.mark.parametrize("which, target, message", [
    ("dfg", "edf", ONLY_LIR),
    ("dfg", "lir", ONLY_LIR),
    ("dfg", "dfg", ONLY_LIR),
    ("lir", "dfg", ONLY_EDF),
    ("lir", "lir", ONLY_EDF),
])
def test_bytes_of_other_levels_or_targets_are_refused(standin, lir, dfg, which, target,  # noqa: F811
                                                       message):
    data = {"lir": lir, "dfg": dfg}[which].serialize()
    with pytest.raises(ValueError, match=message):
        native_compiler.compile(data, [], target_ir=target)


@pytest.mark.parametrize("target", ["dfg", "edf"])
def test_bytes_that_are_no_container_are_refused_before_the_target(target):
    with pytest.raises(ValueError) as raised:
        native_compiler.compile(b"not a container", [], target_ir=target)
    assert str(raised.value) not in (ONLY_EDF, ONLY_LIR)


def test_models_that_give_no_lir_capsule_go_down_the_tracing_road(standin, dfg):  # noqa: F811
    class NotACapsule(AddRelu):
        def encapsulate(self):
            return 3

    x = torch.randn(2, 3)
    # The tracer takes the module as an ordinary model.
    assert native_compiler.compile(NotACapsule(), [x], target_ir="dfg").is_edf() is False
    # A DFG capsule is passed over: the tracer is handed the CompiledGraph and refuses it.
    with pytest.raises(TypeError) as raised:
        native_compiler.compile(dfg, [x])
    assert str(raised.value) == ("the model must be a torch.nn.Module or a callable, got "
                                 "native_compiler.CompiledGraph")
    assert standin.compile_runs() == []


def test_with_dumping_only_the_configuration_is_written(standin, lir, tmp_path):  # noqa: F811
    dump = tmp_path / "dump"
    edf = native_compiler.compile(lir, [], config={"a": 1}, dump_tag="t", dump_path=str(dump))
    assert edf.is_edf() is True
    assert sorted(p.name for p in dump.iterdir()) == ["t.config.yaml"]
    (run,) = standin.compile_runs()[1:]
    assert run.text(2, options=True) is None and run.text(3) is None


def test_a_compiler_answering_no_edf_is_an_error(standin, lir, tmp_path):  # noqa: F811
    reply = tmp_path / "reply.lir"
    reply.write_bytes(lir.serialize())
    standin.knob("REPLY_FILE", str(reply))
    with pytest.raises(RuntimeError) as raised:
        native_compiler.compile(lir, [])
    assert str(raised.value).startswith(report("compile to edf doesn't result in edf",
                                               "the compiler was asked for edf and returned lir"))
