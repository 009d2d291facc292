"""The one walk of a model's modules and the tensors they hold: in the parameter and buffer
tables and as tensor attributes."""

import torch

# What a tensor held in each of a module's tables is called in a message.
_KINDS = ("parameter", "buffer", "tensor attribute")


def modules_of(model):
    """``model``'s modules, itself first; none for a model that is a plain function."""
    return list(model.modules()) if isinstance(model, torch.nn.Module) else []


def held_tensors(model):
    """``(name, tensor)`` for each distinct tensor held in the parameter and buffer tables or as a
    tensor attribute of ``model``'s modules, named by the first qualified name it is found under.
    A lazy module's uninitialized parameters have no values and are left out."""
    held = {}
    for _, name, value in held_slots(model):
        if id(value) not in held and not torch.nn.parameter.is_lazy(value):
            held[id(value)] = (name, value)
    return list(held.values())


def held_slots(model):
    """``(kind, qualified name, tensor)`` for every tensor in the parameter and buffer tables and
    the attributes of ``model``'s modules, in module order: kind "parameter", "buffer" or
    "tensor attribute"."""
    if not isinstance(model, torch.nn.Module):
        return
    for prefix, module in model.named_modules():
        for kind, table in zip(_KINDS, _tables(module)):
            for name, value in table.items():
                if isinstance(value, torch.Tensor):
                    yield kind, prefix + "." + name if prefix else name, value


def _tables(module):
    return module._parameters, module._buffers, vars(module)


def swap_in(model, originals, replacements):
    """Every slot of ``model``'s modules that holds one of ``originals`` holds the matching
    replacement from now on (a tensor shared by two modules is replaced in both); the swaps made,
    ``(table, name, original)``, for ``put_back``."""
    by_id = {id(original): new for original, new in zip(originals, replacements)}
    swapped = []
    for module in modules_of(model):
        for table in _tables(module):
            for name, value in table.items():
                if id(value) in by_id:
                    swapped.append((table, name, value))
    for table, name, value in swapped:
        table[name] = by_id[id(value)]
    return swapped


def put_back(swapped):
    """Undoes the swaps ``swap_in`` made, latest first."""
    for table, name, value in reversed(swapped):
        table[name] = value
