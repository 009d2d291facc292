"""Keeps PyTorch's modules on their composite path while a model is traced.

Without autograd, PyTorch's attention modules run fused inference kernels
(``aten::_native_multi_head_attention``, ``aten::_transformer_encoder_layer_fwd``) and
``nn.TransformerEncoder`` packs a padded batch into a nested tensor: kernels outside the accepted
set, which the model's code never names. Each of these fast paths is skipped when an argument
overrides ``__torch_function__``, and an active torch function mode counts as such an override;
so every trace runs under a mode that passes each call on unchanged. No module is touched: an
instance's own ``forward`` is what runs."""

from torch.overrides import TorchFunctionMode


class CompositePath(TorchFunctionMode):
    def __torch_function__(self, func, types, args=(), kwargs=None):
        return func(*args, **(kwargs or {}))
