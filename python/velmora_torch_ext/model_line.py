"""The model's own line that an error or a call comes from, and the module it was in, for the
messages that name them."""

import os
import traceback

import functorch
import torch

_OWN = os.path.dirname(__file__) + os.sep
_TORCH = tuple(os.path.dirname(package.__file__) + os.sep for package in (torch, functorch))
_LIBRARIES = _TORCH + (_OWN,)


def raised_at(error):
    """The text ", at FILE:LINE in FUNCTION" naming the model's own line that ``error`` was raised
    under; empty when no frame outside the libraries is left."""
    return _last_own(traceback.extract_tb(error.__traceback__))


def called_at():
    """The same text for the model's own line that the running call comes from: of the frames
    below the stand-in's entry, since those above it are the caller's."""
    frames = traceback.extract_stack()
    entry = next((i for i, frame in enumerate(frames) if frame.filename.startswith(_OWN)),
                 len(frames))
    return _last_own(frames[entry:])


def _last_own(frames):
    # A name in angle brackets ("<string>") is code the libraries generate, in no file.
    own = [frame for frame in frames
           if not frame.filename.startswith(_LIBRARIES) and not frame.filename.startswith("<")]
    return f", at {own[-1].filename}:{own[-1].lineno} in {own[-1].name}" if own else ""


def raised_in_torch(error):
    """Whether ``error`` was raised by PyTorch's own code (its last frame is PyTorch's or
    functorch's), rather than by the model's or the tracer's."""
    frames = traceback.extract_tb(error.__traceback__)
    return bool(frames) and frames[-1].filename.startswith(_TORCH)


def raised_in_module(error, model):
    """The text "in module `NAME` (TYPE)" naming the innermost submodule of ``model`` whose code
    ``error`` was raised under; empty when there is none (the model itself does not count)."""
    names = {id(module): name for name, module in model.named_modules() if name} \
        if isinstance(model, torch.nn.Module) else {}
    frame, innermost = error.__traceback__, None
    while frame is not None:
        held = frame.tb_frame.f_locals.get("self")
        if id(held) in names and isinstance(held, torch.nn.Module):
            innermost = held
        frame = frame.tb_next
    if innermost is None:
        return ""
    return f"in module `{names[id(innermost)]}` ({type(innermost).__name__})"
