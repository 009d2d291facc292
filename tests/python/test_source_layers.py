"""Includes run one way only. Between components: a component includes the components it may
depend on (docs/ARCHITECTURE.md), and the ones those may, never one above it; the bindings in
python/ are the top, included by none. Inside a component: a file includes headers of its own
folder and of the folders listed before it, never of a folder listed after it."""
import pathlib
import re

import pytest

SRC = pathlib.Path(__file__).resolve().parents[2] / "src"

# What each component may include directly, besides itself; an entry with a slash is one header.
DEPENDS = {
    "base": [],
    "config": ["base"],
    "isa": ["base", "config"],
    "utils": ["base", "config"],
    "alu": ["base", "config"],
    "ir_common": ["base", "utils", "config", "alu", "fx/sym_expr.h"],
    "tu": ["base", "config", "alu", "isa", "utils", "ir_common"],
    "aten": ["ir_common"],
    "ir": ["aten", "ir_common", "isa", "tu", "utils", "config", "base"],
    "preprocess": ["ir", "aten", "ir_common", "utils", "base"],
    "container": ["ir"],
    "bridge": ["base", "container"],
    "fx": ["base", "pyutil/interrupts.h"],
    "pyutil": ["base"],
    "torch_import": ["fx", "ir", "preprocess", "aten", "ir_common", "base", "pyutil"],
    "driver": ["torch_import", "bridge", "container", "ir", "base", "pyutil"],
}
DEPENDS["python"] = sorted(DEPENDS)

# Folders of a component, lowest first.
LAYERS = {
    "ir_common": ["symbolic", "types", "axes", "shapes", "multi_shape", "tensor"],
}

INCLUDE = re.compile(r'^#include "([a-z_]+)/([a-z_./]+)"', re.M)


def reachable(component):
    seen, todo = set(), list(DEPENDS[component])
    while todo:
        entry = todo.pop()
        if entry not in seen:
            seen.add(entry)
            todo.extend(DEPENDS.get(entry, []))
    return seen


def sources(root):
    return [p for p in sorted(root.rglob("*")) if p.suffix in (".h", ".cc")]


def test_every_component_has_its_place():
    assert sorted(p.name for p in SRC.iterdir() if p.is_dir()) == sorted(DEPENDS)


@pytest.mark.parametrize("component", sorted(DEPENDS))
def test_includes_run_down_the_components(component):
    allowed = reachable(component)
    upward = []
    for path in sources(SRC / component):
        for comp, rest in INCLUDE.findall(path.read_text()):
            if comp in DEPENDS and comp != component and comp not in allowed \
                    and f"{comp}/{rest}" not in allowed:
                upward.append(f"{path.relative_to(SRC)} includes {comp}/{rest}")
    assert upward == []


@pytest.mark.parametrize("component", sorted(LAYERS))
def test_includes_run_down_the_layers(component):
    order = LAYERS[component]
    root = SRC / component
    assert sorted(p.name for p in root.iterdir() if p.is_dir()) == sorted(order)
    upward = []
    for folder in order:
        for path in sources(root / folder):
            for comp, rest in INCLUDE.findall(path.read_text()):
                target = rest.split("/")[0]
                if comp == component and order.index(target) > order.index(folder):
                    upward.append(f"{path.relative_to(SRC)} includes {comp}/{target}")
    assert upward == []


def test_no_file_lies_outside_the_folders():
    for component in LAYERS:
        loose = [p.name for p in (SRC / component).iterdir() if p.suffix in (".h", ".cc")]
        assert loose == [], component


def documented_dependencies():
    """The "may include" column of the component table in docs/ARCHITECTURE.md."""
    text = (SRC.parent / "docs" / "ARCHITECTURE.md").read_text()
    section = text.split("\n## Components and their dependencies\n", 1)[1].split("\n## ", 1)[0]
    rows = {}
    for line in section.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) >= 3 and re.fullmatch(r"`[a-z_]+`", cells[0]):
            rows[cells[0].strip("`")] = cells[2]
    return rows


def test_the_architecture_document_lists_the_same_dependencies():
    rows = documented_dependencies()
    assert sorted(rows) == sorted(DEPENDS)
    for component, cell in rows.items():
        if component == "python":
            assert cell == "every component"
        else:
            assert sorted(re.findall(r"`([a-z_./]+)`", cell)) == sorted(DEPENDS[component]), component
