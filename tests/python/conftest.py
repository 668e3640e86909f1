"""What the tests of the Python module share: the built programs, the example lists, and
datasets made once per run."""

import os
import pathlib
import subprocess

import pytest

SOURCE_DIR = pathlib.Path(os.environ.get("LODE_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
EXAMPLES = SOURCE_DIR / "examples"
CLASSES = EXAMPLES / "classes.csv"
ENTITIES = EXAMPLES / "entities.csv"
LODEMINER = os.environ.get("LODEMINER", "lodeminer")
LODEFORGE = os.environ.get("LODEFORGE", "lodeforge")


class ShortReads:
    """A binary file object over data whose reads give less than asked, bytearray and
    memoryview pieces in turn: 3 bytes first (fewer than any codec's magic), then 4093 at a
    time."""

    def __init__(self, data):
        self.data = data
        self.at = 0

    def read(self, n):
        piece = self.data[self.at:self.at + min(n, 4093 if self.at else 3)]
        self.at += len(piece)
        return bytearray(piece) if self.at % 2 else memoryview(piece)


def arguments(args):
    """The arguments as the programs get them: paths and bytes as they are, anything else as
    its str()."""
    return [os.fspath(arg) if isinstance(arg, (os.PathLike, bytes)) else str(arg)
            for arg in args]


def run_lodeminer(*args, check=True):
    """lodeminer run with args: its completed process (stdout and stderr as bytes)."""
    return subprocess.run([LODEMINER, *arguments(args)], capture_output=True, check=check)


def run_lodeforge(*args):
    return subprocess.run([LODEFORGE, *arguments(args)], capture_output=True, check=True)


@pytest.fixture(scope="session")
def forged(tmp_path_factory):
    """A lodeforge dataset of 3500 lines from the example lists: several slices of 1000."""
    path = tmp_path_factory.mktemp("forged") / "baskets.csv"
    run_lodeforge("--seed", "11", "--classes", CLASSES, "--entities", ENTITIES, "3500", path)
    return path


@pytest.fixture(scope="session")
def odd_names(tmp_path_factory):
    """A small dataset whose names hold a blank, a quote, a tab and a byte that is no UTF-8,
    with its class list."""
    folder = tmp_path_factory.mktemp("odd")
    lines = [b"base,x y,caf\xe9", b"hot,x y,'q'", b"hot,t\tab,caf\xe9", b"base,'q'",
             b"hot,x y,caf\xe9,t\tab", b"", b"base,x y"] * 30
    (folder / "odd.csv").write_bytes(b"\n".join(lines) + b"\n")
    (folder / "classes.csv").write_text("base:0,hot:1\n")
    return folder / "odd.csv", folder / "classes.csv"
