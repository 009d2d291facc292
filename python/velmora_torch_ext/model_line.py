"""The model's own line that an error or a call comes from, for the messages that name it."""

import os
import traceback

import functorch
import torch

_OWN = os.path.dirname(__file__) + os.sep
_LIBRARIES = tuple(os.path.dirname(package.__file__) + os.sep
                   for package in (torch, functorch)) + (_OWN,)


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
