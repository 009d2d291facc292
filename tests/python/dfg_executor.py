"""A reference executor of compiled DFGs, for the differential tests.

It reads a DFG from a compiled graph's container bytes (the JSON text of the graph and the
tensor data framed after it) and runs its operators on the CPU with PyTorch's own operators:
each aten variant through the ``torch.ops.aten`` overload it stands for, called by that
overload's schema, and the graph-level kinds through their plain PyTorch equivalents.

Every value is held in the layout the DFG declares for its tensor, as a lower compiler would
lay it out: a result is written densely in row-major order where its tensor has a standard
layout, and through the declared strides from the declared offset where it has a strided one,
so that layout-sensitive kernels see the memory the DFG describes; products alone read their
operands in the layouts eager passed them (the traced module's), as their kernels round by them.
A result must have its tensor's sizes and element type; one whose overlapping strides cannot
hold it is refused, and a value passed on unchanged must already be laid out as declared.

Nothing is skipped: an operator kind, aten variant, shape kind or element type it cannot run is
an ``ExecutionError`` naming it, and so is a graph whose operators cannot all be ordered.
"""

import json
import struct
from dataclasses import dataclass

import torch
from velmora_torch_ext import ACCEPTED_OPS

aten = torch.ops.aten


class ExecutionError(AssertionError):
    """The DFG cannot be run, or an operator's result disagrees with its declared tensor."""


# --- the container ------------------------------------------------------------------------

def _read_buffer_map(data, position):
    """One nested buffer map: tensor data by index, then the nested maps by key."""
    def u64():
        nonlocal position
        (value,) = struct.unpack_from("<Q", data, position)
        position += 8
        return value

    buffers = {}
    for _ in range(u64()):
        index, length = u64(), u64()
        buffers[index] = data[position:position + length]
        position += length
    children = {}
    for _ in range(u64()):
        key = u64()
        children[key], position = _read_buffer_map(data, position)
    return (buffers, children), position


@dataclass
class Dfg:
    tensors: dict      # tensor index -> the tensor's JSON record
    inputs: list       # tensor indices
    outputs: list
    operators: list    # (operator index, name, kind, payload) in operator-index order
    data: dict         # tensor index -> bytes, for the tensors that carry data

    def source_uids(self, index):
        """The (node name, output position) pairs the tensor stands for."""
        source = self.tensors[index]["source"]
        if not isinstance(source, dict) or "Some" not in source:
            return []
        return [(uid["PyTorch"]["node"], uid["PyTorch"]["index"])
                for uid in source["Some"]["tensor_uids"] if "PyTorch" in uid]


def read_dfg(data):
    """The DFG held by container bytes (``CompiledGraph.serialize()``)."""
    data = bytes(data)
    (text_length,) = struct.unpack_from("<Q", data, 0)
    document = json.loads(data[8:8 + text_length].decode())
    if list(document) != ["Dfg"]:
        raise ExecutionError(f"not a DFG container: {list(document)}")
    graph = document["Dfg"]
    (buffers, children), _ = _read_buffer_map(data, 8 + text_length)
    if children:
        raise ExecutionError("nested graphs are not executed")
    operators = []
    for key, record in sorted(graph["operators"]["operators"].items(), key=lambda kv: int(kv[0])):
        option = record["option"]
        kind, payload = (option, None) if isinstance(option, str) else next(iter(option.items()))
        operators.append((int(key), record["name"], kind, payload))
    return Dfg(tensors={int(k): v for k, v in graph["tensors"]["inner"].items()},
               inputs=list(graph["inputs"]), outputs=list(graph["outputs"]),
               operators=operators,
               data={index: bytes(b) for index, b in buffers.items() if len(b) > 0})


# --- tensors --------------------------------------------------------------------------------

_DTYPES = {
    "Float32": torch.float32, "Float64": torch.float64, "Float16": torch.float16,
    "Bfloat16": torch.bfloat16, "Bool": torch.bool, "RawInt8": torch.int8,
    "RawUint8": torch.uint8, "RawInt16": torch.int16, "RawInt32": torch.int32,
    "RawInt64": torch.int64,
}


def _variant(value):
    """The variant name and payload of an externally tagged JSON value."""
    if isinstance(value, str):
        return value, None
    return next(iter(value.items()))


def tensor_dtype(record):
    name, _ = _variant(record["element_type"])
    if name not in _DTYPES:
        raise ExecutionError(f"element type {name} is not executed")
    return _DTYPES[name]


def tensor_sizes(record):
    """The sizes of a tensor, None for a wrapped scalar."""
    kind, payload = _variant(record["shape"])
    if kind == "WrappedScalarShape":
        return None
    if kind == "UnlabeledShape":
        return list(payload["inner"]["sizes"])
    if kind == "StridedShape":
        return [axis["size"] for axis in payload["inner"]["axes"]]
    if kind == "DynamicShape":
        determined = payload["inner"]
        if isinstance(determined, dict) and "Determined" in determined:
            return list(determined["Determined"]["sizes"])
    raise ExecutionError(f"tensor shape {kind} is not executed")


def stored_value(index, record, data):
    """The value of a tensor that carries data, over a copy of its bytes read in its declared
    layout (the bytes must be those the layout reaches): a scalar for a wrapped scalar."""
    dtype = tensor_dtype(record)
    sizes = tensor_sizes(record)
    strides, offset = tensor_layout(record) or ([], 0)
    reach = layout_extent(sizes or [], strides, offset) * torch.empty((), dtype=dtype).element_size()
    if len(data) != reach:
        raise ExecutionError(f"tensor {index} carries {len(data)} bytes of data, its layout "
                             f"{sizes} / {strides} +{offset} reaches {reach}")
    flat = torch.frombuffer(bytearray(data), dtype=dtype)
    if sizes is None:
        return flat[0].item()
    return torch.as_strided(flat, sizes, strides, offset)


def _strided_layout(payload):
    """The sizes, strides and offset of a StridedShape."""
    axes = payload["inner"]["axes"]
    return [a["size"] for a in axes], [a["stride"] for a in axes], payload["inner"]["offset"]


# --- layouts --------------------------------------------------------------------------------

def tensor_layout(record):
    """The strides and element offset with which a tensor's memory holds its elements: the
    dense row-major strides and offset 0 for a standard layout, the declared ones for a
    strided layout; None for a wrapped scalar."""
    kind, payload = _variant(record["shape"])
    if kind == "StridedShape":
        _, strides, offset = _strided_layout(payload)
        return strides, offset
    sizes = tensor_sizes(record)
    return None if sizes is None else (list(torch.empty(sizes, device="meta").stride()), 0)


def layout_extent(sizes, strides, offset):
    """The elements of memory a layout reaches: its offset and the span of its elements."""
    if 0 in sizes:
        return offset
    return offset + 1 + sum((size - 1) * stride for size, stride in zip(sizes, strides))


def same_bytes(a, b):
    """Whether two tensors of one element type and sizes hold the same bytes, element by
    element (so NaNs of one payload are equal, and 0.0 and -0.0 are not)."""
    if a.dtype != b.dtype or a.shape != b.shape:
        return False
    # Compared as bytes: torch.equal spreads over threads, slow for many small tensors.
    return element_bits(a).numpy().tobytes() == element_bits(b).numpy().tobytes()


def element_bits(value):
    """A tensor's elements as integers of their width, flat in row-major order."""
    bits = {1: torch.uint8, 2: torch.int16, 4: torch.int32, 8: torch.int64}[value.element_size()]
    return value.detach().contiguous().reshape(-1).view(bits)


def _misplaced_axes(value, strides):
    """The axes on which a tensor's elements are not where the strides put them: axes of size
    1, and every axis of an empty tensor, place nothing."""
    if value.numel() == 0:
        return []
    return [axis for axis, (size, have, want) in enumerate(zip(value.shape, value.stride(),
                                                               strides))
            if size != 1 and have != want]


def _check_sizes_and_type(what, index, value, record):
    """A value must have the sizes and element type its tensor declares."""
    sizes = tensor_sizes(record)
    if sizes is None:
        if isinstance(value, torch.Tensor):
            raise ExecutionError(f"{what}: tensor {index} is a wrapped scalar, "
                                 f"the result a tensor of sizes {list(value.shape)}")
        return
    dtype = tensor_dtype(record)
    if list(value.shape) != sizes or value.dtype != dtype:
        raise ExecutionError(
            f"{what}: tensor {index} declares {sizes} {dtype}, "
            f"the result is {list(value.shape)} {value.dtype}")


def _check_declared(what, index, value, record):
    """A value must have the sizes, element type and layout its tensor declares."""
    _check_sizes_and_type(what, index, value, record)
    if not isinstance(value, torch.Tensor):
        return
    strides, _ = tensor_layout(record)
    if _misplaced_axes(value, strides):
        raise ExecutionError(f"{what}: tensor {index} declares strides {strides}, "
                             f"the result has {list(value.stride())}")


def _laid_out(what, index, value, record):
    """A result written into memory of its own in the layout its tensor declares: densely for
    a standard layout, through the declared strides from the declared offset for a strided
    one."""
    _check_sizes_and_type(what, index, value, record)
    if not isinstance(value, torch.Tensor):
        return value
    kind, _ = _variant(record["shape"])
    if kind != "StridedShape":
        return value.contiguous()
    strides, offset = tensor_layout(record)
    return _written_through(f"{what}: tensor {index} declares", value, strides, offset)


def _written_through(what, value, strides, offset):
    """A value written into memory of its own through `strides` from `offset`, the memory they
    skip left zero. Elements that overlapping strides put in one place must be equal, or the
    layout cannot hold the value. `what` names the layout in the errors."""
    sizes = list(value.shape)
    memory = torch.zeros(layout_extent(sizes, strides, offset), dtype=value.dtype)
    try:
        laid = torch.as_strided(memory, sizes, strides, offset)
        places = torch.as_strided(torch.arange(memory.numel()), sizes, strides, offset)
    except RuntimeError as error:
        raise ExecutionError(f"{what} strides {strides} +{offset}, not executed: "
                             f"{error}") from None
    memory[places.reshape(-1)] = value.reshape(-1)
    if not same_bytes(laid, value):
        raise ExecutionError(f"{what} overlapping strides {strides}, which cannot hold the "
                             f"value: its elements in one place differ")
    return laid


def _memory(value, record):
    """The memory a value's declared layout reaches, one element after the other from the
    layout's start (its offset before the first element)."""
    strides, offset = tensor_layout(record)
    start = value.storage_offset() - offset
    return torch.as_strided(value, [layout_extent(list(value.shape), strides, offset)], [1], start)


# --- aten variants --------------------------------------------------------------------------

def _normalised(name):
    return name.replace("aten::", "").replace("_", "").replace(".", "").lower()


def _accepted_overloads():
    """The operators the importers accept, by their names without underscores and dots (which
    spell the variant names), in-place forms aside."""
    overloads = {}
    for name in ACCEPTED_OPS:
        packet, _, overload = name[len("aten::"):].partition(".")
        if not packet.endswith("_"):
            overloads[_normalised(name)] = (packet, overload or "default")
    return overloads


# The in-place variants compute their result out of place: every DFG tensor is written once.
_SPELLED = {"Add_Tensor": aten.add.Tensor, "Copy_": aten.copy.default, "Noop": None}
_OVERLOADS = _accepted_overloads()


def aten_overload(variant):
    """The ``torch.ops.aten`` overload a catalogue variant stands for: the accepted operator
    whose name, without underscores and dots, spells the variant's name."""
    if variant in _SPELLED:
        return _SPELLED[variant]
    packet, overload = _OVERLOADS.get(_normalised(variant), (None, None))
    if packet is None or not hasattr(aten, packet):
        raise ExecutionError(f"aten variant {variant} has no PyTorch operator to run it")
    return getattr(getattr(aten, packet), overload)


# Attribute names that differ from the schema's argument names.
_ATTRIBUTE_NAMES = {("NativeGroupNorm", "N"): "n", ("NativeGroupNorm", "C"): "c",
                    ("NativeGroupNorm", "HxW"): "hxw"}
_SCALAR_TYPES = {
    "Uint8": torch.uint8, "Int8": torch.int8, "Int16": torch.int16, "Int": torch.int32,
    "Int64": torch.int64, "Half": torch.float16, "Float": torch.float32,
    "Double": torch.float64, "Bool": torch.bool, "BFloat16": torch.bfloat16,
}
_OPTION_ARGUMENTS = ("dtype", "layout", "device", "pin_memory")


def _scalar_type(name):
    if name not in _SCALAR_TYPES:
        raise ExecutionError(f"scalar type {name} is not executed")
    return _SCALAR_TYPES[name]


def _takes_tensors(argument):
    return "Tensor" in str(argument.type)


def _attribute_value(variant, value, argument, tensor):
    """An attribute's JSON value as the schema's argument takes it; tensor indices become their
    tensors through `tensor`."""
    if value is None:
        return None
    if _takes_tensors(argument):
        if isinstance(value, list):
            return [None if v is None else tensor(v) for v in value]
        return tensor(value)
    if isinstance(value, str) and str(argument.type) != "str":
        return _scalar_type(value)
    if isinstance(value, dict):
        kind, inner = _variant(value)
        if kind in ("Int", "Float", "Bool"):
            return inner["value"]
        raise ExecutionError(f"{variant}: attribute {argument.name} holds {kind}, not executed")
    return value


def _option_values(options):
    if options["device"] != "Cpu":
        raise ExecutionError(f"device {options['device']} is not executed")
    return {"dtype": _scalar_type(options["kind"]), "layout": torch.strided,
            "device": torch.device("cpu"), "pin_memory": False}


def attribute_operands(variant, attributes):
    """The tensor indices an aten operator holds in attributes; its input list leaves them out."""
    overload = aten_overload(variant)
    operands = []
    for argument in [] if overload is None else overload._schema.arguments:
        value = attributes.get(_ATTRIBUTE_NAMES.get((variant, argument.name), argument.name))
        if _takes_tensors(argument) and value is not None:
            operands.extend(v for v in value if v is not None) if isinstance(value, list) \
                else operands.append(value)
    return operands


def _check_attribute_names(variant, attributes, schema):
    """Every attribute must name an argument of the schema: a misspelt one would otherwise
    leave its argument at the default."""
    known = {_ATTRIBUTE_NAMES.get((variant, a.name), a.name) for a in schema.arguments}
    if any(a.name in _OPTION_ARGUMENTS for a in schema.arguments):
        known.add("options")
    unknown = sorted(set(attributes) - known)
    if unknown:
        raise ExecutionError(f"{variant}: attribute {unknown[0]} names no argument of "
                             f"{schema.name}.{schema.overload_name or 'default'}")


def _as_tensor_argument(schema, value):
    """An operand for a tensor argument: a wrapped scalar becomes the 0-d tensor PyTorch's
    argument parser makes of a number (int64, double or bool), as eager passed it to `copy_`.
    The overloads that take a number for a tensor (the arithmetic ones) get the number: they
    wrap it themselves, weaker in type promotion than a 0-d tensor."""
    if isinstance(value, torch.Tensor) or \
            torch._C._should_allow_numbers_as_tensors(schema.name.partition("::")[2]):
        return value
    return torch.tensor(value, dtype={bool: torch.bool, int: torch.int64,
                                      float: torch.float64}[type(value)])


def run_aten(variant, attributes, inputs, tensor):
    """The results of one aten operator, called by its overload's schema: attributes by name,
    the operator's own operands in order, defaults for the rest. `inputs` are the values of the
    operator's whole input list; `tensor` gives the value of a tensor index."""
    overload = aten_overload(variant)
    if overload is None:   # the aten no-op passes its operand on
        return (inputs[0],)
    schema = overload._schema
    _check_attribute_names(variant, attributes, schema)
    own = list(inputs)
    positional, keywords = [], {}
    for argument in schema.arguments:
        field = _ATTRIBUTE_NAMES.get((variant, argument.name), argument.name)
        if field in attributes:
            value = _attribute_value(variant, attributes[field], argument, tensor)
        elif argument.name in _OPTION_ARGUMENTS and "options" in attributes:
            value = _option_values(attributes["options"])[argument.name]
        elif _takes_tensors(argument) and own:
            value = _as_tensor_argument(schema, own.pop(0))
        elif argument.has_default_value():
            if argument.kwarg_only:
                continue
            value = argument.default_value
        else:
            raise ExecutionError(f"{variant}: no value for argument {argument.name}")
        if argument.kwarg_only:
            keywords[argument.name] = value
        else:
            positional.append(value)
    if own:
        raise ExecutionError(f"{variant}: {len(own)} operands left over")
    result = overload(*positional, **keywords)
    return tuple(result) if isinstance(result, (tuple, list)) else (result,)


# A product kernel rounds by its operands' layouts: PyTorch's CPU mm of narrow floats sums in
# float32 over a transposed operand (the weight F.linear passes, the keys of an attention score,
# an einsum's permuted batch) and rounds in the narrow type over a dense one. The DFG holds dense
# copies of such views and drops copies the model made dense itself, so a product reads each
# operand in the strides eager passed it: those of its traced node's argument.
_PRODUCTS = frozenset(["Addmm", "Baddbmm", "Bmm", "Mm"])


def product_operand_strides(gm):
    """The strides eager passes each product's tensor operands, by the product's node name in
    the traced module `gm`: its arguments' traced metadata."""
    overloads = {aten_overload(variant) for variant in _PRODUCTS}
    strides = {}
    for node in gm.graph.nodes:
        if node.op != "call_function" or node.target not in overloads:
            continue
        operands = [arg for arg in node.args if isinstance(arg, torch.fx.Node)]
        if not all(hasattr(arg.meta.get("tensor_meta"), "stride") for arg in operands):
            raise ExecutionError(f"an operand of product {node.name} has no tensor metadata")
        strides[node.name] = [list(arg.meta["tensor_meta"].stride) for arg in operands]
    return strides


def _in_eager_layouts(name, arguments, operand_strides):
    """A product's operands laid out in the strides eager passed them."""
    if name not in operand_strides:
        raise ExecutionError(f"product {name} stands for no traced product")
    strides = operand_strides[name]
    if len(strides) != len(arguments):
        raise ExecutionError(f"product {name} has {len(arguments)} operands, its traced node "
                             f"{len(strides)}")
    return [_written_through(f"operator {name}: eager passes operand {position} with", value,
                             want, 0) if _misplaced_axes(value, want) else value
            for position, (value, want) in enumerate(zip(arguments, strides))]


# --- graph-level kinds ----------------------------------------------------------------------

def _run_view(payload, value, input_record, output_record):
    """The input's memory from a byte offset, read as the output's element type in the
    output's declared layout."""
    dtype = tensor_dtype(output_record)
    sizes = tensor_sizes(output_record) or []
    strides, offset = tensor_layout(output_record) or ([], 0)
    length = layout_extent(sizes, strides, offset) * torch.empty((), dtype=dtype).element_size()
    if not isinstance(value, torch.Tensor):
        raise ExecutionError("a view of a wrapped scalar is not executed")
    raw = _memory(value, input_record).contiguous().view(torch.uint8)
    start = payload["offset_in_bytes"]
    if start + length > raw.numel():
        raise ExecutionError(f"view of {length} bytes from {start} overruns {raw.numel()} bytes")
    memory = raw[start:start + length].clone().view(dtype)
    return torch.as_strided(memory, sizes, strides, offset)


def _operands(kind, payload):
    """The input and output tensor indices of a graph-level operator."""
    if kind == "Aten":
        variant, attributes = _variant(payload["inner"])
        return (payload["inputs"] + attribute_operands(variant, attributes or {}),
                payload["outputs"])
    if kind in ("Noop", "Reshape", "View", "Cast"):
        return [payload["input"]], [payload["output"]]
    raise ExecutionError(f"operator kind {kind} is not executed")


def _run_operator(name, kind, payload, dfg, values, operand_strides):
    """Runs one operator and stores its results: a computed result in the layout its tensor
    declares, a value passed on unchanged (a no-op, a view) as its tensor must already hold
    it. A product reads its operands in eager's layouts (`product_operand_strides`)."""
    _, outputs = _operands(kind, payload)
    inputs = payload["inputs"] if kind == "Aten" else [payload["input"]]
    arguments = [values[i] for i in inputs]
    computed = True
    if kind == "Aten":
        variant, attributes = _variant(payload["inner"])
        if variant in _PRODUCTS:
            arguments = _in_eager_layouts(name, arguments, operand_strides)
        results = run_aten(variant, attributes or {}, arguments, lambda i: values[i])
        if len(results) < len(outputs):
            raise ExecutionError(f"operator {name} ({variant}) gives {len(results)} results "
                                 f"for {len(outputs)} outputs")
        results = results[:len(outputs)]
    elif kind == "Noop":
        results, computed = (arguments[0],), False
    elif kind == "Reshape":
        results = (arguments[0].reshape(tensor_sizes(dfg.tensors[outputs[0]])),)
    elif kind == "Cast":
        results = (arguments[0].to(tensor_dtype(dfg.tensors[outputs[0]])),)
    else:
        results = (_run_view(payload, arguments[0], dfg.tensors[inputs[0]],
                             dfg.tensors[outputs[0]]),)
        computed = False
    for index, value in zip(outputs, results):
        what, record = f"operator {name}", dfg.tensors[index]
        if computed:
            value = _laid_out(what, index, value, record)
        _check_declared(what, index, value, record)
        values[index] = value


# --- the graph ------------------------------------------------------------------------------

def _as_declared_input(index, value, record):
    """An input tensor as the DFG declares it: the memory of the given tensor from its first
    element, read in the declared layout. A transposed or channels-last input is declared in
    its memory order (the DFG permutes it back), an input with gaps between its elements by
    its strides."""
    if value.dtype != tensor_dtype(record):
        raise ExecutionError(f"input tensor {index} declares {tensor_dtype(record)}, "
                             f"the given tensor is {value.dtype}")
    kind, _ = _variant(record["shape"])
    sizes = tensor_sizes(record)
    if sizes is None:
        raise ExecutionError(f"input tensor {index} is a wrapped scalar")
    strides, offset = tensor_layout(record)
    try:
        return torch.as_strided(value, sizes, strides, value.storage_offset() + offset)
    except RuntimeError as error:
        raise ExecutionError(f"input tensor {index} declares {kind} {sizes} / {strides} "
                             f"+{offset}, beyond the given tensor's memory: {error}") from None


def run(dfg, inputs, operand_strides):
    """The DFG's output values, in output order, for `inputs`: the input tensors' values by
    the FX node each stands for (its placeholder's name). `operand_strides` gives the layouts
    eager passes the products' operands (`product_operand_strides` of the traced module)."""
    values = {}
    for index in dfg.inputs:
        names = [node for node, _ in dfg.source_uids(index) if node in inputs]
        if not names:
            raise ExecutionError(f"no value given for input tensor {index} "
                                 f"(stands for {dfg.source_uids(index)})")
        values[index] = _as_declared_input(index, inputs[names[0]], dfg.tensors[index])
    for index, data in dfg.data.items():
        if index in values:
            raise ExecutionError(f"input tensor {index} also carries data")
        values[index] = stored_value(index, dfg.tensors[index], data)

    # Operators run as their operands become ready, lowest operator index first.
    readers, unready = {}, {}
    for op in dfg.operators:
        operands = set(_operands(op[2], op[3])[0]) - set(values)
        unready[op[0]] = len(operands)
        for index in operands:
            readers.setdefault(index, []).append(op)
    ready = [op for op in dfg.operators if unready[op[0]] == 0]
    done = 0
    while ready:
        ready.sort(key=lambda op: op[0])
        _, name, kind, payload = ready.pop(0)
        written = _operands(kind, payload)[1]
        for index in written:
            if index in values:
                raise ExecutionError(f"operator {name} writes tensor {index} a second time")
        _run_operator(name, kind, payload, dfg, values, operand_strides)
        done += 1
        for index in written:
            for reader in readers.pop(index, []):
                unready[reader[0]] -= 1
                if unready[reader[0]] == 0:
                    ready.append(reader)
    if done != len(dfg.operators):
        waiting = [op[1] for op in dfg.operators if unready[op[0]] > 0]
        raise ExecutionError(f"operators {waiting} wait for tensors that nothing writes")

    missing = [index for index in dfg.outputs if index not in values]
    if missing:
        raise ExecutionError(f"output tensors {missing} are never written")
    return [values[index] for index in dfg.outputs]
