"""The folders of a component include one way only: a file includes headers of its own folder
and of the folders listed before it, never of a folder listed after it."""
import pathlib
import re

import pytest

SRC = pathlib.Path(__file__).resolve().parents[2] / "src"

# Lowest first.
LAYERS = {
    "ir_common": ["symbolic", "types", "axes", "shapes", "multi_shape", "tensor"],
}

INCLUDE = re.compile(r'^#include "([a-z_]+)/([a-z_]+)/', re.M)


@pytest.mark.parametrize("component", sorted(LAYERS))
def test_includes_run_down_the_layers(component):
    order = LAYERS[component]
    root = SRC / component
    assert sorted(p.name for p in root.iterdir() if p.is_dir()) == sorted(order)
    upward = []
    for folder in order:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cc"):
                continue
            for comp, target in INCLUDE.findall(path.read_text()):
                if comp == component and order.index(target) > order.index(folder):
                    upward.append(f"{path.relative_to(SRC)} includes {comp}/{target}")
    assert upward == []


def test_no_file_lies_outside_the_folders():
    for component in LAYERS:
        loose = [p.name for p in (SRC / component).iterdir() if p.suffix in (".h", ".cc")]
        assert loose == [], component
