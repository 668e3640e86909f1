"""Class-centred association rules, mined as the ``lodeminer`` program mines them.

``mine(data, classes)`` gives one rule per class after the first (the base class) of the
class list: the items that occur with the class, with exact measures over the whole dataset.
The data may be a file, bytes, a binary file object, an iterable of transactions or a pandas
DataFrame of order lines; the mining runs on all cores with the GIL released and streams its
input, so memory stays flat however long the data is.

``forge(size, classes, entities, seed=...)`` makes the random test datasets of ``lodeforge``.

>>> rules = lodeminer.mine("baskets.csv", "classes.csv", support=0.05)
>>> rules.to_frame().sort_values("lift", ascending=False)
"""

import collections.abc
import html
import io
import json
import os
import tempfile
import typing
import warnings

from lodeminer import _lodeminer

__all__ = ["mine", "forge", "Rule", "Rules", "LodeminerWarning"]

#: The version of the package, the same as ``lodeminer --version`` prints.
__version__ = _lodeminer.__version__


class LodeminerWarning(UserWarning):
    """A mistake that still let a run finish: the program's warning texts (a class that occurs
    in no transaction, a class list that lists a class twice, lines that look separated by
    another byte, basket lines that look like order lines with a header, which point to
    ``item=``, ...). ``quiet=True`` silences them."""


class Rule(typing.NamedTuple):
    """One rule: a class and the items that occur with it, in rule order (the class among
    them, as in the rule lines ``class => [ items ]``)."""

    class_name: str
    items: typing.Tuple[str, ...]


# The tsv columns and their dtypes in to_frame().
_FRAME_DTYPES = {
    "class": object,
    "item": object,
    "count": "int64",
    "support": "float64",
    "confidence": "float64",
    "lift": "float64",
    "slices": "int64",
    "slice_count": "int64",
    "class_count": "int64",
    "item_count": "int64",
    "class_given_item": "float64",
    "leverage": "float64",
    "conviction": "float64",
}
_TSV_ESCAPES = {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}


def _tsv_unescape(field: str) -> str:
    """The name that a tsv field holds: \\t, \\n, \\r and \\\\ back to their bytes."""
    if "\\" not in field:
        return field
    out = []
    chars = iter(field)
    for char in chars:
        if char == "\\":
            following = next(chars, "")
            out.append(_TSV_ESCAPES.get(following, "\\" + following))
        else:
            out.append(char)
    return "".join(out)


class Rules(collections.abc.Sequence):
    """The rules of a run: a sequence of ``Rule``, one per class after the first that occurs
    in the data, in class-list order, each cut by the filters of the run.

    ``transactions`` is the number of transactions mined. ``text()``, ``records()``,
    ``to_frame()``, ``svg()`` and ``html()`` give the rules as the program's output formats do:
    the rule lines, the jsonl records, the tsv table, the heatmap and the report. In a notebook
    the report is the rules' picture (the heatmap where a notebook shows no HTML).
    """

    def __init__(self, run):
        self._run = run
        self._rules = [Rule(name, items) for name, items in run.rules()]

    @property
    def transactions(self) -> int:
        """The number of transactions that were mined."""
        return self._run.transactions

    def __len__(self) -> int:
        return len(self._rules)

    def __getitem__(self, index):
        """A rule by its position (or a slice of them), or by its class's name:
        ``rules["Germany"]``, a KeyError when no rule is the class's."""
        if isinstance(index, str):
            for rule in self._rules:
                if rule.class_name == index:
                    return rule
            raise KeyError(index)
        return self._rules[index]

    def __contains__(self, value) -> bool:
        """Whether a rule is the class's (a class name), or is this Rule."""
        if isinstance(value, str):
            return any(rule.class_name == value for rule in self._rules)
        return value in self._rules

    def __repr__(self) -> str:
        return f"<lodeminer.Rules: {len(self)} rules from {self.transactions} transactions>"

    def text(self) -> str:
        """The rule lines, exactly as ``lodeminer DATASET`` prints them for the same data and
        arguments: ``class => [ items ]`` with a blank after each item, one line per rule."""
        return self._run.write("text").decode("utf-8", "surrogateescape")

    def records(self) -> typing.List[dict]:
        """One dict per item of each rule with the jsonl fields: class, item, count, support,
        confidence, lift, slices, slice_count, class_count, item_count, class_given_item,
        leverage and conviction (None when infinite: a confidence of 1)."""
        lines = self._run.write("jsonl").decode("utf-8").splitlines()
        return [json.loads(line) for line in lines]

    def to_frame(self):
        """A pandas DataFrame with the tsv columns: class and item (str), count, slices,
        slice_count, class_count and item_count (int64), support, confidence, lift,
        class_given_item, leverage and conviction (float64, the same doubles as the program's;
        conviction inf where the confidence is 1). Needs pandas (Debian: python3-pandas)."""
        try:
            import pandas
        except ImportError as error:
            raise ImportError(
                "Rules.to_frame() needs pandas: install python3-pandas (or pandas)"
            ) from error
        import csv

        frame = pandas.read_csv(
            io.BytesIO(self._run.write("tsv")),
            sep="\t",
            encoding="utf-8",
            encoding_errors="surrogateescape",
            dtype=_FRAME_DTYPES,
            quoting=csv.QUOTE_NONE,
            keep_default_na=False,
            na_filter=False,
            float_precision="round_trip",
        )
        for column in ("class", "item"):
            frame[column] = frame[column].map(_tsv_unescape)
        return frame

    def svg(self) -> str:
        """The heatmap of the rules' items by lift, as ``--format svg`` draws it, titled as
        mine()'s title= says."""
        return self._run.write("svg").decode("utf-8", "replace")

    def _repr_svg_(self) -> str:
        return self.svg()

    def html(self) -> str:
        """The report of the rules, as ``--format html`` writes it, titled as mine()'s title=
        says: one self-contained HTML page with the heatmap and a table of every record to sort
        and filter, and a chart of each class's items; save it to a file and open it in a
        browser."""
        return self._run.write("html").decode("utf-8")

    def _repr_html_(self) -> str:
        """The report in a notebook: the page in a sandboxed frame of its own, so that its script
        and its rules of what may load stay its own and touch nothing of the notebook's."""
        return ('<iframe sandbox="allow-scripts" style="width: 100%; height: 640px; border: 0" '
                f'title="lodeminer rules" srcdoc="{html.escape(self.html(), quote=True)}">'
                '</iframe>')


def _is_frame(data) -> bool:
    return type(data).__module__.startswith("pandas.") and type(data).__name__ == "DataFrame"


# The keyword arguments that say how order lines are read, as they are when not given.
_ORDER_DEFAULTS = {"item": None, "transaction": None, "class_column": None, "header": True,
                   "sorted": False}


# What a path may be: what os.fsencode takes, or an os.PathLike.
_PATH_TYPES = (str, bytes, os.PathLike)


def _path_bytes(path) -> bytes:
    """The bytes of a path as the system takes them (a str's lone surrogates back to the bytes
    they stand for); ValueError for a NUL byte, as open() refuses it, since the system would end
    the path there and name another file."""
    encoded = os.fsencode(os.fspath(path))
    if b"\0" in encoded:
        raise ValueError("embedded null byte")
    return encoded


def _frame_column(frame, column):
    """The one column of frame named column (a str, an int or any other label)."""
    count = list(frame.columns).count(column)
    if count == 0:
        raise ValueError(f"the DataFrame has no column {column!r}")
    if count > 1:
        raise ValueError(f"the DataFrame has {count} columns named {column!r}")
    return frame[column]


def _column_values(column) -> list:
    """A column's values as a list, a missing value as the empty string."""
    if column.isna().any():
        column = column.astype(object).where(column.notna(), "")
    return column.tolist()


def _frame_rows(frame, transaction, item, class_column, in_order: bool, quiet: bool) -> dict:
    """The order lines of frame for the extension: the key columns' values, the items, the class
    values or None, whether a transaction's rows are adjacent, the item and class columns' names
    as messages show them, and the number from 1 of each row given when rows were left out (else
    None). A column is named by its label (a str, an int, ...); a list or tuple for transaction=
    names several. Rows whose key is missing (NaN, None) belong to no transaction and are left
    out, as pandas' groupby leaves them out, with one warning that counts them unless quiet."""
    if item is None:
        raise TypeError("a DataFrame needs item=, the column of the items")
    keys = [] if transaction is None else (
        list(transaction) if isinstance(transaction, (list, tuple)) else [transaction])
    columns = {column: _frame_column(frame, column)
               for column in keys + [item] + ([] if class_column is None else [class_column])}
    rows = None
    if keys:
        missing = _missing_keys([columns[key] for key in keys])
        if missing.any():
            count = int(missing.sum())
            if not quiet:
                warnings.warn(f"{count} row{'s' if count != 1 else ''} of the DataFrame "
                              f"{'have' if count != 1 else 'has'} no transaction key and "
                              f"{'were' if count != 1 else 'was'} left out",
                              LodeminerWarning, stacklevel=3)
            kept = (~missing).to_numpy()
            rows = [row + 1 for row in kept.nonzero()[0].tolist()]
            columns = {column: values[kept] for column, values in columns.items()}
    return {"keys": [_column_values(columns[key]) for key in keys],
            "items": _column_values(columns[item]),
            "classes": None if class_column is None else _column_values(columns[class_column]),
            "sorted": bool(in_order), "item_column": repr(item),
            "class_column": None if class_column is None else repr(class_column), "rows": rows}


def _missing_keys(key_columns):
    """Per row, whether any of the key columns misses its value."""
    missing = key_columns[0].isna()
    for column in key_columns[1:]:
        missing = missing | column.isna()
    return missing


def mine(data, classes=None, *, class_names=None, support=0.06, slice=1000, title=None,
         min_lift=None, min_confidence=None,
         min_count=None, min_slices=None, top=None, rank_by="lift", class_record=True,
         delimiter=",",
         threads=None, quiet=False, item=None, transaction=None, class_column=None, header=True,
         sorted=False) -> Rules:
    """Mines data against a class list and returns its rules (``Rules``).

    data is one of:
      - a path (str or os.PathLike; any name the file system takes, one that is no UTF-8
        too, as os.fsdecode gives it; a NUL byte is a ValueError) of a basket file, one
        transaction per line, items separated by commas (or delimiter); gzip, zstd, xz and
        bzip2 files are told by their first bytes; with ``item=`` the path holds order lines
        (below);
      - bytes (or bytearray, memoryview) holding a basket file;
      - a binary file object, read to its end in blocks;
        (compressed data is read from a path only: bytes or a file object that start as gzip,
        zstd, xz or bzip2 data are a ValueError; gzip.open() gives a file object that reads
        them decompressed);
      - an iterable of transactions, each an iterable of str: consumed as it is iterated, so
        a generator of millions of baskets never sits in memory;
      - a pandas.DataFrame of order lines, one item per row.

    Order lines, one item per row, from a DataFrame or from a path (RFC 4180 CSV, fields
    separated by delimiter, a header line first unless ``header=False``): ``item=`` names the
    item column, ``transaction=`` the key column (or a list of them) and ``class_column=`` an
    optional column of class values; in a file a column is named by its header or by its
    number from 1, in a DataFrame by its label (a str, an int, ...), which only one column may
    have. A DataFrame's items and class values are str, as an iterable's items are (anything
    else is a TypeError that names the column and the row, counted from 1); its keys may be
    any values, compared as their str(). Rows are grouped by key in the order of each key's
    first row; a transaction holds its rows' items in row order, then the distinct non-empty
    class values of its rows; an empty item adds nothing; without ``transaction=`` every row is
    a transaction.
    ``sorted=True`` says that the rows of a transaction are adjacent: a new transaction starts
    where the key changes, and the rows stream through instead of being held.

    A basket is a set: an item that a transaction holds more than once counts once, where it
    first stands.

    classes is the path of a class list (str, bytes or os.PathLike; its first line:
    comma-separated name:number entries, a UTF-8 byte order mark before them dropped; a pipe or
    FIFO too) or a sequence of class names; the first is the base class, which gets
    no rule. class_names= instead names classes every one of which gets a rule: a sequence of
    str, or one str of comma-separated names (as --class-names takes them).

    The keyword arguments mean what the program's options of the same names mean (their
    defaults are the program's): support (0 < R <= 1, or a percentage string such as "6%"),
    slice (transactions per slice, or "all"), title (the heatmap's and the report's title, as
    --title: by default the file name, without its folders, of a path or of a file object's
    name, else "bytes", "file", "transactions" or "DataFrame"; "" for the counts alone),
    min_lift, min_confidence, min_count, min_slices, top, rank_by (what top ranks by: "lift", "confidence", "count",
    "class_given_item", "leverage" or "conviction"), delimiter (one character; "tab" for a
    tab), threads;
    class_record=False is --no-class-record: records() and to_frame() leave out each rule's
    record of its own class; item,
    transaction, class_column, header and sorted are --item-column, --transaction-column,
    --class-column, --no-header and --sorted. quiet=True silences the warnings
    (LodeminerWarning).

    Raises OSError (FileNotFoundError, PermissionError, ...) for a file that cannot be read,
    ValueError for a value out of its range ("min_lift must be at least 0, not -1") or data
    that is not what it should be, TypeError for a value of the wrong type, MemoryError when
    memory runs out, and KeyboardInterrupt on Ctrl-C, which stops the run within a second (with
    slice="all" once the data is read: the one slice's mining then runs to its end). Warnings
    come as LodeminerWarning, after the run.

    The mining runs on its own thread with the GIL released, so other Python threads go on;
    an iterable or a file object is read on the thread that called mine(), a slice (or a
    block of 1 MiB) at a time and at most two ahead of the mining, with the GIL taken for
    each, so Ctrl-C interrupts a read that waits (a socket's recv) as it would in the
    caller's own code, and is raised once a read that does not wait returns. A path's FIFO without a writer, or a pipe, FIFO or terminal that is silent or
    trickles, is waited for in a way Ctrl-C stops too. A DataFrame's rows are gathered with
    the GIL held before the run starts (with sorted=True they are read a slice at a time
    instead).
    """
    keywords = {"class_names": class_names, "support": support, "slice": slice,
                "title": title, "min_lift": min_lift,
                "min_confidence": min_confidence, "min_count": min_count,
                "min_slices": min_slices, "top": top, "rank_by": rank_by,
                "class_record": class_record,
                "delimiter": delimiter,
                "threads": threads, "quiet": quiet}
    order = {"item": item, "transaction": transaction, "class_column": class_column,
             "header": header, "sorted": sorted}
    if (classes is None) == (class_names is None):
        raise TypeError("mine() takes the classes as classes= (a class list) or class_names= "
                        "(every one of them gets a rule), one of the two")
    if classes is None:
        class_list = []
    elif isinstance(classes, _PATH_TYPES):
        class_list = _path_bytes(classes)
    elif isinstance(classes, (set, frozenset)):
        raise TypeError(f"classes must be an ordered sequence of str, its first the base class, "
                        f"not {type(classes).__name__}")
    elif isinstance(classes, collections.abc.Iterable):
        class_list = list(classes)
    else:
        raise TypeError(f"classes must be a path or a sequence of str, not "
                        f"{type(classes).__name__}")
    # name is the dataset's name in the heatmap's title, as bytes: a path's own.
    if isinstance(data, (str, os.PathLike)):
        kind, source = "path", _path_bytes(data)
        name = source
        keywords.update(order)
    elif isinstance(data, (bytes, bytearray, memoryview)):
        kind, source, name = "bytes", bytes(data), b"bytes"
    elif _is_frame(data):
        if header is not True:
            raise TypeError("header= applies to order lines read from a path only")
        kind, name = "frame", b"DataFrame"
        source = _frame_rows(data, transaction, item, class_column, sorted, quiet)
    elif hasattr(data, "read"):
        kind, source = "file", data
        name = getattr(data, "name", "file")
        name = name if isinstance(name, bytes) else str(name).encode("utf-8", "surrogateescape")
    elif isinstance(data, collections.abc.Iterable):
        kind, source, name = "iterable", iter(data), b"transactions"
    else:
        raise TypeError(f"data must be a path, bytes, a binary file object, an iterable of "
                        f"transactions or a pandas.DataFrame, not {type(data).__name__}")
    if kind not in ("path", "frame") and order != _ORDER_DEFAULTS:
        raise TypeError("item=, transaction=, class_column=, header= and sorted= apply to "
                        "order lines, from a path or a DataFrame")
    run = _lodeminer._mine(kind, source, class_list, keywords, name)
    for message in run.warnings:
        warnings.warn(message, LodeminerWarning, stacklevel=2)
    return Rules(run)


def _list_path(folder: str, name: str, entries) -> bytes:
    """The path of a list given as a path, or of a list file written into folder from a
    sequence of (name, id) pairs."""
    if isinstance(entries, _PATH_TYPES):
        return _path_bytes(entries)
    path = os.path.join(folder, name)
    # A byte order mark first, which the list reader drops, so that a first name that starts
    # with U+FEFF keeps it.
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as out:
        out.write("\ufeff" + ",".join(f"{entry}:{number}" for entry, number in entries) + "\n")
    return os.fsencode(path)


def forge(size: int, classes, entities, *, seed: int, path=None):
    """Makes a random test dataset as ``lodeforge --seed SEED SIZE PATH`` does.

    classes and entities are list files (their paths: str, bytes or os.PathLike, as path may be
    too; a NUL byte is a ValueError) or sequences of (name, id) pairs: class ids 0, 1, 2, ... in
    order, each entity with its class's id. With path the dataset is
    written there as lodeforge writes it (the same bytes for the same seed, lists and size; a
    temporary file beside it takes its place when complete) and None is returned; without, it
    is returned as a list of transactions, each a list of str. size is from 0 to 2**63 and seed
    from 0 to 2**32 - 1, as lodeforge takes them; a value beyond is a ValueError, and nothing is
    written then.
    """
    if isinstance(seed, bool) or not isinstance(seed, int):
        raise TypeError(f"seed must be int, not {type(seed).__name__}")
    if not 0 <= seed <= 0xFFFFFFFF:
        raise ValueError(f"seed must be from 0 to 4294967295, not {seed}")
    if isinstance(size, bool) or not isinstance(size, int):
        raise TypeError(f"size must be int, not {type(size).__name__}")
    if not 0 <= size <= _lodeminer._MAX_DATASET_SIZE:
        raise ValueError(f"size must be from 0 to {_lodeminer._MAX_DATASET_SIZE}, not {size}")
    # Every path is checked before any file is touched.
    out = None if path is None else _path_bytes(path)
    for entries in (classes, entities):
        if isinstance(entries, _PATH_TYPES):
            _path_bytes(entries)
    with tempfile.TemporaryDirectory(prefix="lodeforge-") as folder:
        class_path = _list_path(folder, "classes.csv", classes)
        entity_path = _list_path(folder, "entities.csv", entities)
        if out is None:
            out = os.fsencode(os.path.join(folder, "dataset.csv"))
        try:
            _lodeminer._forge(size, class_path, entity_path, seed, out)
        except ValueError as error:
            # A list written here is named as the argument it came from.
            message = str(error)
            for written, entries, words in ((class_path, classes, "the classes given"),
                                            (entity_path, entities, "the entities given")):
                if not isinstance(entries, _PATH_TYPES):
                    message = message.replace(repr(os.fsdecode(written)), words)
            raise ValueError(message) from None
        if path is not None:
            return None
        with open(out, "rb") as dataset:
            text = dataset.read().decode("utf-8", "surrogateescape")
        # Lines end at a line feed alone: the names may hold any other byte.
        return [line.split(",") for line in text.split("\n")] if text else []
