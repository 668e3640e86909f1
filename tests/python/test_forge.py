"""forge() makes lodeforge's datasets."""

import os

import pytest

import lodeminer
from conftest import CLASSES, ENTITIES, run_lodeforge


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
