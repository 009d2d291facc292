"""The texts of the stand-in's own refusals and failures."""


def type_name(kind):
    """A class as a message names it: "list" for a built-in, "collections.deque" for any other."""
    return kind.__qualname__ if kind.__module__ == "builtins" \
        else f"{kind.__module__}.{kind.__qualname__}"


NOT_A_MODEL = "the model must be a torch.nn.Module or a callable, got "

# As the compiler words an input off the host; {what} is "parameter `0.weight`", "buffer `...`" or
# "tensor attribute `...`".
OFF_HOST = ("{what} is on the {device} device, without host memory to read: parameters, buffers "
            "and inputs must be CPU tensors")
NOT_STRIDED = ("{what} has the {layout} layout, without strided memory to read: parameters, "
               "buffers and inputs must be strided CPU tensors")

WRITE_INTO_SHARED = (
    "the model writes in place into {written}, whose memory {other} shares: the trace takes them "
    "as separate tensors, so the write would not reach {other}; give them memory of their own, "
    "or keep one of them and take the other from it inside forward")

# PyTorch's own text when a functionalized trace writes a tensor that is not one of its inputs.
UNWRAPPED_WRITE = "mutating a non-functional tensor with a functional tensor"
WRITE_OUTSIDE_MODEL = (
    "the model writes in place into a tensor that is neither an input nor a parameter, buffer or "
    "tensor attribute of its modules (a global, a captured tensor, or one kept in a list or "
    "dict){}: such a write is traced functionally, which only the model's inputs, parameters, "
    "buffers and tensor attributes can be; register the tensor as a buffer of its module "
    "(register_buffer) or pass it as an input")

DATA_REPLACED = (
    "the model gives {name} new data outside operators while it runs ({name}.data = ...) and "
    "reads it afterwards: no trace records such an assignment, so the traced graph would read "
    "{name} as the caller holds it; compute with the new tensor itself, or assign it to the "
    "module's attribute")

RESTORE_FAILED = ("tracing could not put back {count} of the caller's objects as it found them "
                  "(all others are back): {failures}")

# Names the traced tensors that are not among the caller's inputs and the model's tensors.
TENSOR_OUTSIDE_MODEL = "a tensor held outside the model ({})"

# A resize_ that does not grow the tensor's memory; {where} is ", at FILE:LINE in FUNCTION".
RESIZE_OUTSIDE_ELEMENTS = (
    "the model resizes a tensor of sizes {sizes} in place to sizes {new} (resize_{where}), "
    "reading memory outside the tensor's elements or in another order than theirs: the compiled "
    "graph holds each tensor's elements alone; resize a contiguous tensor within its elements, "
    "or make a new tensor of the sizes it needs")
RESIZE_FROM_NO_PYTHON = (
    "the model resizes a tensor of sizes {sizes} in place to sizes {new} (resize_{where}) in a "
    "call that passes no Python (a TorchScript model, torch.ops), and its writes need a "
    "functionalized trace, which lays such a resize_ out with wrong strides; call the tensor's "
    "own resize_ from Python, or make a new tensor of the sizes it needs")

NOT_FUNCTIONALIZABLE = (
    "node {node} calls {operator}, an in-place operator that PyTorch cannot trace functionally, "
    "as this model's writes need (a write through a view, or one outside the accepted "
    "operators): compute its value out of place instead")

# An as_strided call reading other memory than the compiled graph reads; {operator} is the call's
# aten name, {where} ", at FILE:LINE in FUNCTION", {fault} one of the three texts below, each of
# which starts with {layout}: "a tensor of sizes [3, 3] and strides [1, 3] at storage offset 0".
AS_STRIDED_READS_MEMORY = (
    "node {node} ({operator}{where}) reads {fault}: the compiled graph holds each tensor's "
    "elements alone, densely from its first, and as_strided reads those; apply it to a "
    "contiguous tensor of its own (x.clone(memory_format=torch.contiguous_format)), within its "
    "elements")
AS_STRIDED_NOT_CONTIGUOUS = (
    "{layout}, which is not contiguous (a transposed, expanded or gapped tensor), so its memory "
    "holds its elements in another order or others between them")
AS_STRIDED_VIEW_OFFSET = (
    "{layout} with storage_offset {given}, counted from the start of the memory it views rather "
    "than from its first element")
AS_STRIDED_PAST_ELEMENTS = (
    "{layout} up to position {last} from its first element, past its {count} elements")

# An input the tracer's flattener does not open; {name} is "input 0", "input 'batch'" or
# "input 0['x']", {type} the value's qualified type.
UNOPENED_INPUT = (
    "{name} is a {type} holding tensors, which the tracer does not take apart (it opens lists, "
    "tuples, dicts and named tuples only): its tensors would be fixed as constants of the "
    "graph, which would then compute the example's result for every input; pass the tensors "
    "themselves, or a list, tuple, dict or named tuple of them")

# A trace started from inside the forward of a model being traced in the same thread.
NESTED_TRACE = ("a model is being traced in this thread already: a compile or trace called "
                "while a model's forward is traced cannot be traced itself")

# What a run cannot copy of the model's Python state or of an input; {name} is "encoder.stream"
# or "input 1", with the keys that lead inside ("['k'][0]"), {kind} "a generator".
UNCOPYABLE_ATTRIBUTE = (
    "the forward reads {name}, which is or holds {kind}: tracing runs the forward on a copy of "
    "the model's Python state, and no copy can take the state of {kind}, so the trace would "
    "advance the caller's; keep its values in a list, or make it inside forward")
UNCOPYABLE_INPUT = (
    "{name} is or holds {kind}, whose state no copy can take: the trace would advance the "
    "caller's; pass its values as a list")

# A module with parameters or buffers that a forward adds to the model while traced.
BUILT_IN_FORWARD = (
    "the forward builds {name} ({type}), a module with parameters or buffers, while it is "
    "traced: their initial values would be computed from random numbers inside the graph, and "
    "a compile never keeps what the forward adds to the model; build it in __init__, or call the "
    "model once before compiling")

# Tensors made in a functionalized run and kept outside the model; {holders} names the objects'
# types ("dict, list").
KEPT_WRAPPERS = (
    "the forward keeps {count} tensor(s) it made while traced outside the model (in {holders}): "
    "they are the functionalized trace's wrappers, which PyTorch can neither copy nor compute "
    "with outside the trace; keep such tensors as attributes of the model's modules, or make "
    "them outside forward")

# A torch.Generator given to a random operator, which make_fx cannot take; {where} is ", at
# FILE:LINE in FUNCTION".
GENERATOR_ARGUMENT = (
    "the model draws random numbers from a torch.Generator of its own{where}: the trace cannot "
    "take a generator as an argument; leave out generator= to draw from torch's default "
    "generator, or pass the random tensor as an input")
