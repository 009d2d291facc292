"""The external compiler's answer is checked before it is believed, and no wait of a call outlives
the answer: replies of another IR level than the one asked for, replies that are no IR container,
children that end badly, children that leave a process holding their output, and children that
would hold the call without end (touching the terminal, leaving their group, running on after
their answer, silent while a worker thread waits). The compiler ends with a caller that is
killed, its terminal's modes are put back after every call, and what in the caller's process
kept it from being started or waited for is named. Hostile compilers are shell scripts first on
the search path, in front of the stand-in, or the stand-in answering stored bytes (its reply-file
knob). Callers at a terminal are fresh processes on a pseudo-terminal.

Every test here is bounded in time (conftest's time_bound): one that runs past BOUND_SECONDS, a
call that never returns above all, ends the test run with the stacks of its threads."""
import os
import pty
import resource
import select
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
BOUND_SECONDS = 60

ASKED_LIR = "unexpected IR"
ASKED_EDF = "compile to edf doesn't result in edf"
UNDECODABLE = "fail to compile: Failed to decode the compiler response"
OUTPUT_ENDED = "fail to compile: the compiler's output ended before its response was complete"
SIGCHLD_IGNORED = ("fail to compile: SIGCHLD is ignored in this process, so the compiler's end "
                   "cannot be waited for: set it back to its default (SIG_DFL) before compiling")
# A call off the main thread ended by SIGINT; its cause follows.
INTERRUPTED = "interrupted by SIGINT\n"


@pytest.fixture(autouse=True)
def bounded(time_bound):
    time_bound(BOUND_SECONDS)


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
        # Not in join: this Python's join, interrupted, takes a running thread for ended. Start
        # is in the block: on a loaded machine this thread may still wait there for the
        # interpreter lock when the signal comes.
        with pytest.raises(KeyboardInterrupt):
            worker.start()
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


# Compiles once in a session of its own at a terminal; its arguments: the action of its SIGINT
# ("default", or "raise" for KeyboardInterrupt) and where it calls ("foreground", or
# "background": in a process group of its own that the terminal does not read from, as a shell's
# "&" starts it, whose session leader waits for it and says when it was stopped). It says how
# the call ended and whether the terminal's modes were as before it.
CALLER = """
import fcntl, os, signal, sys, termios, time
fcntl.ioctl(0, termios.TIOCSCTTY, 0)  # this new session's controlling terminal
if sys.argv[2] == "background":
    child = os.fork()
    if child:
        _, status = os.waitpid(child, os.WUNTRACED)
        if os.WIFSTOPPED(status):
            print("caller stopped by signal", os.WSTOPSIG(status))
            os.kill(child, signal.SIGKILL)
        sys.exit(0)
    os.setpgid(0, 0)
import torch
import native_compiler

class AddRelu(torch.nn.Module):
    def forward(self, x):
        return torch.relu(x + 1)

signal.signal(signal.SIGINT,
              signal.SIG_DFL if sys.argv[1] == "default" else signal.default_int_handler)
modes = termios.tcgetattr(0)
started = time.monotonic()
try:
    native_compiler.compile(AddRelu(), [torch.randn(2, 3)])
    outcome = "returned"
except BaseException as error:
    outcome = type(error).__name__
print("outcome", outcome, "after", time.monotonic() - started)
print("modes kept", termios.tcgetattr(0) == modes)
"""


class TerminalCaller:
    """A fresh Python process running CALLER, leader of a session whose controlling terminal is
    a pseudo-terminal, its standard streams on it. Every wait on it is bounded."""

    def __init__(self, sigint="raise", where="foreground"):
        self.leader, follower = pty.openpty()
        env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
        self.process = subprocess.Popen([sys.executable, "-c", CALLER, sigint, where],
                                        stdin=follower,
                                        stdout=follower, stderr=follower,
                                        start_new_session=True, env=env)
        os.close(follower)
        self.output = b""

    def type(self, data):
        os.write(self.leader, data)

    def hang_up(self):
        """Closes the terminal's other side, as a dropped ssh connection does."""
        os.close(self.leader)
        self.leader = None

    def ended(self, seconds=30):
        """The caller's exit status once it ended, reading what it writes meanwhile (processes
        it started may hold the terminal on); killed past `seconds`."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.leader is not None and select.select([self.leader], [], [], 0.05)[0]:
                try:
                    self.output += os.read(self.leader, 4096)
                    continue
                except OSError:  # EIO: every holder of the terminal has closed it
                    pass
            if self.process.poll() is not None:
                return self.process.returncode
        self.process.kill()
        return self.process.wait()

    def text(self):
        return self.output.decode(errors="replace")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.leader is not None:
            os.close(self.leader)


def wait_for_held(held, seconds=30):
    """The ids a hostile compiler wrote, once there is one."""
    deadline = time.monotonic() + seconds
    while not held_pids(held) and time.monotonic() < deadline:
        time.sleep(0.02)
    assert held_pids(held), "the compiler did not start"
    return held_pids(held)


def at_terminal(tmp_path, held):
    """Compiles in a caller at a terminal: the call returns."""
    caller = TerminalCaller()
    try:
        assert caller.ended() == 0, caller.text()
    finally:
        caller.close()
    assert "outcome returned" in caller.text(), caller.text()
    return float(caller.text().rsplit("after", 1)[1].split()[0])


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


# ---- a caller that is killed ------------------------------------------------------------------

# Each: how the caller, at a terminal with SIGINT at its default action, ends while its compiler
# runs, and the status it ends with.
CALLER_ENDS = {
    "Ctrl-C typed": (lambda caller: caller.type(b"\x03"), -signal.SIGINT),
    "the terminal hung up": (TerminalCaller.hang_up, -signal.SIGHUP),
    "SIGTERM": (lambda caller: os.kill(caller.process.pid, signal.SIGTERM), -signal.SIGTERM),
    "SIGKILL": (lambda caller: os.kill(caller.process.pid, signal.SIGKILL), -signal.SIGKILL),
}


@pytest.mark.parametrize("end, status", CALLER_ENDS.values(), ids=CALLER_ENDS.keys())
def test_the_compiler_ends_with_a_caller_killed_at_a_default_action(wrapper, end, status):
    held = wrapper(SILENT)
    caller = TerminalCaller(sigint="default")
    try:
        compiler = wait_for_held(held)
        end(caller)
        assert caller.ended() == status, caller.text()
        assert wait_until_ended(compiler) == []
    finally:
        caller.close()
        end_all(held_pids(held))


# ---- the terminal's modes ---------------------------------------------------------------------

# A compiler that clears its terminal's echo and Ctrl-C, as line-editing and progress-bar
# libraries do, then answers, fails or hangs; how the call ends, and what is done meanwhile (with
# ISIG cleared, Ctrl-C is a byte: the signal is sent).
CLEARS_MODES = "stty -echo -isig <&2\n"
# A caller in the terminal's background puts the modes back too, and is not stopped for it.
MODES_CLEARED = {
    "then answers": (CLEARS_MODES + 'exec "{real}"\n', "returned", None, "foreground"),
    "then fails": (CLEARS_MODES + "exit 3\n", "RuntimeError", None, "foreground"),
    "then hangs until the caller is interrupted":
        (CLEARS_MODES + SILENT, "KeyboardInterrupt",
         lambda caller, held: wait_for_held(held) and os.kill(caller.process.pid, signal.SIGINT),
         "foreground"),
    "then answers a caller in the background":
        (CLEARS_MODES + 'exec "{real}"\n', "returned", None, "background"),
}


@pytest.mark.parametrize("script, outcome, meanwhile, where", MODES_CLEARED.values(),
                         ids=MODES_CLEARED.keys())
def test_the_terminal_modes_are_put_back_however_the_call_ends(wrapper, script, outcome,
                                                               meanwhile, where):
    held = wrapper(script)
    caller = TerminalCaller(where=where)
    try:
        if meanwhile:
            meanwhile(caller, held)
        assert caller.ended() == 0, caller.text()
    finally:
        caller.close()
        end_all(held_pids(held))
    assert f"outcome {outcome} " in caller.text(), caller.text()
    assert "modes kept True" in caller.text(), caller.text()


# ---- what in the caller's process keeps the compiler from running -----------------------------

def reap_every_child(signum, frame):
    try:
        while os.waitpid(-1, os.WNOHANG)[0] != 0:
            pass
    except ChildProcessError:
        pass


def with_a_reaping_handler(wrapper, lir):
    """Compiles with a SIGCHLD handler that reaps every child, the compiler ending a moment after
    its answer (the handler runs while the call waits)."""
    wrapper('"{real}"\nstatus=$?\nsleep 0.2\nexit $status\n')
    previous = signal.signal(signal.SIGCHLD, reap_every_child)
    try:
        native_compiler.compile(lir, [])
    finally:
        signal.signal(signal.SIGCHLD, previous)


def at_the_open_files_limit(wrapper, lir):
    """Compiles with one descriptor left below the limit of open files."""
    lowest_free = os.dup(0)
    os.close(lowest_free)
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (lowest_free + 1, hard))
    try:
        native_compiler.compile(lir, [])
    finally:
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))


AT_PROCESS_LIMIT = """
import os, resource, sys
import native_compiler
lir = sys.stdin.buffer.read()
if os.geteuid() == 0:  # root is above the limit: the call is made as nobody
    os.setgroups([])
    os.setgid(65534)
    os.setuid(65534)
resource.setrlimit(resource.RLIMIT_NPROC, (0, 0))
native_compiler.compile(lir, [])
"""


def at_the_process_limit(wrapper, lir):
    """Compiles in a fresh process whose user may start no process."""
    done = subprocess.run([sys.executable, "-c", AT_PROCESS_LIMIT], input=lir,
                          capture_output=True, timeout=BOUND_SECONDS / 2,
                          env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
    error = done.stderr.decode(errors="replace")
    assert "RuntimeError: " in error, error
    raise RuntimeError(error.split("RuntimeError: ", 1)[1])


# Each: the call, the message and its cause ({real}: the compiler's path).
CAUSES = {
    "a SIGCHLD handler that reaps every child":
        (with_a_reaping_handler, "fail to compile: No child processes",
         "something else in this process waited for the compiler and took its exit status, as "
         "a SIGCHLD handler that waits for any child does: wait there only for your own "
         "children (waitpid with their ids)"),
    "the limit of open files reached":
        (at_the_open_files_limit, "fail to compile: Too many open files",
         "the compiler's pipes could not be made: this process has as many files open as its "
         "limit allows (ulimit -n): close some, or raise the limit"),
    "the limit of processes reached":
        (at_the_process_limit, "fail to compile: Resource temporarily unavailable",
         "the compiler ({real}) could not be started: the limit of processes is reached "
         "(ulimit -u of this user, or pids.max of its control group): end some, or raise the "
         "limit"),
}


@pytest.mark.parametrize("call, message, cause", CAUSES.values(), ids=CAUSES.keys())
def test_what_keeps_the_compiler_from_running_is_named(wrapper, stored, call, message, cause):
    with pytest.raises(RuntimeError) as raised:
        call(wrapper, stored.bytes["lir"])
    assert str(raised.value).startswith(report(message, cause.format(real=REAL)))
