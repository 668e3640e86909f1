"""The README's Python example runs as written, from the top of the source tree."""

import os
import re

from conftest import SOURCE_DIR

import lodeminer


def test_the_readme_example_runs_as_written(capsys):
    readme = (SOURCE_DIR / "README.md").read_text()
    section = readme[readme.index("## From Python"):]
    code = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    *body, last = code.strip().split("\n")
    namespace = {}
    cwd = os.getcwd()
    os.chdir(SOURCE_DIR)
    try:
        exec(compile("\n".join(body), "README.md", "exec"), namespace)
        shown = eval(last, namespace)
    finally:
        os.chdir(cwd)
    printed = capsys.readouterr().out.splitlines()
    assert printed[0].split() == ["class", "item", "lift", "confidence"] and len(printed) == 11
    assert isinstance(shown, lodeminer.Rules) and shown.transactions == 20_000
    assert "<svg" in shown._repr_svg_() and "<iframe" in shown._repr_html_()
