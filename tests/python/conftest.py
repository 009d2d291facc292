import faulthandler
import os
import sys

import pytest

# Tests import the extension modules from the build tree.
_build = os.environ.get("NPU_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build", "release"))
sys.path.insert(0, os.path.join(os.path.abspath(_build), "python"))
_repo_python = os.path.join(os.path.dirname(__file__), "..", "..", "python")
sys.path.insert(0, os.path.abspath(_repo_python))

# PyTorch's operator database (torch.testing._internal) imports `expecttest`, which Debian does
# not package; the database needs only its test-case base class and its accept flag.
try:
    import expecttest  # noqa: F401
except ImportError:
    import types
    import unittest
    _expecttest = types.ModuleType("expecttest")
    _expecttest.TestCase = unittest.TestCase
    _expecttest.ACCEPT = False
    sys.modules["expecttest"] = _expecttest


# A copy of the real standard error, taken before output capture takes descriptor 2 over.
_stderr_copy = None


def pytest_configure(config):
    global _stderr_copy
    _stderr_copy = os.fdopen(os.dup(sys.stderr.fileno()), "w")


def pytest_unconfigure(config):
    faulthandler.cancel_dump_traceback_later()
    _stderr_copy.close()


@pytest.fixture
def time_bound():
    """Arms a bound on the test: one still running after the given seconds ends the whole run
    with the stacks of its threads on the real standard error. Nothing less ends a call that
    holds the interpreter lock and never returns."""
    def arm(seconds):
        faulthandler.dump_traceback_later(seconds, exit=True, file=_stderr_copy)

    yield arm
    faulthandler.cancel_dump_traceback_later()
