"""The type stub describes the API as built, and help() has a text for every part of it."""

import ast
import inspect
import pathlib

import lodeminer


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


def test_every_part_has_a_docstring():
    parts = [lodeminer, lodeminer.mine, lodeminer.forge, lodeminer.Rule, lodeminer.Rules,
             lodeminer.LodeminerWarning, lodeminer.Rules.text, lodeminer.Rules.records,
             lodeminer.Rules.to_frame, lodeminer.Rules.svg, lodeminer.Rules.transactions]
    for part in parts:
        assert inspect.getdoc(part), part
    assert lodeminer.Rule._fields == ("class_name", "items")
