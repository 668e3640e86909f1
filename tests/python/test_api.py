"""The type stub describes the API as built, and help() has a text for every part of it."""

import ast
import inspect
import pathlib

import lodeminer
from conftest import run_lodeminer


def stub_functions():
    """The stub's functions and methods: name -> [(parameter, keyword-only)]."""
    stub = pathlib.Path(lodeminer.__file__).with_suffix(".pyi")
    tree = ast.parse(stub.read_text())
    found = {}
    for node in ast.walk(tree):
        if isinstance(node, ast.ClassDef):
            for item in node.body:
                if isinstance(item, ast.FunctionDef):
                    item.name = f"{node.name}.{item.name}"
    for node in ast.walk(tree):
        if isinstance(node, ast.FunctionDef):
            arguments = node.args
            found[node.name] = [(a.arg, False) for a in arguments.args] + [
                (a.arg, True) for a in arguments.kwonlyargs]
    return found


def test_the_stub_has_the_signatures_of_the_module():
    stubs = stub_functions()
    for name, function in [("mine", lodeminer.mine), ("forge", lodeminer.forge),
                           ("Rules.text", lodeminer.Rules.text),
                           ("Rules.records", lodeminer.Rules.records),
                           ("Rules.to_frame", lodeminer.Rules.to_frame),
                           ("Rules.svg", lodeminer.Rules.svg)]:
        parameters = inspect.signature(function).parameters.values()
        built = [(p.name, p.kind == p.KEYWORD_ONLY) for p in parameters]
        assert stubs[name] == built, name
    assert set(lodeminer.__all__) == {"mine", "forge", "Rule", "Rules", "LodeminerWarning"}


def test_mines_keywords_are_the_option_tables():
    """mine()'s keyword arguments after data and classes are the table's, in its order, with
    its defaults: a value the table writes as text is that value in Python."""
    parameters = list(inspect.signature(lodeminer.mine).parameters.values())[2:]
    table = lodeminer._lodeminer._keywords()
    assert [p.name for p in parameters] == [keyword for keyword, *_ in table]
    for parameter, (keyword, option, kind, default, inverts) in zip(parameters, table):
        if kind == "flag":
            assert parameter.default is inverts, keyword
        elif default is None:
            assert parameter.default is None, keyword
        else:
            assert str(parameter.default) == default, keyword
        assert option.startswith("--"), keyword


def test_the_version_is_the_programs():
    version = run_lodeminer("--version").stdout.decode().split()
    assert version == ["lodeminer", lodeminer.__version__]
    assert lodeminer.__version__ == lodeminer._lodeminer.__version__


def test_the_extensions_stub_names_what_it_has():
    stub = pathlib.Path(lodeminer._lodeminer.__file__).parent / "_lodeminer.pyi"
    tree = ast.parse(stub.read_text())
    named = {node.name for node in tree.body if isinstance(node, (ast.FunctionDef, ast.ClassDef))}
    named |= {node.target.id for node in tree.body if isinstance(node, ast.AnnAssign)}
    built = {name for name in dir(lodeminer._lodeminer)
             if not name.startswith("__") or name == "__version__"}
    assert named == built


def test_every_part_has_a_docstring():
    parts = [lodeminer, lodeminer.mine, lodeminer.forge, lodeminer.Rule, lodeminer.Rules,
             lodeminer.LodeminerWarning, lodeminer.Rules.text, lodeminer.Rules.records,
             lodeminer.Rules.to_frame, lodeminer.Rules.svg, lodeminer.Rules.transactions]
    for part in parts:
        assert inspect.getdoc(part), part
    assert lodeminer.Rule._fields == ("class_name", "items")
