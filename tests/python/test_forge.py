"""forge() makes lodeforge's datasets."""

import errno
import os
import subprocess

import pytest

import lodeminer
from conftest import CLASSES, ENTITIES, LODEFORGE, run_lodeforge


def pairs(path):
    """A list file's entries as (name, id) pairs."""
    entries = path.read_text().split("\n")[0].split(",")
    return [(name, int(number)) for name, number in (entry.split(":") for entry in entries)]


@pytest.mark.parametrize("seed,size", [(0, 1), (7, 2500), (4294967295, 300)])
def test_forge_writes_lodeforges_bytes(tmp_path, seed, size):
    expected = tmp_path / "lodeforge.csv"
    run_lodeforge("--seed", seed, "--classes", CLASSES, "--entities", ENTITIES, size, expected)
    from_paths, from_pairs = tmp_path / "paths.csv", tmp_path / "pairs.csv"
    assert lodeminer.forge(size, CLASSES, ENTITIES, seed=seed, path=from_paths) is None
    lodeminer.forge(size, pairs(CLASSES), pairs(ENTITIES), seed=seed, path=str(from_pairs))
    assert from_paths.read_bytes() == expected.read_bytes() == from_pairs.read_bytes()
    transactions = lodeminer.forge(size, CLASSES, ENTITIES, seed=seed)
    assert [",".join(items) for items in transactions] == expected.read_text().splitlines()
    assert sorted(path.name for path in tmp_path.iterdir()) == [
        "lodeforge.csv", "pairs.csv", "paths.csv"]


def test_forge_refuses_what_lodeforge_refuses(tmp_path):
    with pytest.raises(FileNotFoundError):
        lodeminer.forge(10, tmp_path / "none.csv", ENTITIES, seed=1)
    with pytest.raises(ValueError, match="^the classes given: .*id") as raised:
        lodeminer.forge(10, [("a", 0), ("b", 5), ("c", 1)], [("x", 0)], seed=1)
    assert "lodeforge-" not in str(raised.value)
    with pytest.raises(TypeError):
        lodeminer.forge(10, CLASSES, ENTITIES, seed="1")
    with pytest.raises(ValueError):
        lodeminer.forge(10, CLASSES, ENTITIES, seed=-1)


def test_a_list_that_opens_but_is_no_regular_file_is_a_value_error_not_the_outputs(tmp_path):
    # A FIFO passes the check of the paths; lodeforge then refuses to read it as a list.
    fifo = tmp_path / "classes.fifo"
    os.mkfifo(fifo)
    out = tmp_path / "out.csv"
    with pytest.raises(ValueError, match="not a regular file$"):
        lodeminer.forge(10, fifo, ENTITIES, seed=1, path=out)
    assert not out.exists()


# Sizes and seeds at the ends of their ranges and past them, with forge()'s refusal (None where
# lodeforge takes the numbers).
SIZE_RANGE = "size must be from 0 to 9223372036854775808, not "
SEED_RANGE = "seed must be from 0 to 4294967295, not "
RANGE_CASES = [
    (0, 1, None), (2**63, 1, None), (2**63 + 1, 1, SIZE_RANGE + str(2**63 + 1)),
    (2**64 - 1, 1, SIZE_RANGE + str(2**64 - 1)), (2**64, 1, SIZE_RANGE + str(2**64)),
    (2**100, 1, SIZE_RANGE + str(2**100)), (-1, 1, SIZE_RANGE + "-1"),
    (5, 0, None), (5, 2**32 - 1, None), (5, 2**32, SEED_RANGE + str(2**32)),
    (5, 2**64, SEED_RANGE + str(2**64)), (5, -1, SEED_RANGE + "-1"),
]


@pytest.mark.parametrize("size,seed,refusal", RANGE_CASES)
def test_sizes_and_seeds_have_lodeforges_ranges_and_a_refusal_writes_nothing(tmp_path, size,
                                                                           seed, refusal):
    # A missing entity list fails a run whose numbers were taken, after they were checked.
    out = tmp_path / "out.csv"
    out.write_bytes(b"a dataset to keep\n")
    missing = tmp_path / "none.csv"
    program = subprocess.run([LODEFORGE, "--seed", str(seed), "--classes", CLASSES,
                              "--entities", missing, "--", str(size), out], capture_output=True)
    assert program.returncode == (1 if refusal is None else 2), program.stderr
    with pytest.raises(FileNotFoundError if refusal is None else ValueError) as raised:
        lodeminer.forge(size, CLASSES, missing, seed=seed, path=out)
    if refusal is not None:
        assert str(raised.value) == refusal
    assert out.read_bytes() == b"a dataset to keep\n"
    assert sorted(path.name for path in tmp_path.iterdir()) == ["out.csv"]


def test_forge_gives_back_exactly_the_transactions_it_writes(tmp_path):
    # Names with the characters that str.splitlines() takes for line ends, and a CR.
    odd = ["a\rb", "v\x0bt", "f\x0cf", "fs\x1c", "gs\x1d", "rs\x1e", "nel\x85", "ls\u2028",
           "ps\u2029"]
    classes = [("base", 0), ("one", 1), ("two", 2), ("three", 3)]
    entities = [(name, position % 3 + 1) for position, name in enumerate(odd)]
    out = tmp_path / "out.csv"
    lodeforge = tmp_path / "lodeforge.csv"
    (tmp_path / "classes.csv").write_text(",".join(f"{n}:{i}" for n, i in classes) + "\n")
    (tmp_path / "entities.csv").write_text(",".join(f"{n}:{i}" for n, i in entities) + "\n")
    run_lodeforge("--seed", "9", "--classes", tmp_path / "classes.csv", "--entities",
                  tmp_path / "entities.csv", "50", lodeforge)
    lodeminer.forge(50, classes, entities, seed=9, path=out)
    assert out.read_bytes() == lodeforge.read_bytes()
    transactions = lodeminer.forge(50, classes, entities, seed=9)
    assert len(transactions) == 50
    assert [",".join(items) for items in transactions] == out.read_bytes().decode().split("\n")
    assert any(name in items for items in transactions for name in odd)
    assert lodeminer.forge(0, classes, entities, seed=9) == []


@pytest.mark.parametrize("where,kind,number", [
    (".", IsADirectoryError, errno.EISDIR),
    ("sub", IsADirectoryError, errno.EISDIR),
    ("nowhere/out.csv", FileNotFoundError, errno.ENOENT),
])
def test_an_output_that_cannot_be_written_is_the_os_error_of_its_cause(tmp_path, monkeypatch,
                                                                      where, kind, number):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "sub").mkdir()
    with pytest.raises(kind) as raised:
        lodeminer.forge(5, CLASSES, ENTITIES, seed=1, path=where)
    assert raised.value.errno == number and raised.value.filename == where
    assert sorted(path.name for path in tmp_path.iterdir()) == ["sub"]


def test_a_byte_order_mark_before_a_list_is_no_part_of_its_first_name(tmp_path):
    plain = lodeminer.forge(100, CLASSES, ENTITIES, seed=4)
    for path in (CLASSES, ENTITIES):
        (tmp_path / path.name).write_bytes(b"\xef\xbb\xbf" + path.read_bytes())
    marked_classes, marked_entities = tmp_path / CLASSES.name, tmp_path / ENTITIES.name
    for lists in ((marked_classes, ENTITIES), (CLASSES, marked_entities)):
        assert lodeminer.forge(100, *lists, seed=4) == plain
        run_lodeforge("--seed", "4", "--classes", lists[0], "--entities", lists[1], "100",
                      tmp_path / "out.csv")
        assert (tmp_path / "out.csv").read_text().split("\n") == [",".join(t) for t in plain]
    # A name given in a pair is kept whole, a first character U+FEFF too.
    classes = [("\ufeffbase", 0), ("one", 1), ("two", 2)]
    forged = lodeminer.forge(20, classes, [("x", 1), ("y", 1), ("z", 2)], seed=4)
    assert all(items[-1] == "\ufeffbase" or items[0] == "\ufeffbase" for items in forged)
