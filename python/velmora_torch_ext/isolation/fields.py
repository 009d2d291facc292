"""An object's fields read the way Python's own machinery reads them: through the descriptors of
its type, so that no ``__getattr__`` or ``__getattribute__`` of the object's class runs (one that
raises for every name it does not know is common)."""

import types


def instance_dict(value):
    """An object's ``__dict__``, as its type's descriptor gives it; None for one without."""
    try:
        return object.__getattribute__(value, "__dict__")
    except AttributeError:
        return None


def slot_descriptors(cls):
    """The descriptors of the slots that ``cls`` and its bases declare."""
    return [descriptor for base in cls.__mro__ for descriptor in vars(base).values()
            if isinstance(descriptor, types.MemberDescriptorType)]


def slot_values(value):
    """``(descriptor, value)`` for each filled slot of an object."""
    filled = []
    for descriptor in slot_descriptors(type(value)):
        try:
            filled.append((descriptor, descriptor.__get__(value, type(value))))
        except AttributeError:
            continue  # an empty slot
    return filled


def type_attribute(cls, name):
    """The class attribute ``name`` as Python finds a special method: on the type alone."""
    for base in cls.__mro__:
        if name in vars(base):
            return vars(base)[name]
    return None
