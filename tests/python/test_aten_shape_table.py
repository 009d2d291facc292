"""The checked-in table of PyTorch output sizes (tests/aten/infer/torch_shapes.json) is what the
generator draws today: a change to the generator or to PyTorch shows here, and the C++ inference
is checked against the table by aten_tests."""

import importlib.util
import os

_GENERATOR = os.path.join(os.path.dirname(__file__), "..", "aten", "infer", "gen_torch_shapes.py")


def load_generator():
    spec = importlib.util.spec_from_file_location("gen_torch_shapes", _GENERATOR)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def test_checked_in_table_matches_torch():
    generator = load_generator()
    with open(generator.TABLE) as f:
        checked_in = f.read()
    assert generator.render(generator.build_rows()) == checked_in, (
        "regenerate with /usr/bin/python3 tests/aten/infer/gen_torch_shapes.py")
