"""Paths name exactly the files they spell: one with a NUL byte is refused before any file is
touched, and any other that the file system takes (a name that is no UTF-8 among them) is read
and written as the programs read and write it."""

import os
import pathlib
import shutil

import pytest

import lodeminer
from conftest import CLASSES, ENTITIES, run_lodeforge, run_lodeminer


def snapshot(folder):
    """Every file under folder with its bytes."""
    return {path: path.read_bytes() for path in pathlib.Path(folder).rglob("*") if path.is_file()}


@pytest.fixture
def shop(tmp_path):
    """A folder with the example lists, a small dataset and a file to keep."""
    shutil.copy(CLASSES, tmp_path / "classes.csv")
    shutil.copy(ENTITIES, tmp_path / "entities.csv")
    lodeminer.forge(200, CLASSES, ENTITIES, seed=5, path=tmp_path / "baskets.csv")
    (tmp_path / "keep.csv").write_bytes(b"a dataset to keep\n")
    (tmp_path / "a").write_bytes(b"x,y\n")
    return tmp_path


NUL_CALLS = {
    "forge's output": lambda d: lodeminer.forge(10, CLASSES, ENTITIES, seed=1,
                                                path=str(d / "keep.csv") + "\0.new"),
    "forge's output as bytes": lambda d: lodeminer.forge(
        10, CLASSES, ENTITIES, seed=1, path=os.fsencode(d / "keep.csv") + b"\0.new"),
    "forge's output as a PathLike": lambda d: lodeminer.forge(
        10, CLASSES, ENTITIES, seed=1, path=pathlib.PurePosixPath(str(d / "keep.csv") + "\0x")),
    "forge's class list": lambda d: lodeminer.forge(
        10, str(d / "classes.csv") + "\0x", ENTITIES, seed=1, path=d / "keep.csv"),
    "forge's entity list": lambda d: lodeminer.forge(
        10, CLASSES, str(d / "entities.csv") + "\0x", seed=1, path=d / "keep.csv"),
    "mine's data": lambda d: lodeminer.mine(str(d / "a") + "\0b.csv", ["x", "y"]),
    "mine's order lines": lambda d: lodeminer.mine(str(d / "a") + "\0b.csv", ["x", "y"],
                                                   item="y"),
    "mine's class list": lambda d: lodeminer.mine(d / "baskets.csv",
                                                  str(d / "classes.csv") + "\0x"),
}


@pytest.mark.parametrize("call", NUL_CALLS)
def test_a_path_with_a_nul_byte_is_refused_before_any_file_is_touched(shop, call):
    before = snapshot(shop)
    with pytest.raises(ValueError, match="^embedded null byte$"):
        NUL_CALLS[call](shop)
    assert snapshot(shop) == before
    # Python's own open() refuses the same path with the same words.
    with pytest.raises(ValueError, match="^embedded null byte$"):
        open(str(shop / "a") + "\0b.csv", "rb")


def odd(folder, name):
    """The path in folder of the file name given as bytes, as os.fsdecode gives it."""
    return os.path.join(os.fsdecode(folder), os.fsdecode(name))


def test_file_names_that_are_no_utf8_are_mined_as_the_program_mines_them(shop):
    data, classes = odd(shop, b"n\xff.csv"), odd(shop, b"c\xe9.csv")
    shutil.copy(shop / "baskets.csv", data)
    shutil.copy(CLASSES, classes)
    for args in (["--quiet"], ["--quiet", "--format", "svg"]):
        want = run_lodeminer(*args, "--classes", os.fsencode(classes), os.fsencode(data)).stdout
        given_as = [data, pathlib.Path(data), os.fsencode(data)]
        for path in given_as[:2]:
            for class_list in (classes, pathlib.Path(classes), os.fsencode(classes)):
                rules = lodeminer.mine(path, class_list, quiet=True)
                got = rules.svg().encode() if "svg" in args else rules.text().encode(
                    "utf-8", "surrogateescape")
                assert got == want, (path, class_list)
    # A file object keeps the name it was opened by; the heatmap's title shows it.
    with open(data, "rb") as file:
        assert lodeminer.mine(file, classes, quiet=True).svg() == lodeminer.mine(
            data, classes, quiet=True).svg()
    missing = odd(shop, b"gone\xff.csv")
    with pytest.raises(FileNotFoundError) as raised:
        lodeminer.mine(missing, classes)
    assert raised.value.filename == missing


def test_file_names_that_are_no_utf8_are_forged_as_lodeforge_forges_them(shop):
    classes, entities = odd(shop, b"c\xe9.csv"), odd(shop, b"e\xff.csv")
    shutil.copy(CLASSES, classes)
    shutil.copy(ENTITIES, entities)
    run_lodeforge("--seed", "3", "--classes", os.fsencode(classes), "--entities",
                  os.fsencode(entities), "300", os.fsencode(odd(shop, b"want\xff.csv")))
    want = pathlib.Path(odd(shop, b"want\xff.csv")).read_bytes()
    for out in (odd(shop, b"o\xff.csv"), pathlib.Path(odd(shop, b"p\xff.csv")),
                os.fsencode(odd(shop, b"q\xff.csv"))):
        for lists in ((classes, entities), (os.fsencode(classes), pathlib.Path(entities))):
            assert lodeminer.forge(300, *lists, seed=3, path=out) is None
            assert pathlib.Path(os.fsdecode(out)).read_bytes() == want
    assert lodeminer.forge(300, classes, entities, seed=3) == [
        line.split(",") for line in want.decode().split("\n")]
    with pytest.raises(FileNotFoundError) as raised:
        lodeminer.forge(3, odd(shop, b"gone\xff.csv"), entities, seed=3)
    assert raised.value.filename == odd(shop, b"gone\xff.csv")
