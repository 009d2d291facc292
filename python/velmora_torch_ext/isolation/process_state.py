"""The process-wide state a forward may change and a compile puts back after each run: torch's
default dtype, its CPU random generator and the seed it reports, and the global generators of
Python's ``random`` and of numpy. A forward that draws random numbers, seeds a generator or sets
the default dtype leaves each as the caller had it, and every run draws what the caller's next
call would draw."""

import random
import sys

import torch


class ProcessState:
    """That state as it is now."""

    def __init__(self):
        self._default_dtype = torch.get_default_dtype()
        self._seed = torch.initial_seed()
        self._torch_generator = torch.get_rng_state()
        self._python_generator = random.getstate()
        numpy = sys.modules.get("numpy")
        self._numpy_generator = None if numpy is None else (numpy, numpy.random.get_state())

    def restore(self):
        torch.set_default_dtype(self._default_dtype)
        # Seeding sets the seed initial_seed() reports; the state then goes back as it was.
        torch.default_generator.manual_seed(self._seed)
        torch.set_rng_state(self._torch_generator)
        random.setstate(self._python_generator)
        if self._numpy_generator is not None:
            numpy, state = self._numpy_generator
            numpy.random.set_state(state)
