"""The checked-in tables of what PyTorch computes for aten operators are what their generators
draw today: the output sizes (tests/aten/infer/torch_shapes.json) and the output element types
(tests/aten/torch_result_types.json). A change to a generator or to PyTorch shows here; the C++
inference and type rule are checked against the tables by aten_tests."""

import importlib.util
import os

import pytest

_ATEN_TESTS = os.path.join(os.path.dirname(__file__), "..", "aten")
GENERATORS = {
    "output sizes": os.path.join(_ATEN_TESTS, "infer", "gen_torch_shapes.py"),
    "result types": os.path.join(_ATEN_TESTS, "gen_torch_result_types.py"),
}


def load_generator(path):
    spec = importlib.util.spec_from_file_location(os.path.basename(path)[:-3], path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


@pytest.mark.parametrize("table", list(GENERATORS))
def test_checked_in_table_matches_torch(table):
    generator = load_generator(GENERATORS[table])
    with open(generator.TABLE) as f:
        checked_in = f.read()
    assert generator.render(generator.build_rows()) == checked_in, (
        f"regenerate with /usr/bin/python3 {os.path.relpath(GENERATORS[table])}")
