"""docs/REFUSALS.md quotes what users read when a call fails, each message in a block of its own:

    ```refusal
    ExceptionType: the message, as Python prints it
    ```

with "…" where the text varies. Every quoted message must be one a row of the refusal tables
produces: the rows run the calls and check their messages, and each quote is held to the whole
text a row checks, so that a quote cut short, or one that goes on past what the row checks,
fails."""
import re
from pathlib import Path

import pytest

import test_compile_isolation as isolation
import test_compile_leaves_caller_objects as caller_objects
import test_compile_returned_inputs as returned_inputs
import test_compiler_answers as compiler_answers
import test_external_compile as external_compile
import test_failure_messages as failure_messages
import test_operator_forms as operator_forms
import test_trace_session as trace_session
import test_traced_inputs_and_state as traced_inputs

CATALOGUE = Path(__file__).parents[2] / "docs" / "REFUSALS.md"
ELISION = "…"
# Stands for text a row does not check: no quote's literal text reaches across it.
UNCHECKED = "\0"


def quoted():
    """(exception name, text) of each block of the catalogue."""
    blocks = re.findall(r"^```refusal\n(.*?)\n```$", CATALOGUE.read_text(), re.M | re.S)
    return [tuple(block.split(": ", 1)) for block in blocks]


def checked():
    """(exception class, text) of every row that checks a message: the message starts with the
    text, where UNCHECKED stands for any text."""
    for _, exception, start in failure_messages.CASES.values():
        text = start.start() if isinstance(start, failure_messages.Caused) else start
        yield exception, text.replace("{t}", UNCHECKED)
    for *_, start in trace_session.UNOPENED.values():
        yield TypeError, start
    for _, _, exception, start, _ in isolation.REFUSED.values():
        yield exception, start
    yield UserWarning, isolation.KEPT_IN_A_TUPLE
    for _, warnings in returned_inputs.WRITES.values():
        yield from ((UserWarning, warning) for warning in warnings)
    for row in operator_forms.REFUSED:  # the message anywhere in the text
        yield RuntimeError, UNCHECKED + row.values[-1]
    for row in operator_forms.AS_IT_IS_REFUSED:
        yield RuntimeError, row.values[-1]
    for _, reply, refusal, asked in compiler_answers.WRONG_LEVELS.values():
        yield RuntimeError, external_compile.report(
            refusal, f"the compiler was asked for {asked} and returned {reply}")
    for _, message, cause in compiler_answers.ENDINGS.values():
        yield RuntimeError, external_compile.report(message, cause)
    for _, message, cause in compiler_answers.CAUSES.values():
        yield RuntimeError, external_compile.report(message, cause.format(real=UNCHECKED))
    for _, start, place in traced_inputs.REFUSED_INSIDE_TORCH.values():
        yield RuntimeError, start + UNCHECKED + place
    for *_, expected in caller_objects.CASES.values():
        if expected is not None:
            yield expected
    # Messages each checked by a test of its own.
    yield RuntimeError, caller_objects.WRITE_OUTSIDE_MODEL
    yield RuntimeError, compiler_answers.SIGCHLD_IGNORED
    yield RuntimeError, compiler_answers.INTERRUPTED
    yield RuntimeError, external_compile.ALREADY_LIR
    yield RuntimeError, external_compile.INCOMPATIBLE.replace("{}", UNCHECKED)


CHECKED = list(checked())
QUOTED = quoted()


def test_the_catalogue_quotes_every_message_in_a_refusal_block():
    text = CATALOGUE.read_text()
    assert len(QUOTED) > 40
    assert text.count("```") == 2 * len(QUOTED)
    assert all(re.fullmatch(r"[A-Z]\w*", name) for name, _ in QUOTED)


def as_quoted(checked_text):
    """A row's text as a block ends it: a block's end stands for the end of its last line (a
    block cannot show the spaces before it) and for the "Location:" section that follows an
    error report."""
    text = checked_text.removesuffix("\n\nLocation:\n")
    return text.rstrip() if text.endswith("\n") else text


@pytest.mark.parametrize("name, text", QUOTED, ids=[f"{n}: {t[:60]}" for n, t in QUOTED])
def test_a_quoted_message_is_one_a_row_produces(name, text):
    pattern = re.compile(".*?".join(map(re.escape, text.split(ELISION))), re.S)
    assert any(exception.__name__ == name and pattern.fullmatch(as_quoted(start))
               for exception, start in CHECKED), f"no row produces {name}: {text}"
