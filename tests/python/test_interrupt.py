"""Ctrl-C while the external compiler runs: a signal sent to this process while compile (or the
version query) waits on a slow compiler ends the call within moments with the exception the
signal's handler raised, the child's whole process group killed, the child reaped and its working
directory removed.

compile holds the interpreter lock while the compiler runs, so no Python thread of this process
could send the signal: another process sends it, as a terminal's Ctrl-C or a notebook's
interrupt does."""
import os
import signal
import subprocess
import time

import pytest

import native_compiler
from test_compiler_answers import alive, wait_until_ended
from test_external_compile import STANDIN_BIN, small_model, standin  # noqa: F401 (fixture)

# The slow child turns into a long sleep; a call that ignored the signal would wait this long.
SLEEP_SECONDS = 60
PROMPT_SECONDS = 2

WRAPPER = """#!/bin/sh
echo $$ >> "{started}"
if [ "$(wc -l < "{started}")" -eq {slow_run} ]; then exec sleep {sleep}; fi
exec "{real}"
"""


class Slowed(Exception):
    pass


@pytest.fixture
def slow_compiler(standin, tmp_path, monkeypatch):  # noqa: F811
    """Puts a wrapper first on the search path that runs the stand-in, except for the run
    numbered `slow_run`, which sleeps; returns a function that sets that number."""
    wrapper_dir = tmp_path / "wrapper"
    wrapper_dir.mkdir()
    started = tmp_path / "started"
    monkeypatch.setenv("PATH", f"{wrapper_dir}:{os.environ['PATH']}")

    def slow_on(run):
        program = wrapper_dir / "velmora-compiler-bridge"
        program.write_text(WRAPPER.format(started=started, slow_run=run, sleep=SLEEP_SECONDS,
                                          real=STANDIN_BIN / "velmora-compiler-bridge"))
        program.chmod(0o755)
        return started

    return slow_on


SENDER = """
until [ -f "{started}" ] && [ "$(wc -l < "{started}")" -ge {run} ]; do sleep 0.02; done
sleep 0.3
date +%s.%N > "{sent}"
kill -{signal} {pid}
"""


def signal_when_started(started, run, signum, sent):
    """Another process that, once the slow child has started, writes the time to `sent` and
    sends `signum` to this process."""
    script = SENDER.format(started=started, run=run, sent=sent, pid=os.getpid(),
                           signal=signal.Signals(signum).name[3:])
    return subprocess.Popen(["sh", "-c", script])


def assert_gone(pid):
    with pytest.raises(ProcessLookupError):
        os.kill(pid, 0)


def raise_slowed(signum, frame):
    raise Slowed()


def compile_edf(tmp_path):
    return native_compiler.compile(*small_model(), dump_tag="t", dump_path=str(tmp_path / "dump"))


@pytest.mark.parametrize("call, slow_run, signum, handler, exception", [
    # The first run is the version query, the second the first stage's compile.
    (compile_edf, 1, signal.SIGINT, signal.default_int_handler, KeyboardInterrupt),
    (compile_edf, 2, signal.SIGINT, signal.default_int_handler, KeyboardInterrupt),
    (lambda tmp_path: native_compiler.compiler_version(), 1, signal.SIGINT,
     signal.default_int_handler, KeyboardInterrupt),
    # Whatever a handler raises ends the call the same way.
    (compile_edf, 2, signal.SIGUSR1, raise_slowed, Slowed),
], ids=["version query of compile", "compile", "compiler_version", "another handler"])
def test_a_signal_ends_the_wait_on_the_compiler(slow_compiler, standin, tmp_path,  # noqa: F811
                                                call, slow_run, signum, handler, exception):
    started = slow_compiler(slow_run)
    sent = tmp_path / "sent"
    previous = signal.signal(signum, handler)
    try:
        sender = signal_when_started(started, slow_run, signum, sent)
        with pytest.raises(exception):
            call(tmp_path)
        ended = time.time()
        assert sender.wait(timeout=10) == 0
    finally:
        signal.signal(signum, previous)
    assert ended - float(sent.read_text()) < PROMPT_SECONDS
    pids = [int(pid) for pid in started.read_text().split()]
    assert len(pids) == slow_run
    for pid in pids:
        assert_gone(pid)
    # Nothing was copied from the working directory; the fixture checks that it is gone.
    assert not list(tmp_path.glob("dump/t.standin*"))


# A wrapper that runs the long work in a child of its own, as a script pinning a compiler's version
# runs the real one: both write their ids, the wrapper first.
GROUP_WRAPPER = """#!/bin/sh
echo $$ >> "{started}"
sh -c 'echo $$ >> "{started}"; exec sleep {sleep}'
"""


def live_group_members(group):
    members = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except (FileNotFoundError, ProcessLookupError):
                continue
            if int(fields[2]) == group and fields[0] not in ("Z", "X"):
                members.append(int(entry))
    return members


def test_a_signal_ends_every_process_the_compiler_started(standin, tmp_path,  # noqa: F811
                                                         monkeypatch):
    wrapper_dir = tmp_path / "wrapper"
    wrapper_dir.mkdir()
    started = tmp_path / "started"
    program = wrapper_dir / "velmora-compiler-bridge"
    program.write_text(GROUP_WRAPPER.format(started=started, sleep=SLEEP_SECONDS))
    program.chmod(0o755)
    monkeypatch.setenv("PATH", f"{wrapper_dir}:{os.environ['PATH']}")
    sent = tmp_path / "sent"
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        sender = signal_when_started(started, 2, signal.SIGINT, sent)
        with pytest.raises(KeyboardInterrupt):
            native_compiler.compiler_version()
        ended = time.time()
        assert sender.wait(timeout=10) == 0
        wrapper, worker = [int(pid) for pid in started.read_text().split()]
        assert ended - float(sent.read_text()) < PROMPT_SECONDS
        assert_gone(wrapper)
        # The worker was killed with its group; its new parent reaps it.
        assert wait_until_ended([worker]) == []
        assert live_group_members(wrapper) == []
    finally:
        signal.signal(signal.SIGINT, previous)
        for pid in [int(pid) for pid in started.read_text().split()] if started.exists() else []:
            if alive(pid):
                os.kill(pid, signal.SIGKILL)
