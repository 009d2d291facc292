"""The external compiler's answer is checked before it is believed, and no wait of a call outlives
the answer: replies of another IR level than the one asked for, replies that are no IR container,
children that end badly, children that leave a process holding their output, and children that
would hold the call without end (touching the terminal, leaving their group, running on after
their answer, silent while a worker thread waits). Hostile compilers are shell scripts first on
the search path, in front of the stand-in, or the stand-in answering stored bytes (its reply-file
knob)."""
import os
import pty
import signal
import subprocess
import sys
import threading
import time

import pytest

import native_compiler
from test_external_compile import (  # noqa: F401
    INCOMPATIBLE, STANDIN_BIN, report, small_model, standin)

REAL = STANDIN_BIN / "velmora-compiler-bridge"
PROMPT_SECONDS = 2

ASKED_LIR = "unexpected IR"
ASKED_EDF = "compile to edf doesn't result in edf"
UNDECODABLE = "fail to compile: Failed to decode the compiler response"
OUTPUT_ENDED = "fail to compile: the compiler's output ended before its response was complete"
SIGCHLD_IGNORED = ("fail to compile: SIGCHLD is ignored in this process, so the compiler's end "
                   "cannot be waited for: set it back to its default (SIG_DFL) before compiling")
# A call off the main thread ended by SIGINT; its cause follows.
INTERRUPTED = "interrupted by SIGINT\n"


@pytest.fixture
def wrapper(standin, tmp_path, monkeypatch):  # noqa: F811
    """Installs a shell script as the compiler, first on the search path. In its text, {real}
    is the stand-in and {held} a file where processes it leaves behind write their ids."""
    directory = tmp_path / "wrapper"
    directory.mkdir()
    held = tmp_path / "held"
    monkeypatch.setenv("PATH", f"{directory}:{os.environ['PATH']}")

    def install(body):
        program = directory / "velmora-compiler-bridge"
        program.write_text("#!/bin/sh\n" + body.format(real=REAL, held=held))
        program.chmod(0o755)
        return held

    return install


def alive(pid):
    """True while `pid` runs; a zombie waiting for its reaper counts as ended."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except FileNotFoundError:
        return False


def held_pids(held):
    return [int(pid) for pid in held.read_text().split()] if held.exists() else []


def end_all(pids):
    for pid in pids:
        try:
            os.kill(pid, 9)
        except ProcessLookupError:
            pass


def wait_until_ended(pids, seconds=PROMPT_SECONDS):
    deadline = time.monotonic() + seconds
    while any(alive(pid) for pid in pids) and time.monotonic() < deadline:
        time.sleep(0.02)
    return [pid for pid in pids if alive(pid)]


# ---- replies of another level ----------------------------------------------------------------

@pytest.fixture
def stored(standin, tmp_path):  # noqa: F811
    """Container bytes of each level as the stand-in makes them, an LIR graph and a DFG file."""
    class Stored:
        pass

    s = Stored()
    s.lir_graph = native_compiler.compile(*small_model(), target_ir="lir")
    s.bytes = {"dfg": native_compiler.compile(*small_model(), target_ir="dfg").serialize(),
               "lir": s.lir_graph.serialize(),
               "edf": native_compiler.compile(*small_model()).serialize()}
    s.dfg_file = tmp_path / "m.dfg"
    s.dfg_file.write_bytes(s.bytes["dfg"])
    s.dump = dict(dump_tag="t", dump_path=str(tmp_path / "dump"))
    return s


# Each road that reaches the compiler: the call, the level the reply holds, the refusal and the
# level the call asked for.
WRONG_LEVELS = {
    "lir answered with an edf":
        (lambda s: native_compiler.compile(*small_model(), target_ir="lir"), "edf", ASKED_LIR,
         "lir"),
    "edf answered with an lir":
        (lambda s: native_compiler.compile(*small_model()), "lir", ASKED_EDF, "edf"),
    "edf answered with a dfg":
        (lambda s: native_compiler.compile(*small_model()), "dfg", ASKED_EDF, "edf"),
    "dfg+edf answered with an lir":
        (lambda s: native_compiler.compile(*small_model(), target_ir="dfg+edf"), "lir",
         ASKED_EDF, "edf"),
    "the first of two stages answered with an edf":
        (lambda s: native_compiler.compile(*small_model(), **s.dump), "edf", ASKED_LIR, "lir"),
    "the second of two stages answered with an lir":
        (lambda s: native_compiler.compile_from_path(str(s.dfg_file), **s.dump), "lir",
         ASKED_EDF, "edf"),
    "a file compiled to lir answered with a dfg":
        (lambda s: native_compiler.compile_from_path(str(s.dfg_file), target_ir="lir"), "dfg",
         ASKED_LIR, "lir"),
    "a capsule's lir answered with an lir":
        (lambda s: native_compiler.compile(s.lir_graph, []), "lir", ASKED_EDF, "edf"),
    "lir bytes answered with a dfg":
        (lambda s: native_compiler.compile(s.bytes["lir"], []), "dfg", ASKED_EDF, "edf"),
}


@pytest.mark.parametrize("call, reply, refusal, asked", WRONG_LEVELS.values(),
                         ids=WRONG_LEVELS.keys())
def test_a_reply_of_another_level_is_refused_naming_both(standin, stored, tmp_path,  # noqa: F811
                                                        call, reply, refusal, asked):
    reply_file = tmp_path / "reply"
    reply_file.write_bytes(stored.bytes[reply])
    standin.knob("REPLY_FILE", str(reply_file))
    with pytest.raises(RuntimeError) as raised:
        call(stored)
    assert str(raised.value).startswith(
        report(refusal, f"the compiler was asked for {asked} and returned {reply}"))


# ---- replies that are no container -----------------------------------------------------------

@pytest.mark.parametrize("reply", [
    lambda edf: b"",
    lambda edf: b"\x00" * 16,
    lambda edf: b"garbage \xff\xfe bytes" * 10,
    lambda edf: edf[:-7],
    lambda edf: edf[:10] + b"\xff" + edf[11:],
], ids=["empty", "16 zero bytes", "garbage", "a container cut short", "a mutated container"])
def test_a_reply_that_is_no_container_says_why(standin, stored, tmp_path, reply):  # noqa: F811
    reply = reply(stored.bytes["edf"])
    with pytest.raises(ValueError) as reader:
        native_compiler.check_velmora_ir(reply, "edf")
    reply_file = tmp_path / "reply"
    reply_file.write_bytes(reply)
    standin.knob("REPLY_FILE", str(reply_file))
    with pytest.raises(RuntimeError) as raised:
        native_compiler.compile(*small_model())
    incompatible = INCOMPATIBLE.format(native_compiler.__ir_version__,
                                       native_compiler.__ir_git_short_hash__,
                                       "2024-06-03T12:00:00Z#5a7e1d0c3")
    assert str(raised.value).startswith(report(incompatible, str(reader.value)))


def test_a_version_text_of_any_length_is_shown_cut(standin):  # noqa: F811
    standin.knob("VERSION", "2" * 100_000 + ".2.0")
    with pytest.raises(RuntimeError) as raised:
        native_compiler.compile(*small_model())
    assert len(str(raised.value)) < 1000
    assert ("2" * 200 + "... (100000 characters)") in str(raised.value)


# ---- children that end badly ------------------------------------------------------------------

# The request is read first: a child that ended before it was written fails the write instead.
PARTIAL = "cat >/dev/null\nprintf '\\000\\000\\000\\000\\000\\000\\000\\020abc'\n"
HOLD = "sleep 30 &\necho $! >> \"{held}\"\n"

# The script, the message and its cause. The first child (the version query) already fails.
ENDINGS = {
    "status 3 after a partial frame":
        (PARTIAL + "exit 3\n", OUTPUT_ENDED, "the compiler exited with status 3"),
    "status 3 after a partial frame, its output held by a process it started":
        (PARTIAL + HOLD + "exit 3\n", OUTPUT_ENDED, "the compiler exited with status 3"),
    "SIGKILL in the middle of its frame":
        (PARTIAL + "kill -KILL $$\n", OUTPUT_ENDED,
         "the compiler was ended by signal 9 (SIGKILL)"),
    "status 1 after a whole answer":
        ('"{real}"\nexit 1\n', UNDECODABLE, "the compiler exited with status 1"),
    "SIGKILL after a whole answer":
        ('"{real}"\nkill -KILL $$\n', UNDECODABLE, "the compiler was ended by signal 9 (SIGKILL)"),
    "status 2 after a whole answer, its output held by a process it started":
        ('"{real}"\n' + HOLD + "exit 2\n", UNDECODABLE, "the compiler exited with status 2"),
}


@pytest.mark.parametrize("script, message, cause", ENDINGS.values(), ids=ENDINGS.keys())
def test_a_child_that_ends_badly_is_named_with_how_it_ended(wrapper, script, message, cause):
    held = wrapper(script)
    started = time.monotonic()
    try:
        with pytest.raises(RuntimeError) as raised:
            native_compiler.compile(*small_model())
        assert time.monotonic() - started < PROMPT_SECONDS
        assert str(raised.value).startswith(report(message, cause))
        # A failed child's group is killed: what it started ends with it.
        assert wait_until_ended(held_pids(held)) == []
    finally:
        end_all(held_pids(held))


# ---- a process left holding the output of a child that answered -------------------------------

def test_a_call_returns_when_the_compiler_ends_whatever_holds_its_output(wrapper):
    held = wrapper('"{real}"\nstatus=$?\n' + HOLD + "exit $status\n")
    started = time.monotonic()
    try:
        edf = native_compiler.compile(*small_model())
        assert time.monotonic() - started < PROMPT_SECONDS
        assert edf.is_edf() is True
        # The version query's child and the compile's each left one; a compiler that ended well
        # may leave processes of its own (a cache server), which are not ours to end.
        pids = held_pids(held)
        assert len(pids) == 2 and all(alive(pid) for pid in pids)
    finally:
        end_all(held_pids(held))


# ---- children that would hold the call without end --------------------------------------------

# A compiler ends well soon after it answered; one that does not is given this long.
GRACE_SECONDS = 1
SILENT = 'echo $$ >> "{held}"\nexec sleep 60\n'
# The child moves into the caller's process group (allowed within one session, so refused to a
# child in a session of its own), then hangs.
JOIN_GROUP = """exec /usr/bin/python3 -c '
import os, time
try:
    os.setpgid(0, os.getpgid(os.getppid()))
except OSError:
    pass
with open("{held}", "a") as held:
    print(os.getpid(), file=held)
time.sleep(60)'
"""
# The compile's child answers, then runs on (the version query's ends as it should).
ANSWER_THEN_RUN_ON = ('"{real}"\nstatus=$?\necho $$ >> "{held}"\n'
                      '[ "$(wc -l < "{held}")" -lt 2 ] && exit $status\nexec sleep 60\n')
# Sets its terminal's modes, as progress-bar and colour libraries do, then compiles.
SET_TERMINAL = 'stty -echo <&2\necho $$ >> "{held}"\nexec "{real}"\n'

SIGNAL_WHEN_HELD = """
until [ -s "{held}" ]; do sleep 0.02; done
sleep 0.3
date +%s.%N > "{sent}"
kill -INT {pid}
"""


def signal_when_held(held, sent):
    """Another process that, once the child has written its id, writes the time to `sent` and
    sends SIGINT to this process (whose calls hold the interpreter lock)."""
    script = SIGNAL_WHEN_HELD.format(held=held, sent=sent, pid=os.getpid())
    return subprocess.Popen(["sh", "-c", script])


def interrupted_in_main(tmp_path, held):
    """Compiles in this thread, SIGINT sent meanwhile: the call ends with KeyboardInterrupt."""
    sent = tmp_path / "sent"
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        sender = signal_when_held(held, sent)
        with pytest.raises(KeyboardInterrupt):
            native_compiler.compile(*small_model())
        ended = time.time()
        assert sender.wait(timeout=10) == 0
    finally:
        signal.signal(signal.SIGINT, previous)
    return ended - float(sent.read_text())


def interrupted_in_worker(tmp_path, held):
    """Compiles in another thread, SIGINT sent meanwhile: the call fails saying it was
    interrupted, and this thread then raises its KeyboardInterrupt."""
    sent = tmp_path / "sent"
    outcome = {}
    done = threading.Event()

    def work():
        try:
            native_compiler.compile(*small_model())
        except Exception as error:  # noqa: BLE001 (the failure is the outcome)
            outcome["error"] = error
        outcome["ended"] = time.time()
        done.set()

    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        sender = signal_when_held(held, sent)
        worker = threading.Thread(target=work)
        worker.start()
        # Not in join: this Python's join, interrupted, takes a running thread for ended.
        with pytest.raises(KeyboardInterrupt):
            while not done.is_set():
                time.sleep(0.02)
            time.sleep(PROMPT_SECONDS)  # the handler runs here at the latest
        worker.join()
        assert sender.wait(timeout=10) == 0
    finally:
        signal.signal(signal.SIGINT, previous)
    assert isinstance(outcome["error"], RuntimeError)
    assert str(outcome["error"]).startswith(INTERRUPTED)
    return outcome["ended"] - float(sent.read_text())


def answered(tmp_path, held):
    started = time.monotonic()
    assert native_compiler.compile(*small_model()).is_edf() is True
    return time.monotonic() - started - GRACE_SECONDS


AT_TERMINAL = """
import fcntl, os, signal, sys, termios, time
fcntl.ioctl(0, termios.TIOCSCTTY, 0)  # this new session's controlling terminal
import torch
import native_compiler

class AddRelu(torch.nn.Module):
    def forward(self, x):
        return torch.relu(x + 1)

def waited_too_long(signum, frame):
    raise TimeoutError()

signal.signal(signal.SIGALRM, waited_too_long)
signal.alarm(30)
started = time.monotonic()
native_compiler.compile(AddRelu(), [torch.randn(2, 3)])
print("returned after", time.monotonic() - started)
"""


def at_terminal(tmp_path, held):
    """Compiles in a fresh process whose controlling terminal is a pseudo-terminal, its standard
    streams on it: the call returns."""
    leader, follower = pty.openpty()
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    child = subprocess.Popen([sys.executable, "-c", AT_TERMINAL], stdin=follower,
                             stdout=follower, stderr=follower, start_new_session=True, env=env)
    os.close(follower)
    output = b""
    try:
        while True:
            try:
                chunk = os.read(leader, 4096)
            except OSError:  # EIO: every holder of the terminal has closed it
                break
            if not chunk:
                break
            output += chunk
        child.wait(timeout=60)
    finally:
        os.close(leader)
        if child.poll() is None:
            child.kill()
    text = output.decode(errors="replace")
    assert child.returncode == 0, text
    return float(text.rsplit("returned after", 1)[1].split()[0])


# Each: the compiler, and the run of a call, which checks what the call gives and returns the
# seconds from the cause (the signal sent, the grace over, the call begun) to the call's end.
UNENDING = {
    "a compiler that sets its terminal's modes, at a terminal": (SET_TERMINAL, at_terminal),
    "a compiler that joins the caller's group, then hangs": (JOIN_GROUP, interrupted_in_main),
    "a compiler that answers, then runs on": (ANSWER_THEN_RUN_ON, answered),
    "a silent compiler, the call in a worker thread": (SILENT, interrupted_in_worker),
}


@pytest.mark.parametrize("script, run", UNENDING.values(), ids=UNENDING.keys())
def test_a_call_ends_promptly_whatever_the_compiler_does(wrapper, tmp_path, script, run):
    held = wrapper(script)
    try:
        assert run(tmp_path, held) < PROMPT_SECONDS
        # Nothing the call started is left running.
        assert wait_until_ended(held_pids(held)) == []
    finally:
        end_all(held_pids(held))


def test_an_ignored_sigchld_is_named_with_what_to_do(standin):  # noqa: F811
    previous = signal.signal(signal.SIGCHLD, signal.SIG_IGN)
    try:
        with pytest.raises(RuntimeError) as raised:
            native_compiler.compile(*small_model())
    finally:
        signal.signal(signal.SIGCHLD, previous)
    assert str(raised.value) == SIGCHLD_IGNORED
