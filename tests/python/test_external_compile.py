"""compile to lir, edf and dfg+edf, compile_from_path, check_velmora_ir and the compiler-version
functions, as a user sees them, with the stand-in compiler first on the search path. The
stand-in records each run (its environment and the request it was sent), which shows which
children ran and what they were given."""
import os
import socket
import subprocess
import sys
from pathlib import Path

import pytest
import torch
import torchvision

import native_compiler
import velmora_torch_ext

BUILD = Path(os.environ.get("NPU_BUILD_DIR", Path(__file__).parents[2] / "build" / "release"))
STANDIN_BIN = BUILD / "tools" / "bin"
WORK_FILE = "standin-work.txt"


class AddRelu(torch.nn.Module):
    def forward(self, x):
        return torch.relu(x + 1)


class Run:
    """One recorded child: its environment and, for a compile, the request's fields."""

    def __init__(self, env_text, frame):
        self.env = dict(line.split("=", 1) for line in env_text.splitlines() if "=" in line)
        self.compile = None
        request = _fields(frame[8:]) if frame else {}
        if 2 in request:
            self.compile = _fields(request[2][0])
            self.compile["options"] = _fields(self.compile.get(1, [b""])[0])

    def text(self, field, options=False):
        fields = self.compile["options"] if options else self.compile
        return fields[field][0].decode() if field in fields else None


def _varint(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def _fields(data):
    """The top-level fields of a protobuf message: number -> list of values (bytes or int)."""
    fields, at = {}, 0
    while at < len(data):
        key, at = _varint(data, at)
        if key & 7 == 0:
            value, at = _varint(data, at)
        else:
            length, at = _varint(data, at)
            value, at = data[at:at + length], at + length
        fields.setdefault(key >> 3, []).append(value)
    return fields


class Standin:
    def __init__(self, monkeypatch, tmp_path):
        self.monkeypatch = monkeypatch
        self.record = tmp_path / "record"
        self.record.mkdir()
        self.tmpdir = tmp_path / "tmp"
        self.tmpdir.mkdir()
        for name in list(os.environ):
            if name.startswith("NPU_STANDIN_"):
                monkeypatch.delenv(name)
        monkeypatch.setenv("PATH", f"{STANDIN_BIN}:{os.environ.get('PATH', '')}")
        monkeypatch.setenv("TMPDIR", str(self.tmpdir))
        monkeypatch.setenv("NPU_STANDIN_RECORD_DIR", str(self.record))

    def knob(self, name, value):
        self.monkeypatch.setenv("NPU_STANDIN_" + name, value)

    def runs(self):
        runs, n = [], 1
        while (self.record / f"{n}.env").exists():
            frame = self.record / f"{n}.frame"
            runs.append(Run((self.record / f"{n}.env").read_text(errors="replace"),
                            frame.read_bytes() if frame.exists() else b""))
            n += 1
        return runs

    def compile_runs(self):
        return [run for run in self.runs() if run.compile is not None]


@pytest.fixture
def standin(monkeypatch, tmp_path):
    stand_in = Standin(monkeypatch, tmp_path)
    yield stand_in
    assert list(stand_in.tmpdir.iterdir()) == [], "a working directory was left behind"


def small_model():
    return AddRelu(), [torch.randn(2, 3)]


def report(message, cause):
    """The start of an error report's printed form with one cause."""
    indented = cause.replace("\n", "\n    ")
    return f"{message}\n\nCaused by:\n    {indented}\n\nLocation:\n"


ALREADY_LIR = report("fail to compile: Invalid model",
                     "the model is already lir, the level asked for")
# The versions this build requires, then the one the compiler reports.
INCOMPATIBLE = "fail to compile: Incompatible Compiler: {}#{} required, but {} found."


# ---- compile to the external targets ---------------------------------------------------------

@pytest.fixture(scope="module", params=["resnet18", "mobilenet_v2"])
def traced(request):
    torch.manual_seed(0)
    model = getattr(torchvision.models, request.param)(weights=None).eval()
    x = torch.randn(1, 3, 64, 64)
    return velmora_torch_ext.trace_module(model, [x], {}), x


def test_real_models_reach_every_external_target(standin, traced):
    gm, x = traced
    args = dict(skip_trace=True, skip_preprocess=True, dump_tag="m")
    edf = native_compiler.compile(gm, [x], target_ir="edf", **args)
    # The stand-in answers a DFG with one Cpu node holding the whole program.
    assert edf.is_edf() is True
    assert (edf.task_num(), edf.npu_task_num(), edf.cpu_task_num()) == (1, 0, 1)
    lir = native_compiler.compile(gm, [x], target_ir="LIR", **args)
    assert lir.is_edf() is False
    assert (lir.task_num(), lir.npu_task_num(), lir.cpu_task_num()) == (None, None, None)
    assert native_compiler.check_velmora_ir(lir.serialize(), "lir") is True
    pair = native_compiler.compile(gm, [x], target_ir="dfg+edf", **args)
    assert isinstance(pair, tuple) and len(pair) == 2
    assert [cg.is_edf() for cg in pair] == [False, True]
    assert native_compiler.check_velmora_ir(pair[0].serialize(), "dfg") is True
    assert len(standin.runs()) == 6


def test_edf_counts_are_the_compilers(standin):
    standin.knob("EDF_NODES", "2,1")
    cg = native_compiler.compile(*small_model())
    assert (cg.task_num(), cg.npu_task_num(), cg.cpu_task_num()) == (3, 2, 1)


# ---- dumps and the working directory ---------------------------------------------------------

def dumping(tmp_path, **more):
    args = dict(dump_tag="t", dump_path=str(tmp_path / "dump"))
    args.update(more)
    return args


def test_two_stage_edf_dumps_the_lir_and_copies_the_working_files(standin, tmp_path):
    cg = native_compiler.compile(*small_model(), **dumping(tmp_path),
                                 experimental_lower_only_einsum_by_dpe=0)
    assert cg.is_edf() is True
    dump = tmp_path / "dump"
    lir = (dump / "t.lir").read_bytes()
    assert native_compiler.check_velmora_ir(lir, "lir") is True
    assert native_compiler.check_velmora_ir((dump / "t.dfg").read_bytes(), "dfg") is True
    assert (dump / f"t.{WORK_FILE}").is_file()
    assert not (dump / "t.dfg.dot").exists() and not (dump / "t.lir.dot").exists()
    assert (dump / "t.edf.dot").exists() and (dump / "t.log").exists()
    runs = standin.runs()
    assert [run.compile is not None for run in runs] == [False, True, False, True]
    first, second = standin.compile_runs()
    assert [first.text(1, options=True), second.text(1, options=True)] == ["lir", "edf"]
    for run in (first, second):
        assert run.text(2, options=True) == str(dump / "t.edf.dot")
        assert run.text(3) == str(dump / "t.log")
        assert run.compile[5] == [1]  # verbose, forced by dumping
        assert run.env["DUMP_PE_PROGRAM"] == "1"
        assert run.env["SKIP_ATEN_KERNELIZATION"] == "false"
        assert run.env["EXPERIMENTAL_LOWER_ONLY_EINSUM_BY_DPE"] == "0"
    assert second.compile[4] == [lir]
    for run in runs:
        if run.compile is None:
            assert "DUMP_PE_PROGRAM" not in run.env


@pytest.mark.parametrize("target, dump_lir, stages, written, absent", [
    ("edf", False, ["edf"], ["t.dfg", "t.edf.dot"], ["t.lir", "t.dfg.dot"]),
    ("lir", True, ["lir"], ["t.dfg", "t.lir.dot"], ["t.lir", "t.dfg.dot", "t.edf.dot"]),
    ("dfg+edf", True, ["lir", "edf"], ["t.dfg", "t.dfg.dot", "t.lir", "t.edf.dot"], []),
])
def test_stages_and_dump_files_by_target(standin, tmp_path, target, dump_lir, stages, written,
                                         absent):
    native_compiler.compile(*small_model(), target_ir=target, dump_lir=dump_lir,
                            only_cpu_tasks=True, **dumping(tmp_path))
    runs = standin.compile_runs()
    assert [run.text(1, options=True) for run in runs] == stages
    assert all(run.env["SKIP_ATEN_KERNELIZATION"] == "true" for run in runs)
    assert all("EXPERIMENTAL_LOWER_ONLY_EINSUM_BY_DPE" not in run.env for run in runs)
    dump = tmp_path / "dump"
    for name in written + ["t.log", f"t.{WORK_FILE}"]:
        assert (dump / name).exists(), name
    for name in absent:
        assert not (dump / name).exists(), name


# One rule names every file: the dump path's text, "/", the tag, the suffix.
@pytest.mark.parametrize("target, suffixes", [
    ("dfg", [".config.yaml", ".dfg", ".dfg.dot"]),
    ("edf", [".config.yaml", ".dfg", ".lir", ".edf.dot", ".log", f".{WORK_FILE}"]),
])
def test_every_dump_file_is_the_dump_path_a_slash_and_the_tag(standin, tmp_path, target,
                                                              suffixes):
    dump = str(tmp_path / "dump")
    stem = dump + "/t"
    native_compiler.compile(*small_model(), target_ir=target, config={"k": 1}, dump_tag="t",
                            dump_path=dump)
    written = {str(p) for p in tmp_path.rglob("*")
               if p.is_file() and standin.record not in p.parents}
    assert written == {os.path.normpath(stem + suffix) for suffix in suffixes}
    for run in standin.compile_runs():
        assert run.text(2, options=True) == stem + ".edf.dot"
        assert run.text(3) == stem + ".log"


# A tag holding "/" would name files in another directory (a folder under the dump path, an
# absolute one, one above it): it is refused before any folder is made or compiler run.
@pytest.mark.parametrize("tag", ["sub/t", "/abs/t", "../t", "t/"])
@pytest.mark.parametrize("call", [
    lambda tmp_path, **dump: native_compiler.compile(*small_model(), config={"k": 1}, **dump),
    lambda tmp_path, **dump: native_compiler.compile_from_path(
        str(tmp_path / "models" / "m.dfg"), **dump),
], ids=["compile", "compile_from_path"])
def test_a_dump_tag_holding_a_slash_is_refused(standin, model_files, tmp_path, tag, call):
    with pytest.raises(ValueError) as raised:
        call(tmp_path, dump_tag=tag, dump_path=str(tmp_path / "dump"))
    assert str(raised.value).startswith(f"dump_tag '{tag}' names a file outside dump_path")
    assert not (tmp_path / "dump").exists()
    assert list(tmp_path.rglob("t.*")) == []
    assert standin.runs() == []


def test_without_dumping_no_paths_and_no_switch_reach_the_compiler(standin):
    native_compiler.compile(*small_model(), verbose=True, enable_cache=True)
    (run,) = standin.compile_runs()
    assert run.compile.get(3) is None and run.compile.get(6) is None
    assert run.compile[5] == [1]
    assert run.compile["options"][15] == [1]
    assert run.text(7, options=True) == "corvane"
    assert "DUMP_PE_PROGRAM" not in run.env


def test_a_failed_compile_copies_nothing(standin, tmp_path):
    standin.knob("MODE", "error:7")
    with pytest.raises(RuntimeError) as raised:
        native_compiler.compile(*small_model(), **dumping(tmp_path))
    assert str(raised.value) == "fail to compile: Out of DRAM"
    dump = tmp_path / "dump"
    assert not (dump / f"t.{WORK_FILE}").exists()
    assert (dump / "t.edf.dot").exists() and (dump / "t.log").exists()


@pytest.mark.parametrize("entry, exception, text", [
    ("symlink", OSError, "Too many levels of symbolic links"),
    ("directory", IsADirectoryError, "Is a directory"),
    ("non-utf8", RuntimeError, "invalid UTF-8 encoding"),
])
def test_a_working_entry_that_is_no_regular_file_fails_the_copy(standin, tmp_path, entry,
                                                                 exception, text):
    standin.knob("WORK_ENTRY", entry)
    with pytest.raises(exception) as raised:
        native_compiler.compile(*small_model(), dump_lir=False, **dumping(tmp_path))
    assert text in str(raised.value)
    dump = tmp_path / "dump"
    assert sorted(p.name for p in dump.iterdir() if p.name.startswith("t.standin")) == []
    # the link's target was not created through it
    assert not any(p.name.endswith("standin-missing-target") for p in tmp_path.rglob("*"))


@pytest.mark.parametrize("place, text", [("missing", "No such file or directory"),
                                         ("file", "Not a directory")])
def test_a_working_directory_that_cannot_be_made_names_where(standin, tmp_path, monkeypatch,
                                                             place, text):
    temporary = tmp_path / place
    if place == "file":
        temporary.write_text("")
    monkeypatch.setenv("TMPDIR", str(temporary))
    with pytest.raises(RuntimeError) as raised:
        native_compiler.compile(*small_model(), **dumping(tmp_path))
    assert str(raised.value).startswith(report(
        f"fail to create a directory: {text}",
        f"the compiler's working directory '{temporary}/velmora-compiler-XXXXXX', in the "
        "temporary-file directory named by TMPDIR"))
    assert standin.runs() == []


def test_a_graph_that_could_not_be_stored_starts_no_compiler(standin):
    # A NaN attribute has no JSON form: the import refuses it before the road reaches the child.
    class NonFinite(torch.nn.Module):
        def forward(self, x):
            return torch.clamp(x, min=float("nan"))

    with pytest.raises(RuntimeError, match="^cannot import node 'clamp' \\(aten::clamp\\): its "
                                           "attribute 'min' is NaN"):
        native_compiler.compile(NonFinite(), [torch.randn(2, 3)])
    assert standin.runs() == []


# ---- compile_from_path -----------------------------------------------------------------------

@pytest.fixture
def model_files(tmp_path):
    cg = native_compiler.compile(*small_model(), target_ir="dfg")
    files = tmp_path / "models"
    files.mkdir()
    (files / "m.dfg").write_bytes(cg.serialize())
    for name in ("m.onnx", "m.edf", "m", "text.dfg"):
        (files / name).write_bytes(b"not read as a model")
    (files / "empty.lir").write_bytes(b"")
    text = b'{"Graph":{}}'
    (files / "no-level.dfg").write_bytes(len(text).to_bytes(8, "little") + text)
    (files / "no-json.dfg").write_bytes((3).to_bytes(8, "little") + b"{{{")
    (files / "cut.dfg").write_bytes(cg.serialize()[:-3])
    return files


@pytest.mark.parametrize("name, target, exception, text", [
    ("m.onnx", "edf", ValueError,
     "Only DFG and LIR are supported as the source format Some(Onnx)"),
    ("m.edf", "edf", ValueError, "Only DFG and LIR are supported as the source format None"),
    ("m", "edf", ValueError, "Only DFG and LIR are supported as the source format None"),
    ("missing.dfg", "bogus", FileNotFoundError, "No such file or directory"),
    # That the file exists is the first report; its name's format the second.
    ("missing.onnx", "edf", FileNotFoundError, "No such file or directory"),
    # The file system would read m.dfg, named as an LIR file.
    ("m.dfg\0.lir", "edf", ValueError, "model_path: embedded null byte"),
    ("m.dfg", "dfg+edf", ValueError, "invalid target_ir: dfg+edf"),
    # Bytes that are no IR container are refused before the compiler runs, naming the file.
    ("text.dfg", "edf", ValueError, "text.dfg' holds no IR container: io error: unexpected end of "
                                    "file"),
    ("empty.lir", "edf", ValueError, "empty.lir' holds no IR container: io error: unexpected end "
                                     "of file"),
    ("no-level.dfg", "edf", ValueError, "no-level.dfg' holds no IR container: its text names no "
                                        "IR level (Dfg, LoweredDfg, ClusteredDfg, Lir, "
                                        "ResourceLir or Edf)"),
    ("no-json.dfg", "edf", ValueError, "no-json.dfg' holds no IR container: "),
    ("cut.dfg", "edf", ValueError, "cut.dfg' holds no IR container: io error: unexpected end of "
                                   "file"),
    ("m.dfg", "dfg", RuntimeError, "fail to compile: not yet implemented: Not supported target "
                                   "ir: dfg"),
])
def test_compile_from_path_refusals(standin, model_files, name, target, exception, text):
    with pytest.raises(exception) as raised:
        native_compiler.compile_from_path(str(model_files / name), target_ir=target)
    assert text in str(raised.value)
    assert standin.runs() == []


@pytest.fixture
def fed_fifo(tmp_path):
    """A FIFO named as a DFG file, which another process feeds a few bytes and closes a moment
    later, so that a reader of it would not wait for ever (a thread could not: the call holds
    the interpreter lock)."""
    path = tmp_path / "fifo.dfg"
    os.mkfifo(path)
    feeder = subprocess.Popen(["sh", "-c", 'exec 3<>"$0"; printf abc >&3; sleep 0.5', str(path)])
    yield path
    feeder.wait(timeout=10)


def bound_socket(path):
    """A path where a socket was bound; the file stays after the socket is closed."""
    with socket.socket(socket.AF_UNIX) as bound:
        bound.bind(str(path))
    return path


@pytest.mark.parametrize("make, error, text", [
    (lambda files, fifo: fifo, OSError, "not a regular file"),
    (lambda files, fifo: (files / "null.dfg").symlink_to("/dev/null") or files / "null.dfg",
     OSError, "not a regular file"),
    (lambda files, fifo: (files / "dir.lir").mkdir() or files / "dir.lir", IsADirectoryError,
     "Is a directory"),
    # Regular by its type, but without a size: its content is made as it is read.
    (lambda files, fifo: (files / "proc.dfg").symlink_to("/proc/self/status") or
     files / "proc.dfg", OSError, "not a regular file"),
    (lambda files, fifo: bound_socket(files / "s.dfg"), OSError, "not a regular file"),
], ids=["a FIFO", "a link to a device", "a directory", "a /proc file", "a socket"])
def test_compile_from_path_reads_only_a_regular_file(standin, model_files, fed_fifo, make, error,
                                                     text):
    path = make(model_files, fed_fifo)
    with pytest.raises(error) as raised:
        native_compiler.compile_from_path(str(path))
    assert (raised.value.strerror, raised.value.filename) == (text, str(path))
    assert standin.runs() == []


# The peak is reset before the call (clear_refs 5), so the imports' own peak cannot hide it.
READ_STEP = """
import sys
import native_compiler

def status(field):
    with open("/proc/self/status") as lines:
        return next(int(line.split()[1]) for line in lines if line.startswith(field + ":"))

with open("/proc/self/clear_refs", "w") as clear:
    clear.write("5")
before = status("VmRSS")
try:
    native_compiler.compile_from_path(sys.argv[1], target_ir=sys.argv[2])
except Exception as error:
    print(str(error), file=sys.stderr)
print(status("VmHWM") - before)
"""


def read_step(path, target):
    """The peak resident growth, in bytes, of a fresh process's compile_from_path call on `path`
    with `target`, and the call's error."""
    done = subprocess.run([sys.executable, "-c", READ_STEP, str(path), target],
                          env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)),
                          capture_output=True, text=True, timeout=300, check=True)
    return int(done.stdout) * 1024, done.stderr.strip()


class Large(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.w = torch.nn.Parameter(torch.randn(25_000_000))

    def forward(self, x):
        return x + self.w


def test_a_model_file_is_read_once_at_its_size(standin, tmp_path):
    onnx = tmp_path / "weights.onnx"
    with onnx.open("wb") as sparse:
        sparse.truncate(1 << 30)
    growth, error = read_step(onnx, "edf")
    assert error == "Only DFG and LIR are supported as the source format Some(Onnx)"
    assert growth < 64 << 20  # refused by its name, never read
    dfg = tmp_path / "large.dfg"
    dfg.write_bytes(native_compiler.compile(Large(), [torch.randn(1)], target_ir="dfg").serialize())
    growth, error = read_step(dfg, "bogus")  # the target is judged after the read
    assert error == "invalid target_ir: bogus"
    # Read into one buffer of the file's size: no growing by doubling, no second copy. The
    # sanitizers' shadow of the buffer adds an eighth.
    allowed = 1.3 if "asan" in os.environ.get("LD_PRELOAD", "") else 1.1
    assert growth <= allowed * dfg.stat().st_size


def test_compile_from_path_of_a_dfg_with_dumps(standin, model_files, tmp_path):
    lir = native_compiler.compile_from_path(str(model_files / "m.dfg"), target_ir="lir",
                                            **dumping(tmp_path))
    assert lir.is_edf() is False
    assert not (tmp_path / "dump" / "t.lir").exists()
    edf = native_compiler.compile_from_path(str(model_files / "m.dfg"), **dumping(tmp_path))
    assert edf.is_edf() is True
    assert native_compiler.check_velmora_ir((tmp_path / "dump" / "t.lir").read_bytes(), "lir")
    assert [run.text(1, options=True) for run in standin.compile_runs()] == ["lir", "lir", "edf"]


def test_compile_from_path_of_an_lir(standin, model_files, tmp_path):
    lir_file = model_files / "m.lir"
    lir_file.write_bytes(
        native_compiler.compile_from_path(str(model_files / "m.dfg"), target_ir="lir").serialize())
    with pytest.raises(ValueError, match=r"^cannot compile Some\(Lir\) -> Dfg$"):
        native_compiler.compile_from_path(str(lir_file), target_ir="dfg")
    # The stand-in, like the compiler, lowers only what is above the level asked.
    with pytest.raises(RuntimeError) as raised:
        native_compiler.compile_from_path(str(lir_file), target_ir="lir")
    assert str(raised.value).startswith(ALREADY_LIR)
    before = len(standin.compile_runs())
    edf = native_compiler.compile_from_path(str(lir_file), "corvane-s", **dumping(tmp_path),
                                            unused_option=1)
    assert edf.is_edf() is True
    (run,) = standin.compile_runs()[before:]
    assert run.text(1, options=True) == "edf" and run.text(7, options=True) == "corvane-s"


# ---- check_velmora_ir ------------------------------------------------------------------------

def test_check_velmora_ir(standin):
    dfg = native_compiler.compile(*small_model(), target_ir="dfg").serialize()
    edf = native_compiler.compile(*small_model()).serialize()
    assert native_compiler.check_velmora_ir(dfg, "dfg") is True
    assert native_compiler.check_velmora_ir(dfg, "ldfg") is False
    assert native_compiler.check_velmora_ir(dfg, "edf") is False
    assert native_compiler.check_velmora_ir(edf, "edf") is True
    assert native_compiler.check_velmora_ir(model=edf, ir_kind="gir") is False
    assert native_compiler.check_velmora_ir(edf, "EDF") is True  # in any case, as compile
    with pytest.raises(ValueError, match="^check_velmora_ir takes one of the IR levels .*, not "
                                         "'EDF '$"):
        native_compiler.check_velmora_ir(edf, "EDF ")
    with pytest.raises(ValueError) as raised:
        native_compiler.check_velmora_ir(b"no container", "dfg")
    with pytest.raises(RuntimeError) as reader:
        native_compiler.CompiledGraph.deserialize(b"no container", "t")
    assert str(reader.value).startswith(f"fail to deserialize: {raised.value}\n")
    with pytest.raises(TypeError, match="model"):
        native_compiler.check_velmora_ir("text", "dfg")


# ---- the compiler's version ------------------------------------------------------------------

def test_compiler_version_functions(standin):
    standin.knob("VERSION", "2024.2.9")
    assert native_compiler.compiler_version() == "2024.2.9"
    standin.knob("GIT_REVISION", "0123abc")
    assert native_compiler.compiler_git_short_hash() == "0123abc"


def test_compiler_version_without_the_compiler(standin, monkeypatch, tmp_path):
    monkeypatch.setenv("PATH", str(tmp_path))
    for function in (native_compiler.compiler_version, native_compiler.compiler_git_short_hash):
        with pytest.raises(RuntimeError, match="^velmora-compiler not found$"):
            function()


def test_an_incompatible_compiler_is_refused_after_one_child(standin):
    standin.knob("VERSION", "2024.3.0")
    standin.knob("GIT_REVISION", "0123abc")
    with pytest.raises(RuntimeError) as raised:
        native_compiler.compile(*small_model())
    assert str(raised.value) == INCOMPATIBLE.format(
        native_compiler.__ir_version__, native_compiler.__ir_git_short_hash__, "2024.3.0#0123abc")
    assert len(standin.runs()) == 1


def test_module_functions_in_order_with_text_signatures():
    functions = [name for name, value in vars(native_compiler).items()
                 if callable(value) and not isinstance(value, type) and not name.startswith("_")]
    assert functions == ["full_version", "compiler_version", "compiler_git_short_hash",
                         "compile", "compile_from_path", "check_velmora_ir"]
    assert native_compiler.compiler_version.__text_signature__ == "()"
    assert native_compiler.compiler_git_short_hash.__text_signature__ == "()"
    assert native_compiler.check_velmora_ir.__text_signature__ == "(model, ir_kind)"
    assert native_compiler.compile_from_path.__text_signature__ == (
        '(model_path, target_npu="corvane", *, target_ir="edf", config=None, verbose=False, '
        "enable_cache=False, only_cpu_tasks=False, experimental_lower_only_einsum_by_dpe=None, "
        "dump_tag=None, dump_path=None, dump_lir=True, **kwargs)")
