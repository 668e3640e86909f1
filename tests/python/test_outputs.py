"""The records, the frame, the heatmap and the report hold what the program's jsonl, tsv, svg
and html hold."""

import html
import json
import re
import subprocess
import sys

import pytest

import lodeminer
from conftest import CLASSES, run_lodeminer

TSV_ESCAPES = {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}


def tsv_name(field):
    out, chars = [], iter(field)
    for char in chars:
        out.append(TSV_ESCAPES[next(chars)] if char == "\\" else char)
    return "".join(out)


def tsv_rows(text):
    """The program's tsv as rows of values: names unescaped, counts int, ratios float."""
    lines = text.split("\n")[:-1]
    header = lines[0].split("\t")
    kinds = [tsv_name, tsv_name, int, float, float, float, int, int, int, int, float, float,
             float]
    rows = [[kind(value) for kind, value in zip(kinds, line.split("\t"))] for line in lines[1:]]
    return header, rows


CASES = [("forged", []), ("forged", ["--min-lift", "2", "--top", "4"]), ("odd", []),
         ("forged", ["--no-class-record", "--top", "4"]),
         ("forged", ["--top", "3", "--rank-by", "conviction"])]


def dataset(case, forged, odd_names):
    return (forged, CLASSES) if case == "forged" else odd_names


def kwargs_of(args):
    kwargs, rest = {}, list(args)
    while rest:
        option = rest.pop(0)
        if option == "--no-class-record":
            kwargs["class_record"] = False
        else:
            value = rest.pop(0)
            kind = float if "lift" in option else str if option == "--rank-by" else int
            kwargs[option[2:].replace("-", "_")] = kind(value)
    return kwargs


@pytest.mark.parametrize("case,args", CASES)
def test_frame_is_the_programs_tsv_value_for_value(forged, odd_names, case, args):
    path, classes = dataset(case, forged, odd_names)
    tsv = run_lodeminer("--quiet", "--format", "tsv", "--classes", classes, *args, path).stdout
    header, rows = tsv_rows(tsv.decode("utf-8", "surrogateescape"))
    frame = lodeminer.mine(path, classes, quiet=True, **kwargs_of(args)).to_frame()
    assert list(frame.columns) == header
    assert [str(dtype) for dtype in frame.dtypes] == [
        "object", "object", "int64", "float64", "float64", "float64", "int64", "int64", "int64",
        "int64", "float64", "float64", "float64"]
    assert frame.values.tolist() == rows and len(rows) > 0


@pytest.mark.parametrize("case,args", CASES)
def test_records_are_the_programs_jsonl(forged, odd_names, case, args):
    path, classes = dataset(case, forged, odd_names)
    jsonl = run_lodeminer("--quiet", "--format", "jsonl", "--classes", classes, *args, path).stdout
    expected = [json.loads(line) for line in jsonl.decode().splitlines()]
    assert lodeminer.mine(path, classes, quiet=True, **kwargs_of(args)).records() == expected


def test_heatmap_is_the_programs_svg(forged):
    svg = run_lodeminer("--quiet", "--format", "svg", "--classes", CLASSES, forged).stdout
    rules = lodeminer.mine(forged, CLASSES, quiet=True)
    assert rules.svg().encode() == svg and rules._repr_svg_() == rules.svg()


@pytest.mark.parametrize("case,args", CASES)
def test_report_is_the_programs_html_made_by_the_module(forged, odd_names, case, args):
    path, classes = dataset(case, forged, odd_names)
    page = run_lodeminer("--quiet", "--format", "html", "--classes", classes, *args, path).stdout
    made = f"lodeminer {lodeminer.__version__} (Python)".encode()
    report = lodeminer.mine(path, classes, quiet=True, **kwargs_of(args)).html()
    assert report.count(made.decode()) == 2
    assert report.encode().replace(made, f"lodeminer {lodeminer.__version__}".encode()) == page


def test_a_notebook_shows_the_report_in_a_sandboxed_frame(forged):
    rules = lodeminer.mine(forged, CLASSES, quiet=True)
    shown = rules._repr_html_()
    frame = re.fullmatch(r'<iframe sandbox="allow-scripts" style="[^"]*" title="lodeminer rules" '
                         r'srcdoc="([^"]*)"></iframe>', shown)
    assert frame is not None, shown[:300]
    assert html.unescape(frame.group(1)) == rules.html()


@pytest.mark.parametrize("args,kwargs", [
    ((), {}),
    (("--title", "Q3 <all> & more"), {"title": "Q3 <all> & more"}),
    (("--title", ""), {"title": ""}),
])
def test_the_heatmaps_title_is_the_programs(forged, args, kwargs):
    svg = run_lodeminer("--quiet", "--format", "svg", "--classes", CLASSES, *args, forged).stdout
    assert lodeminer.mine(forged, CLASSES, quiet=True, **kwargs).svg().encode() == svg


def test_the_heatmaps_title_is_the_files_name_without_its_folders(forged):
    heading = 'font-weight="bold">baskets.csv: 3500 transactions, 9 rules</text>'
    assert heading in lodeminer.mine(forged, CLASSES, quiet=True).svg()
    with open(forged, "rb") as data:
        assert heading in lodeminer.mine(data, CLASSES, quiet=True).svg()
    assert str(forged.parent) not in lodeminer.mine(forged, CLASSES, quiet=True).svg()


def test_a_run_without_rules_gives_empty_outputs():
    rules = lodeminer.mine([["a"], ["b"]], ["base", "absent"], quiet=True)
    assert (len(rules), rules.text(), rules.records()) == (0, "", [])
    frame = rules.to_frame()
    assert len(frame) == 0 and str(frame["lift"].dtype) == "float64"


def test_pandas_is_imported_by_to_frame_alone():
    script = (
        "import sys\n"
        "import lodeminer\n"
        "rules = lodeminer.mine([['a', 'b'], ['b']], ['a', 'b'], quiet=True)\n"
        "rules.text(), rules.records(), rules.svg()\n"
        "print('pandas' in sys.modules)\n"
        "sys.modules['pandas'] = None\n"
        "try:\n"
        "    rules.to_frame()\n"
        "except ImportError as error:\n"
        "    print(error)\n")
    child = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                           timeout=60)
    assert child.stdout.splitlines()[0] == "False", child.stderr
    assert "python3-pandas" in child.stdout.splitlines()[1]
