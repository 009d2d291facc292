"""Rewriting the traced graph into the operator forms the native importers accept, and the
refusals of what the compiled graph could not compute as eager does."""
