"""Failures are the Python exceptions a Python user expects, and warnings go through the
warnings module with the program's texts."""

import errno
import io
import os
import warnings

import pandas
import pytest

import lodeminer
from conftest import CLASSES, ShortReads, run_lodeminer


@pytest.mark.parametrize("where", ["data", "classes"])
def test_a_file_that_cannot_be_read_is_the_right_os_error(tmp_path, where):
    missing, folder = tmp_path / "missing.csv", tmp_path
    cases = [(missing, FileNotFoundError, errno.ENOENT), (folder, IsADirectoryError, errno.EISDIR)]
    for path, kind, number in cases:
        args = (path, CLASSES) if where == "data" else ([["a"]], path)
        with pytest.raises(kind) as raised:
            lodeminer.mine(*args)
        assert raised.value.errno == number and raised.value.filename == str(path)


def test_corrupt_compressed_data_is_an_os_error_with_the_programs_text(tmp_path):
    path = tmp_path / "cut.gz"
    path.write_bytes(b"\x1f\x8b\x08\x00garbage")
    message = run_lodeminer("--classes", CLASSES, path, check=False).stderr.decode()
    with pytest.raises(OSError) as raised:
        lodeminer.mine(path, CLASSES)
    assert raised.value.filename == str(path)
    assert message == f"lodeminer: {raised.value.strerror}\n"


def test_compressed_data_in_memory_is_refused_for_its_path(tmp_path, forged):
    import gzip
    packed = gzip.compress(forged.read_bytes())
    (tmp_path / "baskets.gz").write_bytes(packed)
    expected = lodeminer.mine(forged, CLASSES).text()
    assert lodeminer.mine(tmp_path / "baskets.gz", CLASSES).text() == expected
    for data in (packed, io.BytesIO(packed), ShortReads(packed)):
        with pytest.raises(ValueError, match="the data is gzip data: give mine"):
            lodeminer.mine(data, CLASSES)


@pytest.mark.parametrize("kwargs,option,value,message", [
    ({"support": 2}, "--support", "2",
     "support must be above 0 and at most 1, or a percentage such as '6%', not 2"),
    ({"support": "6 %"}, "--support", "6 %",
     "support must be above 0 and at most 1, or a percentage such as '6%', not '6 %'"),
    ({"slice": 0}, "--slice", "0", "slice must be at least 1, or 'all', not 0"),
    ({"slice": "every"}, "--slice", "every", "slice must be at least 1, or 'all', not 'every'"),
    ({"min_lift": -1}, "--min-lift", "-1", "min_lift must be at least 0, not -1"),
    ({"min_confidence": 1.5}, "--min-confidence", "1.5",
     "min_confidence must be from 0 to 1, or a percentage such as '50%', not 1.5"),
    ({"min_count": -1}, "--min-count", "-1", "min_count must be at least 0, not -1"),
    ({"min_count": 2**64}, "--min-count", str(2**64),
     f"min_count must be at most {2**64 - 1}, not {2**64}"),
    ({"top": 0}, "--top", "0", "top must be at least 1, not 0"),
    ({"rank_by": "best"}, "--rank-by", "best",
     "rank_by must be 'lift', 'confidence', 'count', 'class_given_item', 'leverage' or "
     "'conviction', not 'best'"),
    ({"threads": 0}, "--threads", "0", "threads must be at least 1, not 0"),
    ({"delimiter": ";;"}, "--delimiter", ";;",
     "delimiter must be one character other than a line end or '\"', such as ';', 'tab' or "
     "' ', not ';;'"),
])
def test_a_bad_value_is_a_value_error_that_names_the_keyword(forged, kwargs, option, value,
                                                              message):
    refused = run_lodeminer("--classes", CLASSES, f"{option}={value}", forged, check=False)
    assert refused.returncode == 2
    with pytest.raises(ValueError) as raised:
        lodeminer.mine(forged, CLASSES, **kwargs)
    assert str(raised.value) == message


@pytest.mark.parametrize("kwargs,message", [
    ({"sorted": True}, "sorted= is for order lines and needs item="),
    ({"item": "2", "transaction": ["1", "2"]},
     "column '2' is named twice among item=, transaction= and class_column="),
    ({"item": "name", "header": False},
     "column 'name' is a name, and header=False gives none: name columns by number (from 1)"),
])
def test_order_line_keywords_are_checked_in_their_own_names(forged, kwargs, message):
    with pytest.raises(ValueError) as raised:
        lodeminer.mine(forged, CLASSES, **kwargs)
    assert str(raised.value) == message


@pytest.mark.parametrize("call", [
    lambda: lodeminer.mine([["a"]], ["b"], support=[0.1]),
    lambda: lodeminer.mine([["a"]], ["b"], min_count=True),
    lambda: lodeminer.mine([["a"]], ["b"], top=2.5),
    lambda: lodeminer.mine([["a"]], ["b"], title=3),
    lambda: lodeminer.mine(42, ["b"]),
    lambda: lodeminer.mine([["a", 1]], ["b"]),
    lambda: lodeminer.mine(["ab"], ["b"]),
    lambda: lodeminer.mine([["a"]], ["b", 3]),
    # A set has no first member to be the base class.
    lambda: lodeminer.mine([["a"]], {"a", "b"}),
    lambda: lodeminer.mine([["a"]], ["b"], item="x"),
    lambda: lodeminer.mine(io.StringIO("a,b\n"), ["a", "b"]),
])
def test_a_wrong_type_is_a_type_error(call):
    with pytest.raises(TypeError):
        call()


class FailingFile:
    """A binary file object that raises on its fourth read, after 3 MiB of baskets."""

    def __init__(self):
        self.reads = 0

    def read(self, n):
        self.reads += 1
        if self.reads == 4:
            raise LookupError("from the data")
        return (b"a,b\n" * (n // 4 + 1))[:n]


def failing_transactions():
    yield from [["a"]] * 1500
    raise LookupError("from the data")


# The data is read a few blocks or batches ahead of the mining: what it raises still reaches
# the caller, after the data before it.
@pytest.mark.parametrize("data", [failing_transactions, FailingFile])
def test_what_the_data_raises_reaches_the_caller(data):
    with pytest.raises(LookupError, match="from the data"):
        lodeminer.mine(data(), ["a", "b"])


def test_rows_given_as_sorted_that_are_not_are_the_programs_value_error(tmp_path):
    orders = pandas.DataFrame({"order": [1, 1, 2, 1], "product": ["a", "b", "c", "d"]})
    orders.to_csv(tmp_path / "orders.csv", index=False)
    stderr = run_lodeminer("--classes", CLASSES, "--item-column", "product",
                           "--transaction-column", "order", "--sorted", tmp_path / "orders.csv",
                           check=False).stderr.decode()
    with pytest.raises(ValueError) as raised:
        lodeminer.mine(orders, CLASSES, transaction="order", item="product", sorted=True)
    # The program counts the header as line 1; a frame's rows count from 1, and the message
    # names them and the keyword.
    assert stderr.replace("line 5", "row 4").replace("--sorted", "sorted=True") == \
        f"lodeminer: {raised.value}\n"


def test_warnings_are_the_programs(tmp_path, forged):
    classes = tmp_path / "classes.csv"
    classes.write_text("everyday:0,breakfest:1,baking:2,baking:3\n")
    stderr = run_lodeminer("--classes", classes, forged).stderr.decode()
    expected = [line.removeprefix("lodeminer: warning: ") for line in stderr.splitlines()]
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        lodeminer.mine(forged, classes)
    assert [str(w.message) for w in caught] == expected and len(expected) >= 2
    assert all(w.category is lodeminer.LodeminerWarning for w in caught)
    assert all(w.filename == __file__ for w in caught)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        lodeminer.mine(forged, classes, quiet=True)


ORDER_LINES = (b"Member_number,Date,itemDescription\n1808,21-07-2015,tropical fruit\n"
               b"2552,05-01-2015,whole milk\n2300,19-09-2015,pip fruit\n")


@pytest.mark.parametrize("given", ["path", "bytes", "file"])
def test_order_lines_mined_as_baskets_point_to_item(tmp_path, given):
    orders = tmp_path / "orders.csv"
    orders.write_bytes(ORDER_LINES)
    classes = tmp_path / "classes.csv"
    classes.write_text("z:0,whole milk:1\n")
    stderr = run_lodeminer("--classes", classes, orders).stderr.decode()
    assert stderr.endswith(": see --item-column\n")
    # The program's words, with the keyword for the option.
    expected = [line.removeprefix("lodeminer: warning: ").replace("--item-column", "item=")
                for line in stderr.splitlines()]
    with warnings.catch_warnings(record=True) as caught, open(orders, "rb") as file:
        warnings.simplefilter("always")
        lodeminer.mine({"path": orders, "bytes": ORDER_LINES, "file": file}[given], classes)
    assert [str(w.message) for w in caught] == expected
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        lodeminer.mine(orders, classes, quiet=True)
        # Read as order lines, they are what item= asks for.
        lodeminer.mine(orders, classes, item="itemDescription", transaction="Member_number")


def test_a_comma_file_read_with_another_delimiter_is_told_of_its_commas(tmp_path):
    data = b"12,7\n7,39,12\n"
    with pytest.warns(lodeminer.LodeminerWarning,
                      match=r"^every transaction is one item: is the file separated by commas\?$"):
        lodeminer.mine(data, ["7", "12"], delimiter=";")


def test_running_out_of_memory_is_a_memory_error(tmp_path):
    # A child with its address space capped mines a dataset whose whole-slice run needs more.
    script = tmp_path / "child.py"
    script.write_text(
        "import resource, lodeminer\n"
        "data = b''.join(b'a%d,b%d,c%d\\n' % (i, i, i) for i in range(2_000_000))\n"
        "soft, hard = resource.getrlimit(resource.RLIMIT_AS)\n"
        "resource.setrlimit(resource.RLIMIT_AS, (1 << 30, hard))\n"
        "try:\n"
        "    lodeminer.mine(data, ['a1', 'b1'], slice='all', threads=1, quiet=True)\n"
        "except MemoryError:\n"
        "    print('MemoryError')\n")
    import subprocess
    import sys
    child = subprocess.run([sys.executable, str(script)], capture_output=True, env=os.environ,
                           timeout=120)
    assert child.stdout.decode() == "MemoryError\n", child.stderr.decode()[-2000:]


def test_a_frame_column_named_twice_is_a_value_error_that_names_it():
    orders = pandas.DataFrame([[1, "a", "b"], [1, "b", "c"], [2, "a", "a"]],
                              columns=["order", "product", "product"])
    for kwargs in ({"item": "product"}, {"item": "order", "class_column": "product"},
                   {"item": "order", "transaction": ["product"]}):
        with pytest.raises(ValueError, match="^the DataFrame has 2 columns named 'product'$"):
            lodeminer.mine(orders, ["a", "b"], **kwargs)
    # A name twice among the columns that are not read does no harm.
    assert lodeminer.mine(orders.iloc[:, :2].join(orders.iloc[:, 1:], rsuffix="_x"), ["a", "b"],
                          transaction="order", item="product", quiet=True).transactions == 2


@pytest.mark.parametrize("value", [b"UK", 7, 2.5, object(), ("a",)])
def test_a_value_that_is_no_str_is_refused_alike_in_a_frame_and_an_iterable(value):
    kind = type(value).__name__
    with pytest.raises(TypeError, match=f"^an item must be a str, not {kind}$"):
        lodeminer.mine([["a", "b"], ["b", value]], ["a", "b"])
    # The frame's message names the column and the row (counted from 1, rows left out for a
    # missing key counted too).
    orders = pandas.DataFrame({"order": [1, 1, None, 2, 2], "product": ["a", "b", "c", "b", "x"],
                               "segment": ["a", "a", "a", "", "x"]}, dtype=object)
    for column, what in (("product", "an item"), ("segment", "a class value")):
        broken = orders.copy()
        broken.at[4, column] = value
        for in_order in (False, True):
            hint = (r" \(the column's astype\(str\) makes names of its numbers\)"
                    if isinstance(value, (int, float)) else "")
            with pytest.raises(TypeError, match=f"^column '{column}', row 5: {what} must be a "
                                                f"str, not {kind}{hint}$"):
                lodeminer.mine(broken, ["a", "b"], transaction="order", item="product",
                               class_column="segment", sorted=in_order, quiet=True)


def test_rows_given_as_sorted_that_are_not_are_named_by_their_row_in_the_frame():
    orders = pandas.DataFrame({"order": [1, None, 1, 2, 1], "product": ["a", "b", "c", "d", "e"]})
    with pytest.raises(ValueError, match="^row 5: key '1.0' comes again"):
        lodeminer.mine(orders, ["a", "b"], transaction="order", item="product", sorted=True,
                       quiet=True)
