"""The model's own tensors checked to lie in host memory before anything is traced.

The compiler reads parameters, buffers and tensor attributes in place from their storage, which
only a strided CPU tensor has. Left to the trace, a tensor elsewhere (on the meta device or a
GPU, or of a sparse or MKL-DNN layout) fails inside PyTorch with a message that names no tensor
("Expected all tensors to be on the same device ...") or reaches the import under the trace's
name for it. So each is refused here by its qualified name, in the words the compiler uses for an
input off the host. A lazy module's uninitialized parameters are not refused: the first run
materializes them. The example inputs are the caller's to check (the compiler does)."""

import torch

from ..messages import OFF_HOST, NOT_STRIDED
from .model_state import held_slots


def refuse_tensors_off_host(model):
    """Raises ValueError naming the first parameter, buffer or tensor attribute of ``model``'s
    modules that is not a strided CPU tensor."""
    for kind, name, tensor in held_slots(model):
        if torch.nn.parameter.is_lazy(tensor):
            continue
        what = f"{kind} `{name}`"
        if tensor.device.type != "cpu":
            raise ValueError(OFF_HOST.format(what=what, device=tensor.device.type))
        if tensor.layout != torch.strided:
            raise ValueError(NOT_STRIDED.format(what=what,
                                                layout=str(tensor.layout).removeprefix("torch.")))
