"""Compiled DFGs compute what their models compute: each model's eager outputs against the
outputs of its DFG run by the reference executor, on the same inputs. The small modules stress
the import (in-place writes, views, repeated operands, outputs that are inputs, multi-output
operators, writes into the model's own tensors); the real models are the torchvision classifiers
CI can afford, at 64x64."""

import json
import struct

import pytest
import torch
import torchvision

import native_compiler
from dfg_executor import ExecutionError, read_dfg, run
from differential import Lambda, assert_matches_eager, attribute, executed_outputs


def randn(*sizes):
    return torch.randn(*sizes)


def read_before_in_place_add(x):
    y = x * 2
    z = y + 1          # reads y before the write below
    y.add_(3)
    return z, y * 5


def read_before_in_place_mul_and_relu(x):
    y = x * 2
    z = y + 1
    y.mul_(-3)
    y.relu_()
    return z, y * 5


def read_before_in_place_copy(x):
    y = x * 2
    z = y + 1
    y.copy_(x + 10)
    return z, y


def in_place_index_put(x):
    y = x * 1
    y.index_put_((torch.tensor([0, 2]),), torch.tensor(7.0))
    return y


def slice_assigned(x):
    y = x.clone()
    y[:, 1:] = 0.5
    return y


def view_written_in_place(x):
    y = x * 1
    y[0].add_(1)
    y.view(-1)[1:3].mul_(4)
    return y


def view_read_after_base_written(x):
    y = x * 1
    v = y.view(-1)
    y.add_(1)
    return v * 1


def view_taken_before_base_written_returned(x):
    y = x * 1
    v = y.view(-1)     # returned after its base, so it must show the write
    y.add_(1)
    return y, v


def views_of_input_written_returned(x):
    v = x.view(-1)
    v[1:].add_(1)
    x[0].mul_(2)
    return x, v, v[::2]


def outputs_aliasing_each_other_written(x):
    y = x * 2
    a = y[0]
    b = y.t()
    a.mul_(3)
    return b, a, y


def input_written_in_place(x):
    x.add_(1)
    return x * 2


def input_written_returned(x):
    x.mul_(2)
    return x


def input_written_through_view_returned(x):
    x[:, 1].add_(5)
    return x


class ParameterReturned(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.w = torch.nn.Parameter(torch.randn(2, 3), requires_grad=False)

    def forward(self, x):
        return self.w, x + self.w


def input_row_written(x):
    x[0].add_(1)
    return x * 2


def multi_output_operators(x):
    values, indices = torch.max(x, 1)
    top, top_indices = torch.topk(x, 2, dim=1)
    first, second = torch.split(x, [1, 2], dim=1)
    a, b, c = torch.chunk(x, 3, dim=1)
    return values * 2, indices, top, top_indices, first + second.sum(1, keepdim=True), a - c, b


def reductions(x):
    return (x.sum(1), x.sum(1, keepdim=True), x.mean((0, 2)), x.mean(2, keepdim=True),
            x.amax(1), x.amin((1, 2), keepdim=True), x.var(1), torch.argmax(x, 2))


def cat_and_stack_of_views(x):
    return (torch.cat([x[:, :1], x.t()[:1].t(), x[:, 1:]], dim=1),
            torch.stack([x[0], x[1], x[1]]), torch.cat([x.view(-1), x.permute(1, 0).reshape(-1)]))


class Attention(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.qkv = torch.nn.Linear(16, 48)
        self.out = torch.nn.Linear(16, 16)

    def forward(self, x):
        q, k, v = self.qkv(x).chunk(3, dim=-1)
        scores = torch.softmax(q @ k.transpose(-2, -1) / 4.0, dim=-1)
        return self.out(scores @ v) + x


def conv_net():
    return torch.nn.Sequential(
        torch.nn.Conv2d(3, 8, 3, padding=1), torch.nn.BatchNorm2d(8), torch.nn.ReLU(),
        torch.nn.MaxPool2d(2), torch.nn.Conv2d(8, 4, 3, stride=2, bias=False),
        torch.nn.BatchNorm2d(4), torch.nn.Flatten(), torch.nn.Linear(16, 5))


class SegmentationHead(torch.nn.Module):
    """A segmentation decoder's shape: features at a quarter of the input's size, brought back
    to it by bilinear upsampling and added to a nearest-upsampled skip path."""

    def __init__(self):
        super().__init__()
        self.features = torch.nn.Sequential(torch.nn.Conv2d(3, 4, 3, stride=2, padding=1),
                                            torch.nn.ReLU(), torch.nn.MaxPool2d(2))
        self.skip = torch.nn.Conv2d(3, 4, 1, stride=2)

    def forward(self, x):
        features = torch.nn.functional.interpolate(self.features(x), size=x.shape[-2:],
                                                   mode="bilinear", align_corners=False)
        return features + torch.nn.functional.interpolate(self.skip(x), scale_factor=2.0)


def embedding_bag_of(weight):
    """A summing EmbeddingBag over the weight given (a transposed one is read through strides)."""
    bag = torch.nn.EmbeddingBag(*weight.shape, mode="sum").to(weight.dtype)
    bag.weight = torch.nn.Parameter(weight)
    return bag


def bag_indices():
    return [torch.randint(0, 10, (6,)), torch.tensor([0, 2, 4])]


def with_random_statistics(model, low_variance=0.5, high_variance=2):
    # Batch norm with its initial statistics is the identity; other ones show a wrong fold.
    for module in model.modules():
        if isinstance(module, torch.nn.BatchNorm2d):
            module.running_mean.uniform_(-1, 1)
            module.running_var.uniform_(low_variance, high_variance)
    return model.eval()


def channels_last(*sizes):
    return torch.randn(*sizes).to(memory_format=torch.channels_last)


SMALL_MODULES = {
    "read_before_in_place_add": (Lambda(read_before_in_place_add), [randn(2, 3)]),
    "read_before_in_place_mul_and_relu": (Lambda(read_before_in_place_mul_and_relu),
                                          [randn(2, 3)]),
    "read_before_in_place_copy": (Lambda(read_before_in_place_copy), [randn(2, 3)]),
    "in_place_index_put": (Lambda(in_place_index_put), [randn(4, 3)]),
    # A number copied in: the executor passes it to aten::copy as a tensor, as eager does.
    "number_copied_into_floats": (Lambda(lambda x: (x * 2).copy_(3)), [randn(2, 3)]),
    "float_copied_into_integers": (Lambda(lambda i: (i * 2).copy_(2.75)),
                                   [torch.randint(-5, 5, (2, 3))]),
    "slice_assigned": (Lambda(slice_assigned), [randn(2, 3)]),
    "view_written_in_place": (Lambda(view_written_in_place), [randn(2, 3)]),
    "view_read_after_base_written": (Lambda(view_read_after_base_written), [randn(2, 3)]),
    "view_taken_before_base_written_returned": (Lambda(view_taken_before_base_written_returned),
                                                [randn(2, 3)]),
    "views_of_input_written_returned": (Lambda(views_of_input_written_returned), [randn(3, 4)]),
    "outputs_aliasing_each_other_written": (Lambda(outputs_aliasing_each_other_written),
                                            [randn(3, 4)]),
    "input_written_in_place": (Lambda(input_written_in_place), [randn(2, 3)]),
    "input_written_returned": (Lambda(input_written_returned), [randn(2, 3)]),
    "input_written_through_view_returned": (Lambda(input_written_through_view_returned),
                                            [randn(3, 4)]),
    "input_row_written": (Lambda(input_row_written), [randn(3, 4)]),
    "same_operand_twice": (Lambda(lambda x: x * x + x), [randn(2, 3)]),
    "input_returned_last": (Lambda(lambda x: (x + 1, x)), [randn(2, 3)]),
    "input_returned_first": (Lambda(lambda x: (x, x + 1)), [randn(2, 3)]),
    "input_unused": (Lambda(lambda x, y: y + 1), [randn(2, 3), randn(2, 3)]),
    "parameter_returned": (ParameterReturned(), [randn(2, 3)]),
    # Views returned as they are: an offset or a stride lost on the way shows here.
    "input_sliced_returned": (Lambda(lambda x: x[:, 1:]), [randn(3, 4)]),
    "input_transposed_returned": (Lambda(lambda x: x.t()), [randn(3, 4)]),
    "computed_sliced_returned": (Lambda(lambda x: ((x * 2)[:, 1:], (x + 1)[1:, ::2])),
                                 [randn(3, 4)]),
    "computed_transposed_returned": (Lambda(lambda x: ((x * 2).t(), (x + 1)[:3, :3].t())),
                                     [randn(3, 4)]),
    "two_inputs_tuple": (Lambda(lambda x, y: (y * 2 + x, y * 2, x - y)), [randn(2, 3),
                                                                          randn(2, 3)]),
    "multi_output_operators": (Lambda(multi_output_operators), [randn(4, 3)]),
    "broadcasting": (Lambda(lambda x, y: (x + y, x * y - 1, torch.where(x > y, x, y))),
                     [randn(2, 3, 1), randn(3, 4)]),
    "integers": (Lambda(lambda i: (i * 3 + 1, i % 4, i > 2, torch.argmax(i, 1), i.sum(0))),
                 [torch.randint(-10, 10, (3, 5))]),
    "reductions": (Lambda(reductions), [randn(2, 3, 4)]),
    "cat_and_stack_of_views": (Lambda(cat_and_stack_of_views), [randn(2, 3)]),
    "attention": (Attention().eval(), [randn(2, 5, 16)]),
    "conv_net_with_batch_norm": (with_random_statistics(conv_net()), [randn(2, 3, 12, 12)]),
    "segmentation_head": (SegmentationHead().eval(), [randn(1, 3, 12, 16)]),
    # Variances near eps (1e-5): a lost or misplaced eps changes the result by about half.
    "batch_norm_variances_near_eps": (
        with_random_statistics(torch.nn.Sequential(torch.nn.Conv2d(3, 4, 3),
                                                   torch.nn.BatchNorm2d(4)), 0.5e-5, 2e-5),
        [randn(2, 3, 6, 6)]),
    # Inputs laid out otherwise than contiguously reach the DFG in their memory order.
    "transposed_input": (Lambda(lambda x: x.abs()), [randn(3, 4).t()]),
    "transposed_square_input": (Lambda(lambda x: x.abs() + x[0]), [randn(3, 3).t()]),
    "input_with_gaps": (Lambda(lambda x: x.abs()), [randn(3, 8)[:, 1::2]]),
    # Gapped inputs that end where their storage ends: the DFG may read no element past the
    # view's last one, and elements spaced apart stay spaced apart when the axes are permuted.
    "input_sliced_at_its_end": (Lambda(lambda x: x.abs()), [randn(3, 4)[:, 1:]]),
    "input_sliced_at_its_end_in_a_middle_axis": (Lambda(lambda x: x.abs()),
                                                 [randn(2, 4, 3)[:, 1:]]),
    "transposed_input_sliced_at_its_end": (Lambda(lambda x: x.abs()), [randn(4, 4)[:, 1:].t()]),
    "input_of_every_second_element_sliced_at_its_end": (Lambda(lambda x: x.abs()),
                                                        [randn(3, 8)[:, 1:5:2]]),
    "transposed_input_of_every_second_element": (Lambda(lambda x: x.abs()),
                                                 [randn(3, 8)[:, ::2].t()]),
    "channels_last_conv_net": (with_random_statistics(conv_net()), [channels_last(2, 3, 12, 12)]),
    # Kernels that read their operands' memory see the layout the DFG declares: a gapped index
    # tensor made dense, a transposed input permuted back into a dense tensor.
    "embedding_bag_of_gapped_indices": (torch.nn.EmbeddingBag(10, 3, mode="sum"),
                                        [torch.randint(0, 10, (12,))[::2],
                                         torch.tensor([0, 2, 4])]),
    "group_norm_of_transposed_input": (torch.nn.GroupNorm(2, 4), [randn(5, 4, 3).transpose(0, 2)]),
    # PyTorch sums float32 bags read through strides on its slow path, whose offset2bag it fills.
    "embedding_bag_of_transposed_float32_weight": (embedding_bag_of(randn(3, 10).t()),
                                                   bag_indices()),
    "embedding_bag_of_transposed_float64_weight": (embedding_bag_of(randn(3, 10).double().t()),
                                                   bag_indices()),
    "embedding_bag_of_gapped_float32_per_sample_weights": (
        torch.nn.EmbeddingBag(10, 3, mode="sum"), bag_indices() + [torch.rand(12)[::2]]),
    "embedding_bag_of_gapped_float64_per_sample_weights": (
        torch.nn.EmbeddingBag(10, 3, mode="sum").double(),
        bag_indices() + [torch.rand(12).double()[::2]]),
}


@pytest.mark.parametrize("name", list(SMALL_MODULES))
def test_small_module_matches_eager(name):
    torch.manual_seed(0)
    model, inputs = SMALL_MODULES[name]
    assert_matches_eager(model, inputs)


def bfloat16(*sizes):
    return torch.randn(*sizes).bfloat16()


# PyTorch's CPU kernels round a bfloat16 product by its operands' layouts, so the DFG matches
# eager bit for bit only where the executor passes each product the layouts eager passed it:
# one DFG serves both the transposed weight and the one the model made dense itself.
BFLOAT16_PRODUCTS = {
    "attention_score": (Lambda(lambda q, k: q @ k.transpose(-1, -2)),
                        [bfloat16(2, 2, 12, 16), bfloat16(2, 2, 12, 16)]),
    "einsum_over_a_shared_last_axis": (Lambda(lambda a, b: torch.einsum("bij,bkj->bik", a, b)),
                                       [bfloat16(4, 12, 16), bfloat16(4, 12, 16)]),
    "mm_of_a_transposed_weight": (Lambda(lambda a, w: torch.mm(a, w.t())),
                                  [bfloat16(24, 64), bfloat16(24, 64)]),
    "mm_of_a_transposed_weight_made_dense": (Lambda(lambda a, w: torch.mm(a, w.t().contiguous())),
                                             [bfloat16(24, 64), bfloat16(24, 64)]),
}


@pytest.mark.parametrize("name", list(BFLOAT16_PRODUCTS))
def test_bfloat16_product_matches_eager_bit_for_bit(name):
    model, inputs = BFLOAT16_PRODUCTS[name]
    assert_matches_eager(model, inputs, rtol=0, atol=0)


class StateWriter(torch.nn.Module):
    """Runs `forward(module, x)` on a module holding a buffer `buf`, a parameter `weight` and a
    tensor attribute `stats` that is no buffer: forwards that write them in place."""

    def __init__(self, forward, buffer_sizes=(4,)):
        super().__init__()
        self.body = forward
        self.register_buffer("buf", torch.rand(*buffer_sizes))
        self.weight = torch.nn.Parameter(torch.rand(2, 4))
        self.stats = torch.rand(4)

    def forward(self, x):
        return self.body(self, x)


def buffer_average_updated(m, x):
    m.buf.mul_(0.9).add_(x.mean(0))
    return x * m.buf


def buffer_updated_twice_read_between(m, x):
    m.buf.mul_(0.9).add_(x.mean(0))
    y = x * m.buf
    m.buf.mul_(0.9).add_(x.mean(0))
    return y + m.buf


def buffer_row_assigned(m, x):
    m.buf[0] = x.mean(0)
    return m.buf * 2, x + m.buf[1]


def buffer_element_assigned(m, x):
    m.buf[0] = x[0, 0]
    return x * m.buf


def buffer_written_through_flat_view(m, x):
    m.buf.view(-1).add_(x[0])
    return x * m.buf.view(-1)


def buffer_slice_written(m, x):
    m.buf[:, 1:].mul_(2)
    return x[:2] * m.buf


def buffer_written_returned(m, x):
    return m.buf.mul_(2).add_(x.mean(0))


def buffer_reassigned_a_view_then_written(m, x):
    m.buf = m.buf.view(-1)
    m.buf[0:2].add_(x[0, :2])
    return x * m.buf


def parameter_row_written(m, x):
    m.weight[0].add_(x.mean(0))
    return x @ m.weight.t()


def parameter_data_row_assigned(m, x):
    m.weight.data[0] = x.mean(0)
    return x @ m.weight.t()


def tensor_attribute_updated(m, x):
    m.stats.mul_(0.9).add_(x.mean(0))
    return x * m.stats


class SharedBuffer(torch.nn.Module):
    """One tensor registered as a buffer of two submodules: written through one, read through
    the other."""

    def __init__(self):
        super().__init__()
        self.writer, self.reader = torch.nn.Module(), torch.nn.Module()
        shared = torch.rand(4)
        self.writer.register_buffer("buf", shared)
        self.reader.register_buffer("buf", shared)

    def forward(self, x):
        self.writer.buf.mul_(0.5).add_(x.mean(0))
        return x * self.reader.buf


# Models whose forward writes their own tensors in place, in ways only a functionalized trace
# keeps. Their DFG computes what their first eager call returns.
STATE_WRITING_MODULES = {
    "buffer_average_updated": StateWriter(buffer_average_updated),
    "buffer_updated_twice_read_between": StateWriter(buffer_updated_twice_read_between),
    "buffer_row_assigned": StateWriter(buffer_row_assigned, (2, 4)),
    "buffer_element_assigned": StateWriter(buffer_element_assigned),
    "buffer_written_through_flat_view": StateWriter(buffer_written_through_flat_view, (2, 2)),
    "buffer_slice_written": StateWriter(buffer_slice_written, (2, 4)),
    "buffer_written_returned": StateWriter(buffer_written_returned),
    "buffer_reassigned_a_view_then_written": StateWriter(buffer_reassigned_a_view_then_written),
    "buffer_shared_by_two_modules": SharedBuffer(),
    "parameter_row_written": StateWriter(parameter_row_written),
    "parameter_data_row_assigned": StateWriter(parameter_data_row_assigned),
    "tensor_attribute_updated": StateWriter(tensor_attribute_updated),
}


@pytest.mark.parametrize("name", list(STATE_WRITING_MODULES))
def test_module_writing_its_own_tensors_matches_its_first_eager_call(name):
    torch.manual_seed(0)
    assert_matches_eager(STATE_WRITING_MODULES[name], [randn(3, 4)])


def image_model(build, **kwargs):
    return lambda: build(weights=None, **kwargs)


MODELS = {
    "resnet18": image_model(torchvision.models.resnet18),
    "mobilenet_v3_small": image_model(torchvision.models.mobilenet_v3_small),
    "efficientnet_b0": image_model(torchvision.models.efficientnet_b0),
    "squeezenet1_1": image_model(torchvision.models.squeezenet1_1),
    "shufflenet_v2_x0_5": image_model(torchvision.models.shufflenet_v2_x0_5),
    "densenet121": image_model(torchvision.models.densenet121),
    "convnext_tiny": image_model(torchvision.models.convnext_tiny),
    "vit_b_16": image_model(torchvision.models.vit_b_16, image_size=64),
}


@pytest.mark.parametrize("name", list(MODELS))
def test_torchvision_model_matches_eager(name):
    torch.manual_seed(0)
    model = MODELS[name]().eval()
    assert_matches_eager(model, [torch.randn(1, 3, 64, 64)])


def test_the_executor_refuses_what_it_cannot_run():
    compiled = native_compiler.compile(Lambda(lambda x: x + 1), [randn(2, 3)], target_ir="dfg")
    dfg = read_dfg(compiled.serialize())
    with pytest.raises(ExecutionError, match="no value given for input tensor"):
        run(dfg, {}, {})
    (index, name, kind, payload), = dfg.operators
    payload["inner"] = {"NotAVariant": {}}
    with pytest.raises(ExecutionError, match="aten variant NotAVariant has no PyTorch operator"):
        run(dfg, {dfg.source_uids(dfg.inputs[0])[0][0]: randn(2, 3)}, {})
    dfg.operators[0] = (index, name, "Lower", {"input": 0, "output": 1})
    with pytest.raises(ExecutionError, match="operator kind Lower is not executed"):
        run(dfg, {dfg.source_uids(dfg.inputs[0])[0][0]: randn(2, 3)}, {})
    # A product is run only in the layouts eager passed it, never guessed.
    product = native_compiler.compile(Lambda(lambda a: a @ a.t()), [randn(2, 3)], target_ir="dfg")
    dfg = read_dfg(product.serialize())
    with pytest.raises(ExecutionError, match="product mm stands for no traced product"):
        run(dfg, {dfg.source_uids(dfg.inputs[0])[0][0]: randn(2, 3)}, {})


def edited(container, edit):
    """Container bytes whose DFG JSON `edit` has changed in place; the tensor data stays."""
    (length,) = struct.unpack_from("<Q", container, 0)
    document = json.loads(container[8:8 + length].decode())
    edit(document["Dfg"])
    text = json.dumps(document).encode()
    return struct.pack("<Q", len(text)) + text + container[8 + length:]


def producer_of(graph, index):
    return next(key for key, record in graph["operators"]["operators"].items()
                if index in (record["option"]["Aten"]["outputs"]
                             if "Aten" in record["option"] else []))


def without_last_operator(graph):
    """The graph output becomes the operand of the operator that wrote it, which is dropped:
    a lost final reshape or slice."""
    (output,) = graph["outputs"]
    key = producer_of(graph, output)
    graph["outputs"] = graph["operators"]["operators"].pop(key)["option"]["Aten"]["inputs"][:1]


def renamed_attribute(old, new):
    def edit(graph):
        for record in graph["operators"]["operators"].values():
            inner = record["option"].get("Aten", {}).get("inner") if isinstance(
                record["option"], dict) else None
            if isinstance(inner, dict):
                attributes = next(iter(inner.values()))
                if old in attributes:
                    attributes[new] = attributes.pop(old)
    return edit


def output_strided(strides):
    """The graph output's tensor declares a strided layout of its sizes with these strides."""
    def edit(graph):
        (output,) = graph["outputs"]
        record = graph["tensors"]["inner"][str(output)]
        (kind, inner), = record["shape"].items()
        sizes = inner["inner"]["sizes"] if kind == "UnlabeledShape" else \
            [axis["size"] for axis in inner["inner"]["axes"]]
        record["shape"] = {"StridedShape": {"inner": {"axes": [
            {"tag": "None", "size": size, "stride": stride}
            for size, stride in zip(sizes, strides)], "offset": 0}}}
    return edit


def output_reshape_made_noop(graph):
    """The reshape that lays the graph output out becomes a no-op, which passes its operand's
    layout on."""
    (output,) = graph["outputs"]
    for record in graph["operators"]["operators"].values():
        if record["option"].get("Reshape", {}).get("output") == output:
            record["option"] = {"Noop": record["option"]["Reshape"]}


@pytest.mark.parametrize("forward, sizes, edit, message", [
    (lambda x: (x + 1).reshape(2, 3), (6,), without_last_operator,
     r"declares sizes \[6\], the traced sizes \[2, 3\] with strides \[3, 1\] hold"),
    (lambda x: (x + 1)[:2], (3, 4), without_last_operator,
     r"declares sizes \[3, 4\], the traced sizes \[2, 4\]"),
    (lambda x: torch.nn.functional.gelu(x, approximate="tanh"), (2, 3),
     renamed_attribute("approximate", "aproximate"),
     "Gelu: attribute aproximate names no argument of aten::gelu.default"),
    # Layouts: strides under which elements that differ share memory, a no-op that passes a
    # dense tensor on as a strided one, a strided output the caller's strides do not read.
    (lambda x: x + 1, (2, 3), output_strided([0, 1]),
     r"declares overlapping strides \[0, 1\], which cannot hold the value"),
    (lambda x: (x * 2)[:, 1:], (3, 4), output_reshape_made_noop,
     r"declares strides \[4, 1\], the result has \[3, 1\]"),
    (lambda x: (x * 2)[:, 1:], (3, 4), output_strided([3, 1]),
     r"declares sizes \[3, 3\] with strides \[3, 1\], the traced sizes are \[3, 3\] with "
     r"strides \[4, 1\]"),
])
def test_the_executor_refuses_a_dfg_edited_to_lose_a_shape_or_layout_or_misspell_an_attribute(
        forward, sizes, edit, message):
    model, x = Lambda(forward), randn(*sizes)
    gm = native_compiler.compile(model, [x], target_ir="fx")
    container = native_compiler.compile(model, [x], target_ir="dfg").serialize()
    executed_outputs(gm, read_dfg(container), [x])   # the DFG as compiled runs
    with pytest.raises(ExecutionError, match=message):
        executed_outputs(gm, read_dfg(edited(bytes(container), edit)), [x])


class WithBuffer(torch.nn.Module):
    """Adds a buffer, laid out as given, to the input."""

    def __init__(self, buffer):
        super().__init__()
        self.register_buffer("buffer", buffer)

    def forward(self, x):
        return x + self.buffer


@pytest.mark.parametrize("buffer", [
    pytest.param(randn(3, 4)[:, :3], id="rows shorter than their stride"),
    pytest.param(randn(2, 4, 3)[:, :3], id="a middle axis shorter than its stride"),
    pytest.param(randn(3, 8)[:, :4:2], id="every second element of each row's first four"),
    pytest.param(randn(3, 8)[:, ::2].t(), id="every second element, transposed"),
])
def test_gapped_buffer_matches_eager(buffer):
    """A buffer with gaps is a constant over its memory up to its last element: the DFG reads
    no byte past the constant's data."""
    torch.manual_seed(0)
    assert_matches_eager(WithBuffer(buffer), [randn(*buffer.shape)])


def constant_standing_for(gm, dfg, sizes):
    """The DFG tensor with data that stands for the get_attr node whose attribute has `sizes`."""
    names = {node.name for node in gm.graph.nodes
             if node.op == "get_attr" and list(attribute(gm, node).shape) == sizes}
    (index,) = [index for index in dfg.data
                if any(name in names for name, _ in dfg.source_uids(index))]
    return index


def element_changed(position, change):
    """A constant's float32 bytes with the element at `position` of its memory changed."""
    def edit(data):
        values = torch.frombuffer(bytearray(data), dtype=torch.float32)
        values[position] = change(values[position].clone())
        return values.numpy().tobytes()
    return edit


def lowest_bit_flipped(value):
    return (value.view(torch.int32) ^ 1).view(torch.float32)


@pytest.mark.parametrize("model, x, sizes, edit", [
    pytest.param(with_random_statistics(conv_net()), randn(2, 3, 12, 12), [8, 3, 3, 3],
                 element_changed(5, lambda v: v * 1.00001), id="a weight scaled by 1.00001"),
    pytest.param(with_random_statistics(conv_net()), randn(2, 3, 12, 12), [5, 16],
                 element_changed(17, lambda v: -v), id="a weight's sign flipped"),
    # A transposed buffer's constant holds its memory order; one at an offset into its storage
    # is a strided constant that holds the storage from its start.
    pytest.param(WithBuffer(randn(4, 3).t()), randn(3, 4), [3, 4],
                 element_changed(7, lowest_bit_flipped), id="a transposed buffer's lowest bit"),
    pytest.param(WithBuffer(randn(3, 5)[:, 1:]), randn(3, 4), [3, 4],
                 element_changed(6, lambda v: v * 1.001), id="a buffer at an offset, scaled"),
])
def test_a_constant_differing_from_its_attribute_in_one_element_is_refused(model, x, sizes, edit):
    gm = native_compiler.compile(model, [x], target_ir="fx")
    dfg = read_dfg(native_compiler.compile(model, [x], target_ir="dfg").serialize())
    executed_outputs(gm, dfg, [x])   # the DFG as compiled holds its attributes unchanged
    index = constant_standing_for(gm, dfg, sizes)
    dfg.data[index] = edit(dfg.data[index])
    with pytest.raises(ExecutionError, match=rf"constant tensor {index} for \w+ \(\w+\) "
                                             r"differs from the attribute: 1 of \d+ elements"):
        executed_outputs(gm, dfg, [x])
