"""Every kind of input mines to the rule lines that lodeminer prints for the same data and
options."""

import itertools

import pandas
import pytest

import lodeminer
from conftest import CLASSES, ShortReads, run_lodeminer

# Keyword arguments of mine() and the same options of the program.
OPTION_SETS = [
    ({}, []),
    ({"slice": "all"}, ["--slice", "all"]),
    ({"support": "10%", "min_lift": 1.5, "top": 3}, ["--support", "10%", "--min-lift", "1.5",
                                                     "--top", "3"]),
    ({"slice": 700, "support": 0.03, "min_confidence": 0.5, "min_count": 20, "min_slices": 2,
      "threads": 2},
     ["--slice", "700", "--support", "0.03", "--min-confidence", "0.5", "--min-count", "20",
      "--min-slices", "2", "--threads", "2"]),
]


def baskets(path):
    """The transactions of a basket file as lists of str."""
    text = path.read_bytes().decode("utf-8", "surrogateescape")
    lines = text.split("\n")
    if text.endswith("\n") or not text:
        lines.pop()
    return [line.split(",") if line else [] for line in lines]


def order_lines(transactions):
    """One row per item, an empty transaction as one row with an empty item."""
    rows = [(key, item) for key, items in enumerate(transactions) for item in (items or [""])]
    return pandas.DataFrame(rows, columns=["order", "product"])



INPUTS = {
    "str path": lambda path: str(path),
    "PathLike": lambda path: path,
    "bytes": lambda path: path.read_bytes(),
    "bytearray": lambda path: bytearray(path.read_bytes()),
    "file object": lambda path: open(path, "rb"),
    "file object of short reads": lambda path: ShortReads(path.read_bytes()),
    "generator": lambda path: (items for items in baskets(path)),
    "DataFrame": lambda path: order_lines(baskets(path)),
}


def frame_columns(kind):
    return {"transaction": "order", "item": "product"} if kind == "DataFrame" else {}


@pytest.mark.parametrize("kind", INPUTS)
@pytest.mark.parametrize("kwargs,args", OPTION_SETS)
def test_text_is_the_programs_output(forged, odd_names, kind, kwargs, args):
    for path, classes in [(forged, CLASSES), odd_names]:
        expected = run_lodeminer("--quiet", "--classes", classes, *args, path).stdout
        data = INPUTS[kind](path)
        rules = lodeminer.mine(data, classes, quiet=True, **kwargs, **frame_columns(kind))
        assert rules.text().encode("utf-8", "surrogateescape") == expected
        assert rules.transactions == len(baskets(path))
        if hasattr(data, "close"):
            data.close()


def test_rules_are_the_rule_lines(odd_names):
    path, classes = odd_names
    rules = lodeminer.mine(path, classes, quiet=True)
    lines = [f"{rule.class_name} => [ {''.join(item + ' ' for item in rule.items)} ]"
             for rule in rules]
    assert "".join(line + "\n" for line in lines) == rules.text()
    assert rules[0].class_name == "hot" and "caf\udce9" in rules[0].items
    assert isinstance(rules[0].items, tuple) and len(rules) == 1
    # A rule is also found by its class's name.
    assert rules["hot"] == rules[0] and "hot" in rules and rules[0] in rules
    assert "base" not in rules and "cold" not in rules
    with pytest.raises(KeyError):
        rules["base"]


def test_class_names_as_a_sequence(forged):
    names = CLASSES.read_text().split("\n")[0].split(",")
    given = lodeminer.mine(forged, [entry.split(":")[0] for entry in names])
    assert given.text() == lodeminer.mine(forged, CLASSES).text()


def test_frame_groups_rows_by_key_in_first_appearance_order(forged, tmp_path):
    transactions = baskets(forged)
    # Each line's first item becomes the class value of its rows, which comes after the items;
    # the rows of neighbouring transactions are interleaved, and the key is two columns.
    rows = []
    for pair in range(0, len(transactions), 2):
        group = [(key, transactions[key]) for key in range(pair, min(pair + 2, len(transactions)))]
        for position in range(max(len(items) for _, items in group)):
            for key, items in group:
                if position + 1 < len(items):
                    rows.append((key // 10, key % 10, items[position + 1], items[0]))
    orders = pandas.DataFrame(rows, columns=["day", "order", "product", "segment"])
    moved = tmp_path / "moved.csv"
    moved.write_text("".join(",".join(items[1:] + items[:1]) + "\n" for items in transactions))
    expected = run_lodeminer("--quiet", "--classes", CLASSES, moved).stdout.decode()
    mined = lodeminer.mine(orders, CLASSES, transaction=["day", "order"], item="product",
                           class_column="segment", quiet=True)
    assert mined.text() == expected
    # The program reads the same rows from a CSV file alike.
    orders.to_csv(tmp_path / "orders.csv", index=False)
    assert run_lodeminer("--quiet", "--classes", CLASSES, "--item-column", "product",
                         "--transaction-column", "day,order", "--class-column", "segment",
                         tmp_path / "orders.csv").stdout.decode() == expected
    # And so does mine() from the file's path, as the program's options say.
    from_path = lodeminer.mine(tmp_path / "orders.csv", CLASSES, item="product",
                               transaction=["day", "order"], class_column="segment", quiet=True)
    assert from_path.text() == expected
    # Rows sorted by key stream as they come.
    by_key = orders.sort_values(["day", "order"], kind="stable")
    streamed = lodeminer.mine(by_key, CLASSES, transaction=["day", "order"], item="product",
                              class_column="segment", sorted=True, quiet=True)
    assert streamed.text() == expected


def test_delimiter_and_order_lines_from_a_path_are_the_programs(tmp_path):
    (tmp_path / "semi.csv").write_text("b;x;y\nc;x\nb;y;z\na;x;y\nb;x\n")
    (tmp_path / "rows.csv").write_text("k;item\n1;b\n1;x\n2;c\n2;\"x;y\"\n3;b\n3;x\n")
    classes = ["a", "b", "c"]
    (tmp_path / "classes.csv").write_text("a:0,b:1,c:2\n")
    for path, kwargs, args in [
            ("semi.csv", {}, ["--delimiter", ";"]),
            ("rows.csv", {"item": "item", "transaction": "k"},
             ["--delimiter", ";", "--item-column", "item", "--transaction-column", "k"]),
            ("rows.csv", {"item": "2", "transaction": ["1"], "header": False, "sorted": True},
             ["--delimiter", ";", "--item-column", "2", "--transaction-column", "1",
              "--no-header", "--sorted"])]:
        expected = run_lodeminer("--quiet", "--classes", tmp_path / "classes.csv", *args,
                                 tmp_path / path).stdout.decode()
        mined = lodeminer.mine(tmp_path / path, classes, delimiter=";", quiet=True, **kwargs)
        assert mined.text() == expected, args


def test_frame_rows_without_a_key_are_left_out_as_groupby_leaves_them():
    rows = pandas.DataFrame({"order": [1, 1, None, 2, float("nan"), 2],
                             "product": ["y", "a", "b", "s", "c", "b"]})
    kept = rows.dropna(subset=["order"])
    want = lodeminer.mine(kept, ["z", "y", "s"], transaction="order", item="product",
                          quiet=True).records()
    with pytest.warns(lodeminer.LodeminerWarning,
                      match="2 rows of the DataFrame have no transaction key and were left out"):
        got = lodeminer.mine(rows, ["z", "y", "s"], transaction="order", item="product")
    assert got.records() == want and got.transactions == 2


def test_class_names_get_a_rule_each(tmp_path):
    data = [["UK", "a", "b"], ["FR", "b"], ["UK", "a"], ["DE", "c"]]
    want = lodeminer.mine(data, ["nowhere", "UK", "FR"], quiet=True).records()
    assert want and lodeminer.mine(data, class_names=["UK", "FR"], quiet=True).records() == want
    assert lodeminer.mine(data, class_names="UK,FR", quiet=True).records() == want
    with pytest.raises(TypeError):
        lodeminer.mine(data, ["nowhere", "UK"], class_names=["UK"])
    with pytest.raises(TypeError):
        lodeminer.mine(data)


def test_a_basket_is_a_set_in_every_input(tmp_path):
    repeated = [["y", "a", "a"], ["s", "b", "s"], ["y", "a", "b", "a"]]
    as_sets = [["y", "a"], ["s", "b"], ["y", "a", "b"]]
    classes = ["z", "s", "y"]
    want = lodeminer.mine(as_sets, classes, quiet=True).records()
    rows = pandas.DataFrame([(key, item) for key, items in enumerate(repeated) for item in items],
                            columns=["order", "product"])
    (tmp_path / "repeated.csv").write_text("".join(",".join(t) + "\n" for t in repeated))
    for data, kwargs in [(repeated, {}), (tmp_path / "repeated.csv", {}),
                         (rows, {"transaction": "order", "item": "product"})]:
        assert lodeminer.mine(data, classes, quiet=True, **kwargs).records() == want


def test_frame_without_key_makes_each_row_a_transaction():
    orders = pandas.DataFrame({"product": ["a", "b", None, "a"], "kind": ["c", "c", "c", ""]})
    rules = lodeminer.mine(orders, ["base", "c"], item="product", class_column="kind",
                           support=0.1, quiet=True)
    assert rules.transactions == 4
    assert list(rules) == [lodeminer.Rule("c", ("a", "b", "c"))]


def test_generator_is_consumed_as_it_is_iterated():
    taken = []

    def transactions():
        for index in itertools.count():
            if index == 2500:
                return
            taken.append(index)
            yield ["hot", "x"] if index % 2 else ["base", "y"]

    rules = lodeminer.mine(transactions(), ["base", "hot"], slice=1000)
    assert rules.transactions == 2500 and len(taken) == 2500
    assert list(rules) == [lodeminer.Rule("hot", ("hot", "x"))]


def test_frame_columns_named_by_integers_are_names():
    rows = [(key, item, "c" if key % 3 else "") for key in range(40) for item in "xyz"[:key % 3 + 1]]
    named = pandas.DataFrame(rows, columns=["order", "product", "segment"])
    want = lodeminer.mine(named, ["base", "c"], transaction="order", item="product",
                          class_column="segment", quiet=True).records()
    assert want
    numbered = pandas.DataFrame(rows)
    for transaction in (0, [0]):
        got = lodeminer.mine(numbered, ["base", "c"], transaction=transaction, item=1,
                             class_column=2, quiet=True)
        assert got.records() == want
    with pytest.raises(ValueError, match="^the DataFrame has no column 3$"):
        lodeminer.mine(numbered, ["base", "c"], item=3)


def test_a_byte_order_mark_before_a_class_list_is_no_part_of_its_first_name(forged, tmp_path):
    marked = tmp_path / "classes.csv"
    marked.write_bytes(b"\xef\xbb\xbf" + CLASSES.read_bytes())
    want = run_lodeminer("--quiet", "--classes", CLASSES, forged).stdout
    assert run_lodeminer("--quiet", "--classes", marked, forged).stdout == want
    assert lodeminer.mine(forged, marked, quiet=True).text().encode() == want
