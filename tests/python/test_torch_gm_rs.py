"""The torch_gm_rs module: its layout, and the FX reader's view of graph modules as printed."""
import operator
import os
import subprocess
import sys

import pytest
import sympy
import torch
import torch.fx
import torch.fx.passes.shape_prop

import torch_gm_rs

print_torch_gm = torch_gm_rs.test.print_torch_gm
s0 = sympy.Symbol("s0")


class SymNode:
    def __init__(self, expr):
        self.expr = expr


class SymInt:
    """Stands in for torch.SymInt, which this PyTorch lacks: the reader goes by class name."""

    def __init__(self, expr):
        self.node = SymNode(expr)

    def __repr__(self):  # GraphModule's generated code names it
        return "sym"


def module_calling(*args, **kwargs):
    """A GraphModule with one placeholder x and one call of aten.add on (x, *args)."""
    graph = torch.fx.Graph()
    x = graph.placeholder("x")
    graph.output(graph.call_function(torch.ops.aten.add.Tensor, (x, *args), kwargs))
    return torch.fx.GraphModule(torch.nn.Module(), graph)


def printed(capfd, gm):
    assert print_torch_gm(gm) is None
    out, _ = capfd.readouterr()
    assert out.count("\n") == 1 and out.endswith("\n")
    return out


def test_module_layout():
    assert torch_gm_rs.__all__ == ["test"]
    assert torch_gm_rs.test.__all__ == ["CustomFn", "print_torch_gm"]
    assert torch_gm_rs.test.__name__ == "test"
    assert not hasattr(torch_gm_rs, "print_torch_gm")
    assert print_torch_gm.__text_signature__ == "(gm: torch.fx.GraphModule)"


def test_custom_fn_cannot_be_constructed():
    for args, kwargs in [((), {}), ((1, "f"), {"name": "f"})]:
        with pytest.raises(TypeError, match="^No constructor defined for CustomFn$"):
            torch_gm_rs.test.CustomFn(*args, **kwargs)


def test_custom_fn_has_no_module_name():
    # As for any type whose name carries no module, CPython reports builtins and leaves the
    # module out of the class's printed form.
    custom_fn = torch_gm_rs.test.CustomFn
    assert custom_fn.__module__ == "builtins"
    assert (custom_fn.__name__, custom_fn.__qualname__) == ("CustomFn", "CustomFn")
    assert repr(custom_fn) == "<class 'CustomFn'>"


def test_prints_one_line_naming_the_graph(capfd):
    gm = module_calling(1)
    line = printed(capfd, gm)
    assert line.startswith(f"gm: Graph {{ origin: Py({hex(id(gm.graph))}), named_nodes: {{")
    assert '"x": Node { origin: Py(0x' in line
    assert 'target: TorchOp("aten::add.Tensor", Py(0x' in line
    assert "args: [Node(\"x\"), Int(1)]" in line
    assert "tensor_meta: None" in line  # not shape-propagated
    # By keyword, the same line.
    print_torch_gm(gm=gm)
    assert capfd.readouterr().out == line


def test_refusals_print_nothing(capfd):
    with pytest.raises(AttributeError):
        print_torch_gm(object())
    with pytest.raises(TypeError):
        print_torch_gm()
    tuple_message = r"^PyTuple, but none of NodeTuple, OptionalNodeTuple, NoneTuple, \(2, 3\)$"
    with pytest.raises(TypeError, match=tuple_message):
        print_torch_gm(module_calling((2, 3)))
    assert capfd.readouterr().out == ""


@pytest.mark.parametrize("arg, text", [
    ([1, 2.5], "VecFloat([1.0, 2.5])"),
    ([None, None, None], "NoneList(3)"),
    ([True, 2], "VecInt([1, 2])"),
    ([], "EmptyList"),
    ((), "NodeTuple([])"),
    (True, "Bool(true)"),
    (1e-7, "Float(1e-7)"),
    ("s", 'Value(Py(0x'),
    (None, "None"),
    (torch.float16, "Dtype(Float16)"),
    (torch.strided, "Layout(Strided)"),
    (torch.device("cuda", 0), "Device(Cuda(Some(0)))"),
    (torch.device("cpu"), "Device(Cpu(None))"),
    (torch.channels_last, "MemoryFormat(ChannelsLast)"),
    # A size the reader cannot convert (s0 - 1 holds sympy's -1) stays an opaque value.
    (SymInt(s0 - 1), "Value(Py(0x"),
    (SymInt(s0 + 1), 'SymExpr(BinOp { op: Add, args: (Const(1), Var("s0")) })'),
    (SymInt(s0 ** 3),
     'SymExpr(BinOp { op: Mul, args: (Var("s0"), '
     'BinOp { op: Mul, args: (Var("s0"), Var("s0")) }) })'),
])
def test_argument_forms(capfd, arg, text):
    line = printed(capfd, module_calling(arg))
    assert f'args: [Node("x"), {text}' in line


def test_keyword_and_node_sequence_arguments(capfd):
    graph = torch.fx.Graph()
    x = graph.placeholder("x")
    y = graph.placeholder("y")
    cat = graph.call_function(torch.ops.aten.cat.default, ([x, y],), {"dim": 1})
    pair = graph.call_function(operator.getitem, ((x, None), 0))
    graph.output((cat, pair))
    line = printed(capfd, torch.fx.GraphModule(torch.nn.Module(), graph))
    assert 'args: [NodeList(["x", "y"])], kwargs: {"dim": Int(1)}' in line
    assert 'target: BuiltinFn("getitem", Py(0x' in line
    assert 'args: [OptionalNodeTuple([Some("x"), None]), Int(0)]' in line
    assert 'users: ["cat_default", "getitem"]' in line
    assert ('op: Output, target: Str("output"), '
            'args: [NodeTuple(["cat_default", "getitem"])]') in line


def test_shape_propagated_metadata_and_parameters(capfd):
    base = torch.randn(10, 4)
    module = torch.nn.Linear(4, 3)
    # A parameter viewing part of a larger storage is read in place, at its offset.
    module.weight = torch.nn.Parameter(base[2:5].detach())
    gm = torch.fx.symbolic_trace(module)
    gm._parameters.update(module._parameters)
    torch.fx.passes.shape_prop.ShapeProp(gm).propagate(torch.randn(2, 4))
    line = printed(capfd, gm)
    assert ("TensorMeta { shape: [Const(2), Const(3)], dtype: Float32, requires_grad: true, "
            "stride: [Const(3), Const(1)], memory_format: Some(ContiguousFormat), "
            "is_quantized: false, qparams: {} }") in line


def test_failed_write_to_standard_output_is_a_panic(tmp_path):
    # In a child whose file descriptor 1 is closed, the write fails; the call must raise the
    # runtime's PanicException (a BaseException), not crash the interpreter.
    script = tmp_path / "closed_stdout.py"
    script.write_text(
        "import os, sys, torch, torch.fx, torch_gm_rs, native_compiler_runtime\n"
        "gm = torch.fx.symbolic_trace(torch.nn.ReLU())\n"
        "os.close(1)\n"
        "try:\n"
        "    torch_gm_rs.test.print_torch_gm(gm)\n"
        "except native_compiler_runtime.PanicException as e:\n"
        "    sys.stderr.write('panic: ' + str(e))\n")
    result = subprocess.run([sys.executable, str(script)], capture_output=True, text=True,
                            env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert result.returncode == 0, result.stderr
    assert result.stderr.startswith("panic: failed printing to stdout: "), result.stderr
