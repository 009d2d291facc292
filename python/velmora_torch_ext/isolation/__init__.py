"""Keeping the caller's process as it was: the trace session, its lock and its signals, the copy
of the model's Python state each run works on, the guard of the caller's tensors and of the
process state a forward may change, and torch's own tracing state."""
