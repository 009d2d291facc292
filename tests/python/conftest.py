import os
import sys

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
