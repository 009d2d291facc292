"""Keeps PyTorch's modules on their composite path while a model is traced.

Without autograd, PyTorch's attention modules run fused inference kernels
(``aten::_native_multi_head_attention``, ``aten::_transformer_encoder_layer_fwd``) and
``nn.TransformerEncoder`` packs a padded batch into a nested tensor: kernels outside the accepted
set, which the model's code never names. Each of these fast paths is skipped when an argument
overrides ``__torch_function__``, and an active torch function mode counts as such an override;
so every trace runs under a mode that passes each call on unchanged, but for the few in-place
calls that PyTorch's functionalization gets wrong, which it traces as calls it gets right (see
``in_place_calls``). No module is touched: an instance's own ``forward`` is what runs."""

from torch.overrides import TorchFunctionMode

from .in_place_calls import REWRITTEN_CALLS


class CompositePath(TorchFunctionMode):
    def __torch_function__(self, func, types, args=(), kwargs=None):
        return REWRITTEN_CALLS.get(func, func)(*args, **(kwargs or {}))
