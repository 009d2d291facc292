"""compile up to the DFG: argument checks, dump options, configuration, tracing through the
extension package, lazy imports and the import's refusals, as a caller sees them."""

import os
import subprocess
import sys
import textwrap

import pytest
import torch

import native_compiler

aten = torch.ops.aten


class AddRelu(torch.nn.Module):
    def forward(self, x):
        return torch.relu(x + 1)


def x():
    return torch.randn(2, 3)


SIGNATURE = (
    'compile(model, input_args, target_npu="corvane", *, input_kwargs=None, target_ir="edf", '
    "config=None, verbose=False, enable_cache=False, ignore_compile_error=False, "
    "skip_trace=False, skip_preprocess=False, print_fx_graph=False, only_cpu_tasks=False, "
    "experimental_lower_only_einsum_by_dpe=None, dump_tag=None, dump_path=None, dump_lir=True, "
    "**kwargs)")


def test_the_documentation_carries_the_text_signature():
    # The interpreter takes "compile(...)\n--\n\n" off the documentation as the signature.
    assert native_compiler.compile.__text_signature__ == SIGNATURE[len("compile"):]
    assert native_compiler.compile.__doc__ is None


@pytest.mark.parametrize("kwargs, exception, text", [
    ({"target_ir": "bogus "}, ValueError, "invalid target_ir: bogus "),
    ({"target_ir": "BOGUS"}, ValueError, "invalid target_ir: bogus"),
    ({"target_ir": None}, TypeError, "target_ir"),
    ({"input_args": 5}, TypeError, "input_args"),
    ({"verbose": 1}, TypeError, "verbose"),
    ({"config": [1]}, TypeError, "config"),
    ({"dump_tag": 3}, TypeError, "dump_tag"),
    ({"experimental_lower_only_einsum_by_dpe": -1}, TypeError,
     "experimental_lower_only_einsum_by_dpe"),
    ({"target_ir": "dfg", "skip_preprocess": True}, ValueError,
     "skip_preprocess requires skip_trace"),
])
def test_argument_faults(kwargs, exception, text):
    args = {"input_args": [x()]}
    args.update(kwargs)
    with pytest.raises(exception) as raised:
        native_compiler.compile(AddRelu(), **args)
    if exception is TypeError:
        assert text in str(raised.value)
    else:
        assert str(raised.value) == text


def test_dump_path_without_tag_and_the_target_check_first(tmp_path):
    directory = tmp_path / "dumps"
    with pytest.raises(RuntimeError) as raised:
        native_compiler.compile(AddRelu(), [x()], target_ir="dfg", dump_path=str(directory))
    assert str(raised.value) == "both dump_prefix and dump_path must be set together."
    with pytest.raises(ValueError, match="invalid target_ir: nope"):
        native_compiler.compile(AddRelu(), [x()], target_ir="nope", dump_path=str(directory))
    assert not directory.exists()


def test_dump_path_below_a_regular_file_raises_not_a_directory(tmp_path):
    blocker = tmp_path / "file"
    blocker.write_text("")
    with pytest.raises(NotADirectoryError):
        native_compiler.compile(AddRelu(), [x()], target_ir="fx", dump_tag="t",
                                dump_path=str(blocker / "below"))


def test_fx_with_print_returns_the_printed_module_and_dumps_only_the_config(tmp_path, capsys):
    gm = native_compiler.compile(AddRelu(), [x()], target_ir="FX", print_fx_graph=True,
                                 config={"a": [1, 2]}, dump_tag="t", dump_path=str(tmp_path))
    assert isinstance(gm, torch.fx.GraphModule)
    assert "class" in capsys.readouterr().out
    assert sorted(os.listdir(tmp_path)) == ["t.config.yaml"]
    assert (tmp_path / "t.config.yaml").read_text() == "a:\n  - 1\n  - 2"
    # An existing dump file is overwritten.
    native_compiler.compile(AddRelu(), [x()], target_ir="fx", config={"b": 1}, dump_tag="t",
                            dump_path=str(tmp_path))
    assert (tmp_path / "t.config.yaml").read_text() == "b: 1"


def test_both_skip_flags_take_the_module_itself():
    gm = torch.fx.symbolic_trace(AddRelu())
    assert native_compiler.compile(gm, [], target_ir="fx", skip_trace=True,
                                   skip_preprocess=True) is gm
    with pytest.raises(TypeError, match="model must be a torch.fx.GraphModule when skip_trace "
                                        "and skip_preprocess are set"):
        native_compiler.compile(AddRelu(), [], target_ir="fx", skip_trace=True,
                                skip_preprocess=True)


class UnsupportedBetween(torch.nn.Module):
    def forward(self, x):
        return torch.relu(torch.erfinv(torch.sigmoid(x)) * 2)


def unimportable_module():
    from torch.fx.passes.shape_prop import _extract_tensor_metadata
    g = torch.fx.Graph()
    t = torch.zeros(2, 3)
    p = g.placeholder("x")
    p.meta["tensor_meta"] = _extract_tensor_metadata(t)
    bad = g.call_function(aten.add.Tensor, (p, True))
    bad.meta["tensor_meta"] = _extract_tensor_metadata(t)
    g.output(bad)
    return torch.fx.GraphModule(torch.nn.Module(), g)


def missing_operand_module():
    from torch.fx.passes.shape_prop import _extract_tensor_metadata
    g = torch.fx.Graph()
    t = torch.zeros(2, 3)
    p = g.placeholder("x")
    p.meta["tensor_meta"] = _extract_tensor_metadata(t)
    relu = g.call_function(aten.relu.default, ())
    relu.meta["tensor_meta"] = _extract_tensor_metadata(t)
    out = g.call_function(aten.add.Tensor, (p, relu))
    out.meta["tensor_meta"] = _extract_tensor_metadata(t)
    g.output(out)
    return torch.fx.GraphModule(torch.nn.Module(), g)


@pytest.mark.parametrize("make, options, text", [
    (lambda: UnsupportedBetween(), {}, "Unexpected number of clusters: 2 accelerated and 3 "
     "unaccelerated (1 and 2 expected, respectively)"),
    (unimportable_module, {"ignore_compile_error": True, "skip_trace": True,
                           "skip_preprocess": True},
     "Unexpected number of clusters: 0 accelerated and 3 unaccelerated (1 and 2 expected, "
     "respectively)"),
])
def test_import_refusals_reach_python_as_runtime_errors(make, options, text):
    with pytest.raises(RuntimeError) as raised:
        native_compiler.compile(make(), [torch.rand(2, 3)], target_ir="dfg", **options)
    assert text in str(raised.value)


def test_a_missing_required_operand_is_an_ordinary_refusal_naming_the_node():
    with pytest.raises(RuntimeError) as raised:
        native_compiler.compile(missing_operand_module(), [], target_ir="dfg",
                                skip_trace=True, skip_preprocess=True)
    assert ("cannot import node 'relu_default' (aten::relu): its tensor operand 'self' "
            "(position 0) is missing, None or not a tensor") in str(raised.value)


def run_isolated(body):
    """Runs `body` in a fresh interpreter that finds the built module but not the repository's
    Python packages; returns its output."""
    build = os.path.join(os.path.dirname(native_compiler.__file__))
    repo_python = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "python"))
    code = f"import sys\nsys.path.insert(0, {build!r})\nREPO_PYTHON = {repo_python!r}\n"
    code += textwrap.dedent(body)
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_extension_package_is_imported_on_first_use_and_retried():
    out = run_isolated("""
        import native_compiler, torch
        assert "velmora_torch_ext" not in sys.modules
        class M(torch.nn.Module):
            def forward(self, x): return x + 1
        try:
            native_compiler.compile(M(), [torch.rand(2)], target_ir="fx")
        except ImportError as error:
            print("ImportError", error.name)
        sys.path.insert(0, REPO_PYTHON)
        gm = native_compiler.compile(M(), [torch.rand(2)], target_ir="fx")
        print(isinstance(gm, torch.fx.GraphModule))
    """)
    assert out == "ImportError velmora_torch_ext\nTrue\n"


def test_a_python_error_keeps_its_class_whichever_module_was_imported_last():
    # Each module links its own copy of the error boundary; torch_gm_rs imported after
    # native_compiler once turned native_compiler's held Python errors into RuntimeError.
    out = run_isolated("""
        import native_compiler, torch_gm_rs, torch
        sys.path.insert(0, REPO_PYTHON)
        import velmora_torch_ext
        traced = velmora_torch_ext.trace_module(torch.nn.Linear(3, 2), [torch.rand(2, 3)], {})
        gm = traced.to("meta")
        try:
            native_compiler.compile(gm, [torch.rand(2, 3)], target_ir="dfg", skip_trace=True,
                                    skip_preprocess=True)
        except ValueError as error:
            print("ValueError", str(error).split(",")[0])
    """)
    assert out == "ValueError tensor `weight` is on the meta device\n"


def test_skip_trace_calls_preprocess_with_two_positional_arguments():
    out = run_isolated("""
        import types, native_compiler
        calls = []
        ext = types.ModuleType("velmora_torch_ext")
        ext.trace_module = lambda *a, **k: None
        def preprocess(*args, **kwargs):
            calls.append((len(args), sorted(kwargs)))
            return "module"
        ext.preprocess = preprocess
        sys.modules["velmora_torch_ext"] = ext
        result = native_compiler.compile(object(), [1], target_ir="fx", skip_trace=True,
                                         input_kwargs={"a": 1}, extra=2)
        print(result, calls)
    """)
    assert out.strip() == "module [(2, ['extra'])]"


def test_a_yaml_module_without_safe_load_fails_every_compile_with_a_config():
    out = run_isolated("""
        import types, native_compiler
        sys.path.insert(0, REPO_PYTHON)
        fake = types.ModuleType("yaml")
        fake.dump = fake.dump_all = lambda *a, **k: "a: 1"
        sys.modules["yaml"] = fake
        import torch
        class M(torch.nn.Module):
            def forward(self, x): return x + 1
        try:
            native_compiler.compile(M(), [torch.rand(2)], target_ir="fx", config={"a": 1})
        except AttributeError as error:
            print("AttributeError")
    """)
    assert out.strip() == "AttributeError"


class AddParameter(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.w = torch.nn.Parameter(torch.randn(2, 3), requires_grad=False)

    def forward(self, x):
        return torch.relu(x + self.w)


def test_compiled_graph_cannot_be_made_from_python():
    with pytest.raises(TypeError):
        native_compiler.CompiledGraph()


def test_a_dfg_result_reads_back_from_its_bytes():
    cg = native_compiler.compile(AddParameter(), [x()], target_ir="DFG")
    data = cg.serialize()
    assert type(data) is bytes
    again = native_compiler.CompiledGraph.deserialize(data, "u")
    for graph in (cg, again):
        assert graph.is_edf() is False
        assert (graph.task_num(), graph.npu_task_num(), graph.cpu_task_num()) == (None,) * 3
    assert again.serialize() == data


@pytest.mark.parametrize("data, tag, exception, prefix", [
    (b"junk", "u", RuntimeError, "fail to deserialize: "),
    (b"junk", None, TypeError, ""),
    ("text", "u", TypeError, ""),
])
def test_deserialize_refusals(data, tag, exception, prefix):
    with pytest.raises(exception) as raised:
        native_compiler.CompiledGraph.deserialize(data, tag)
    assert str(raised.value).startswith(prefix)


def test_the_result_owns_its_parameter_memory():
    model = AddParameter()
    cg = native_compiler.compile(model, [x()], target_ir="dfg")
    before = cg.serialize()
    with torch.no_grad():
        model.w.zero_()
        model.w.data.storage().resize_(0)
    assert cg.serialize() == before


def test_dfg_dumps(tmp_path):
    cg = native_compiler.compile(AddParameter(), [x()], target_ir="dfg", dump_tag="t",
                                 dump_path=str(tmp_path), config={"a": 1})
    assert (tmp_path / "t.dfg").read_bytes() == cg.serialize()
    assert (tmp_path / "t.config.yaml").read_text() == "a: 1"
    dot = (tmp_path / "t.dfg.dot").read_text()
    assert dot.startswith("digraph DAG {\nrankdir=TB;\nsubgraph cluster_graph0 {\n")
    assert dot.endswith('  label = "dfg";\n}\n}\n') and "add" in dot
    # An existing file is overwritten; a directory in its place is refused.
    (tmp_path / "t.dfg").write_bytes(b"x" * 100000)
    native_compiler.compile(AddParameter(), [x()], target_ir="dfg", dump_tag="t",
                            dump_path=str(tmp_path))
    assert (tmp_path / "t.dfg").read_bytes()[:1] != b"x"
    (tmp_path / "t.dfg").unlink()
    (tmp_path / "t.dfg").mkdir()
    with pytest.raises(RuntimeError) as raised:
        native_compiler.compile(AddParameter(), [x()], target_ir="dfg", dump_tag="t",
                                dump_path=str(tmp_path))
    assert str(raised.value).startswith("fail to dump out a dfg into ")


def test_dfg_dot_dump_failure(tmp_path):
    (tmp_path / "t.dfg.dot").mkdir()
    with pytest.raises(RuntimeError) as raised:
        native_compiler.compile(AddParameter(), [x()], target_ir="dfg", dump_tag="t",
                                dump_path=str(tmp_path))
    assert str(raised.value).startswith("fail to write a dot graph file: Is a directory")
    assert (tmp_path / "t.dfg").exists()


@pytest.mark.parametrize("tag, path_below, argument", [
    ("t\x00x", "dumps", "dump_tag"),
    ("t", "dumps\x00/more", "dump_path"),
])
def test_a_nul_in_the_dump_tag_or_path_is_refused_before_anything_is_made(tmp_path, tag,
                                                                         path_below, argument):
    # The system calls would read the text only up to the NUL.
    with pytest.raises(ValueError) as raised:
        native_compiler.compile(AddParameter(), [x()], target_ir="dfg", dump_tag=tag,
                                dump_path=str(tmp_path) + "/" + path_below, config={"a": 1})
    assert str(raised.value) == argument + ": embedded null byte"
    assert list(tmp_path.iterdir()) == []


def meta_linear():
    return torch.nn.Linear(3, 2, device="meta")


def test_tensors_off_the_host_are_refused_by_name():
    # A meta tensor's storage reports address 0; the example inputs are checked first.
    with pytest.raises(ValueError) as raised:
        native_compiler.compile(meta_linear(), [torch.empty(2, 3, device="meta")],
                                target_ir="dfg")
    assert str(raised.value) == (
        "input 0 is on the meta device, without host memory to read: parameters, buffers and "
        "inputs must be CPU tensors")
    with pytest.raises(ValueError, match=r"^input 0\[1\] is on the meta device"):
        native_compiler.compile(AddRelu(), [[x(), torch.empty(2, 3, device="meta")]],
                                target_ir="dfg")
    with pytest.raises(ValueError, match="^input `y` is on the meta device"):
        native_compiler.compile(AddRelu(), [x()], target_ir="dfg",
                                input_kwargs={"y": torch.empty(1, device="meta")})
    # A module traced on the host and moved to the meta device, compiled as it is: its
    # parameters are named.
    import velmora_torch_ext
    gm = velmora_torch_ext.trace_module(torch.nn.Linear(3, 2), [x()], {}).to("meta")
    with pytest.raises(ValueError) as raised:
        native_compiler.compile(gm, [x()], target_ir="dfg", skip_trace=True,
                                skip_preprocess=True)
    assert str(raised.value) == (
        "tensor `weight` is on the meta device, without host memory to read: "
        "parameters, buffers and inputs must be CPU tensors")
    assert list(gm._parameters) == ["weight", "bias"]
    # Nothing of the FX road reads a tensor.
    assert native_compiler.compile(gm, [], target_ir="fx", skip_trace=True,
                                   skip_preprocess=True) is gm
