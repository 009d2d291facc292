"""The FX reader against malformed graph modules: each raises a Python exception and leaves the
interpreter usable. Each case runs in a child under Python's debug allocator, so that a crash or
a read of freed memory ends that child and shows as a failure, and a hang as a time-out."""
import os
import subprocess
import sys
import textwrap

import pytest

# Stand-ins the reader accepts: it goes by attribute and class name, not by torch's types.
FAKES = """
import itertools, signal, sys, types
import torch_gm_rs

class Node:
    def __init__(self, name="x", op="placeholder", target="x", args=(), kwargs=None,
                 users=None, meta=None):
        self.name, self.op, self.target, self.args = name, op, target, args
        self.kwargs = {} if kwargs is None else kwargs
        self.users = {} if users is None else users
        self.meta = {} if meta is None else meta
        self.stack_trace = None

class Storage:
    def __init__(self, nbytes):
        self._nbytes = nbytes
    def data_ptr(self):
        return 4096
    def nbytes(self):
        return self._nbytes

class Tensor:
    def __init__(self, size=(2,), stride=(1,), offset=0, nbytes=8, device="cpu"):
        self._size, self._stride, self._offset, self._nbytes = size, stride, offset, nbytes
        self.device = types.SimpleNamespace(type=device)
    def storage_offset(self):
        return self._offset
    def element_size(self):
        return 4
    def untyped_storage(self):
        return Storage(self._nbytes)
    def size(self):
        return self._size
    def stride(self):
        return self._stride

def module(nodes=None, parameters=None, buffers=None):
    graph = types.SimpleNamespace(nodes=[Node()] if nodes is None else nodes)
    return types.SimpleNamespace(graph=graph, _parameters={} if parameters is None else parameters,
                                 _buffers={} if buffers is None else buffers)

def with_args(*args, **node):
    return module([Node(op="call_function", target="f", args=list(args), **node)])

def with_list_arg(items):
    # kwargs fail after the arguments are read, so that the read ends in an exception.
    return module([Node(op="call_function", target="f", args=[items], kwargs=[])])

class Meta_Interrupting:
    '''Interrupted as the reader reads its sizes, as Ctrl-C may come at any Python call.'''
    @property
    def shape(self):
        raise KeyboardInterrupt
Meta_Interrupting.__name__ = "TensorMetadata"

def deadline(signum, frame):
    raise TimeoutError("the deadline")

class Meta_Deadline:
    '''Reached by a deadline as the reader reads its sizes: the SIGALRM handler runs there.'''
    @property
    def shape(self):
        deadline(signal.SIGALRM, None)
Meta_Deadline.__name__ = "TensorMetadata"

class Meta_TimingOut:
    '''Fails its own read with the exception a deadline raises, from no handler.'''
    @property
    def shape(self):
        raise TimeoutError("its own")
Meta_TimingOut.__name__ = "TensorMetadata"

class EmptiesList:
    '''Empties the list it is put in as soon as the reader converts it.'''
    def __init__(self, owner):
        self.owner = owner
    def __index__(self):
        self.owner.clear()
        return 1

class EmptiesListAsFloat:
    def __init__(self, owner):
        self.owner = owner
    def __float__(self):
        self.owner.clear()
        return 0.5

class Node_EmptiesList:
    def __init__(self, owner):
        self.owner = owner
    @property
    def name(self):
        self.owner.clear()
        return "n"
Node_EmptiesList.__name__ = "Node"

class Meta_EmptiesList:
    def __init__(self, owner):
        self.owner = owner
    @property
    def shape(self):
        self.owner.clear()
        raise AttributeError("shape")
Meta_EmptiesList.__name__ = "TensorMetadata"

def emptied_list(make_item, count=64):
    items = []
    items.extend(make_item(items) for _ in range(count))
    return items

class Endless:
    def __getitem__(self, index):
        return 1

def alarm_interrupt():
    def interrupt(*_):
        raise KeyboardInterrupt
    signal.signal(signal.SIGALRM, interrupt)
    signal.setitimer(signal.ITIMER_REAL, 0.05)
"""

CHILD = FAKES + """
{setup}
try:
    torch_gm_rs.test.print_torch_gm(gm)
except BaseException as error:
    print("raised", type(error).__name__, str(error)[:200])
else:
    print("returned")
signal.setitimer(signal.ITIMER_REAL, 0)
torch_gm_rs.test.print_torch_gm(module())
print("usable")
"""


def cyclic_list():
    return "args = []; args.append(args); gm = with_args(*args)"


CASES = [
    # Missing attributes.
    ("no_parameters", "gm = object()", "AttributeError"),
    ("no_graph", "gm = module(); del gm.graph", "AttributeError"),
    ("node_without_name", "gm = module([types.SimpleNamespace(op='placeholder')])",
     "AttributeError"),
    ("no_users", "gm = module([Node()]); del gm.graph.nodes[0].users", "AttributeError"),
    ("user_without_name", "gm = module([Node(users={5: None})])", "AttributeError"),
    # Wrong types.
    ("nodes_not_iterable", "gm = module(5)", "TypeError"),
    ("node_is_int", "gm = module([5])", "AttributeError"),
    ("name_is_int", "gm = module([Node(name=5)])", "TypeError"),
    ("unknown_op", "gm = module([Node(op='jump')])", "TypeError"),
    ("target_not_callable", "gm = module([Node(target=5)])", "TypeError"),
    ("args_is_text", "gm = module([Node(args='abc')])", "TypeError"),
    ("args_is_int", "gm = module([Node(args=5)])", "TypeError"),
    ("kwargs_is_list", "gm = module([Node(kwargs=[])])", "TypeError"),
    ("kwargs_key_not_text", "gm = module([Node(kwargs={1: 2})])", "TypeError"),
    ("tuple_of_ints", "gm = with_args((2, 3))", "TypeError"),
    ("meta_not_dict", "gm = module([Node(meta=[1])])", "TypeError"),
    ("parameters_not_dict", "gm = module(parameters=[])", "TypeError"),
    ("parameter_key_not_text", "gm = module(parameters={1: Tensor()})", "TypeError"),
    ("size_not_sequence", "gm = module(parameters={'w': Tensor(size=5)})", "TypeError"),
    # Negative and huge sizes.
    ("huge_int_argument", "gm = with_args(2 ** 70)", "OverflowError"),
    ("negative_size", "gm = module(parameters={'w': Tensor(size=(-1,))})", "OverflowError"),
    ("negative_storage_bytes", "gm = module(buffers={'b': Tensor(nbytes=-8)})", "OverflowError"),
    ("huge_size", "gm = module(parameters={'w': Tensor(size=(2**62, 4), stride=(4, 1))})",
     "ValueError"),
    # Storages shorter than the tensor claims.
    ("storage_too_short", "gm = module(parameters={'w': Tensor(size=(100,))})", "ValueError"),
    ("offset_past_storage", "gm = module(buffers={'b': Tensor(offset=3)})", "ValueError"),
    # A tensor without host memory: its storage is never asked for its address.
    ("tensor_off_the_host", "gm = module(buffers={'b': Tensor(device='meta')})", "ValueError"),
    # Cyclic arguments.
    ("list_holding_itself", cyclic_list(), "TypeError"),
    ("tuple_holding_itself", "t = ([],); t[0].append(t); gm = with_args(t)", "TypeError"),
    # Lists that change while being read.
    ("args_emptied_by_name", "gm = with_list_arg(emptied_list(Node_EmptiesList))", "TypeError"),
    ("args_emptied_by_index", "gm = with_list_arg(emptied_list(EmptiesList))", "TypeError"),
    ("args_emptied_by_float", "gm = with_list_arg(emptied_list(EmptiesListAsFloat))",
     "TypeError"),
    ("size_emptied_by_index",
     "w = Tensor(size=emptied_list(EmptiesList), stride=[1] * 64, nbytes=0); "
     "gm = module(parameters={'w': w})", "ValueError"),
    ("stride_emptied_by_index",
     "w = Tensor(size=[1] * 64, stride=emptied_list(EmptiesList), nbytes=0); "
     "gm = module(parameters={'w': w})", "ValueError"),
    # A dict that grows while it is read: an ordinary error, as Python's own iteration gives.
    ("parameters_grown_while_read",
     "class Grows(Tensor):\n"
     "    def storage_offset(self):\n"
     "        gm._parameters['extra'] = Tensor()\n"
     "        return 0\n"
     "gm = module(parameters={'w': Grows()})", "RuntimeError"),
    ("kwargs_grown_while_read",
     "class GrowsKwargs:\n"
     "    def __index__(self):\n"
     "        node.kwargs['extra'] = 1\n"
     "        return 1\n"
     "node = Node(op='call_function', target='f', kwargs={'k': [GrowsKwargs()]})\n"
     "gm = module([node])", "RuntimeError"),
    ("tensor_meta_emptied",
     "n = Node(meta={'tensor_meta': emptied_list(Meta_EmptiesList)}); del n.users; "
     "gm = module([n])", "AttributeError"),
    # An interrupt while the reader calls Python is raised as itself, never read as a missing
    # or unreadable value.
    ("tensor_meta_interrupted", "gm = module([Node(meta={'tensor_meta': Meta_Interrupting()})])",
     "KeyboardInterrupt"),
    ("tensor_meta_entry_interrupted",
     "gm = module([Node(meta={'tensor_meta': [Meta_Interrupting()]})])", "KeyboardInterrupt"),
    # What a signal's handler raises is raised as itself; the same exception raised otherwise
    # is an unreadable value (the read then fails on the missing users).
    ("tensor_meta_deadline",
     "signal.signal(signal.SIGALRM, deadline); n = Node(meta={'tensor_meta': Meta_Deadline()}); "
     "del n.users; gm = module([n])", "TimeoutError"),
    ("tensor_meta_timing_out",
     "signal.signal(signal.SIGALRM, deadline); n = Node(meta={'tensor_meta': Meta_TimingOut()}); "
     "del n.users; gm = module([n])", "AttributeError"),
    # Endless iterators.
    ("endless_nodes", "gm = module(itertools.repeat(Node()))", "ValueError"),
    ("endless_nodes_interrupted", "gm = module(itertools.repeat(Node())); alarm_interrupt()",
     "KeyboardInterrupt"),
    ("endless_args", "gm = module([Node(args=Endless())])", "ValueError"),
    ("endless_users",
     "gm = module([Node(users=types.SimpleNamespace(keys=lambda: itertools.repeat(Node())))])",
     "ValueError"),
    ("endless_size", "gm = module(parameters={'w': Tensor(size=itertools.count())})",
     "ValueError"),
]


@pytest.mark.parametrize("setup, raised", [(s, r) for _, s, r in CASES],
                         ids=[name for name, _, _ in CASES])
def test_malformed_module_raises_and_interpreter_goes_on(tmp_path, setup, raised):
    script = tmp_path / "case.py"
    script.write_text(CHILD.replace("{setup}", textwrap.dedent(setup)))
    env = {**os.environ, "PYTHONPATH": os.pathsep.join(sys.path), "PYTHONMALLOC": "debug"}
    result = subprocess.run([sys.executable, str(script)], capture_output=True, text=True,
                            env=env, timeout=120)
    assert result.returncode == 0, result.stderr[-2000:]
    lines = [line for line in result.stdout.splitlines() if not line.startswith("gm: ")]
    assert lines[0].startswith(f"raised {raised} "), lines
    assert lines[-1] == "usable"
