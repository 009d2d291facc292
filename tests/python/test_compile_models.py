"""Real models compiled to the DFG from Python, as a user sees the result: torchvision models
whose tracing takes seconds (at 64x64 here; scripts/model_table.py runs every classification
model at 224x224 by hand) and a transformer encoder layer in both layouts."""
import pytest
import torch
import torchvision

import native_compiler


def image_model(build):
    return lambda: (build(weights=None), torch.randn(1, 3, 64, 64))


MODELS = {
    "resnet18": image_model(torchvision.models.resnet18),
    "mobilenet_v2": image_model(torchvision.models.mobilenet_v2),
    "mobilenet_v3_small": image_model(torchvision.models.mobilenet_v3_small),  # hardswish
    "efficientnet_b0": image_model(torchvision.models.efficientnet_b0),  # silu
    "squeezenet1_1": image_model(torchvision.models.squeezenet1_1),
    "shufflenet_v2_x0_5": image_model(torchvision.models.shufflenet_v2_x0_5),
    "encoder_layer_sequence_first": lambda: (torch.nn.TransformerEncoderLayer(32, 4, 64),
                                             torch.randn(5, 2, 32)),
    "encoder_layer_batch_first": lambda: (
        torch.nn.TransformerEncoderLayer(32, 4, 64, batch_first=True), torch.randn(2, 5, 32)),
}


@pytest.mark.parametrize("name", list(MODELS))
def test_a_model_compiles_to_a_dfg_that_round_trips_and_is_dumped(tmp_path, name):
    torch.manual_seed(0)
    model, x = MODELS[name]()
    model.eval()
    cg = native_compiler.compile(model, [x], target_ir="dfg", dump_tag="t",
                                 dump_path=str(tmp_path))
    assert isinstance(cg, native_compiler.CompiledGraph)
    assert cg.is_edf() is False
    assert (cg.task_num(), cg.npu_task_num(), cg.cpu_task_num()) == (None, None, None)
    data = cg.serialize()
    assert native_compiler.CompiledGraph.deserialize(data, "t").serialize() == data
    assert (tmp_path / "t.dfg").read_bytes() == data
    assert (tmp_path / "t.dfg.dot").read_text().startswith("digraph DAG {\n")
    # The parameters travel in the bytes: they outweigh everything else.
    parameter_bytes = sum(p.numel() * p.element_size() for p in model.parameters())
    assert parameter_bytes <= len(data)
