import re

import native_compiler


def test_module_identity_and_doc():
    assert native_compiler.__name__ == "native_compiler"
    assert native_compiler.__doc__ == (
        "Provides high-level Python APIs to access Velmora AI's NPUs and its ecosystem."
    )


def test_version_attributes_in_order_and_form():
    names = [n for n in vars(native_compiler) if n.startswith("__") and n.endswith("__") and
             n not in ("__name__", "__doc__", "__package__", "__loader__", "__spec__", "__file__")]
    assert names == [
        "__version__", "__git_short_hash__", "__build_timestamp__", "__full_version__",
        "__ir_version__", "__ir_git_short_hash__", "__ir_build_timestamp__",
    ]
    for attr in ("__version__", "__ir_version__"):
        assert re.fullmatch(r"\d+\.\d+\.\d+", getattr(native_compiler, attr))
    for attr in ("__git_short_hash__", "__ir_git_short_hash__"):
        assert re.fullmatch(r"[0-9a-f]{9}", getattr(native_compiler, attr))
    for attr in ("__build_timestamp__", "__ir_build_timestamp__"):
        assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", getattr(native_compiler, attr))


def test_full_version():
    text = native_compiler.full_version()
    assert text == native_compiler.__full_version__
    assert text == "Velmora Runtime {} (rev: {}, built_at: {})".format(
        native_compiler.__version__, native_compiler.__git_short_hash__,
        native_compiler.__build_timestamp__)
    assert native_compiler.full_version.__text_signature__ == "()"


def test_module_defines_no_exception_class():
    assert not [n for n, v in vars(native_compiler).items()
                if isinstance(v, type) and issubclass(v, BaseException)]


def test_panic_exception_lives_in_the_runtime_module():
    import native_compiler_runtime
    exc = native_compiler_runtime.PanicException
    assert issubclass(exc, BaseException) and not issubclass(exc, Exception)


def test_compiled_graph_defines_its_methods_in_their_documented_order():
    names = [n for n in vars(native_compiler.CompiledGraph) if not n.startswith("_")]
    assert names == ["is_edf", "task_num", "npu_task_num", "cpu_task_num", "serialize",
                     "deserialize", "encapsulate"]
