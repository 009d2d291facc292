import os
import sys

# Tests import the extension modules from the build tree.
_build = os.environ.get("NPU_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build", "release"))
sys.path.insert(0, os.path.join(os.path.abspath(_build), "python"))
_repo_python = os.path.join(os.path.dirname(__file__), "..", "..", "python")
sys.path.insert(0, os.path.abspath(_repo_python))
