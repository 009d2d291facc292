"""The torch function mode every run of the caller's code runs under, and the tensors the run
made that outlive it outside the model, left as plain tensors.

The mode passes each call on, but for the calls the trace rewrites (``calls``: the few that
PyTorch's functionalization gets wrong, traced as calls it gets right). Being active, it also keeps
PyTorch's modules on their composite path: without autograd, the attention modules run fused
inference kernels (``aten::_native_multi_head_attention``,
``aten::_transformer_encoder_layer_fwd``) and ``nn.TransformerEncoder`` packs a padded batch into a
nested tensor, kernels outside the accepted set that the model's code never names, and each of
these fast paths is skipped while a torch function mode is active. No module is touched: an
instance's own ``forward`` is what runs.

A forward may keep a tensor it computes where the run's copy of the model does not hold it: a
table a ``functools.lru_cache`` keeps, an activation a hook puts in a module-level dict. make_fx
marks every tensor it sees with its proxy (which keeps the whole trace alive, and which
``copy.deepcopy`` cannot copy), and a functionalized run makes functional wrappers, with which
PyTorch computes nothing outside the trace. So the mode notes every tensor a call makes, and
those still alive when the run ends lose the proxy; a wrapper among them is replaced by the plain
tensor it wraps wherever a dict or a list holds it, and one held elsewhere is named in a
warning."""

import gc
import types
import warnings
import weakref

import torch
from torch.fx.experimental import proxy_tensor
from torch.overrides import TorchFunctionMode

from ..messages import KEPT_WRAPPERS, type_name

_MISSING = object()
# A warning names at most this many of the objects holding wrappers.
_SHOWN_HOLDERS = 3


class TracedCalls(TorchFunctionMode):
    """Passes each call on while ``within`` runs, a call of ``calls`` (the call as the model makes
    it -> the call traced in its place) to its rewrite, and notes each tensor a call returns."""

    def __init__(self, calls):
        super().__init__()
        self._calls = calls
        self._made = []  # weak references, in order

    def __torch_function__(self, func, types_, args=(), kwargs=None):
        result = self._calls.get(func, func)(*args, **(kwargs or {}))
        if isinstance(result, torch.Tensor):
            self._made.append(weakref.ref(result))
        elif isinstance(result, (tuple, list)):
            self._made.extend(weakref.ref(item) for item in result
                              if isinstance(item, torch.Tensor))
        return result

    def within(self, function, *args):
        with self:
            return function(*args)

    def leave_plain(self, escaped):
        """Takes the proxy off every noted tensor still alive; with ``escaped``, replaces the
        functional wrappers among them where dicts and lists hold them, and warns of the
        rest."""
        made, self._made = self._made, []
        wrappers = []
        for ref in made:
            tensor = ref()
            if tensor is None:
                continue
            if torch._is_functional_tensor(tensor):
                wrappers.append(ref)
            else:
                vars(tensor).pop(proxy_tensor.proxy_slot, None)
        if escaped and wrappers:
            _replace_kept_wrappers(wrappers)


def _replace_kept_wrappers(references):
    """Replaces each functional wrapper still alive of ``references`` by the plain tensor it
    wraps in the dicts and lists that hold it; warns naming what holds any other."""
    gc.collect()  # wrappers that only a finished run's cycles held go
    kept = [wrapper for wrapper in (ref() for ref in references) if wrapper is not None]
    if not kept:
        return
    by_id = {id(wrapper): wrapper for wrapper in kept}
    plain = {}  # id of a wrapper -> the tensor it wraps
    holders = [holder for holder in gc.get_referrers(*kept)
               if holder is not kept and holder is not by_id
               and not isinstance(holder, types.FrameType)]
    others = []
    for holder in holders:
        if isinstance(holder, dict):
            entries = list(holder.items())
        elif isinstance(holder, list):
            entries = list(enumerate(holder))
        else:
            others.append(holder)
            continue
        for key, value in entries:
            if by_id.get(id(value), _MISSING) is value:
                if id(value) not in plain:
                    plain[id(value)] = _unwrapped(value)
                holder[key] = plain[id(value)]
    unreplaced = len(kept) - len(plain)
    if unreplaced:
        described = sorted({type_name(type(holder)) for holder in others})
        shown = ", ".join(described[:_SHOWN_HOLDERS]) if described else \
            "objects the trace cannot see into, such as a functools.lru_cache"
        warnings.warn(KEPT_WRAPPERS.format(count=unreplaced, holders=shown), stacklevel=2)


def _unwrapped(wrapper):
    torch._sync(wrapper)
    plain = torch._from_functional_tensor(wrapper)
    vars(plain).pop(proxy_tensor.proxy_slot, None)
    return plain
