#!/usr/bin/env python3
"""Checks that the project's includes run down its layers and form no circle.

Every folder of the tree is a layer; a file may include files of its own layer and of the layers
below it, never of a layer above. With --graph it prints every include between the folders and
the count of includes that run up a layer and of circles among files.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Lower layers first. A folder not named here is not allowed to be included from a named one.
LAYERS = [
    ["common"],
    ["miner/mining"],
    ["miner/input", "miner/slicing"],
    ["miner/fold"],
    ["miner/orderlines", "miner/output"],
    ["miner/pipeline"],
    ["miner/run"],
    ["miner/cli"],
    ["miner/inmemory", "miner/mpi", "miner"],
    ["generator"],
    ["python", "r"],
    ["tests", "fuzz", "bench"],
]
LEVEL = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path: str) -> str:
    parent = str(pathlib.PurePosixPath(path).parent)
    while parent not in LEVEL and "/" in parent:
        parent = parent.rsplit("/", 1)[0]
    return parent


def resolve(path: str, name: str):
    """The file that path's include of name means: rooted at the repository, or (as the R
    package's own files include one another) beside path; None for a system header."""
    if (ROOT / name).is_file():
        return name
    beside = (pathlib.PurePosixPath(path).parent / name).as_posix()
    return beside if (ROOT / beside).is_file() else None


def sources():
    for folder in ["common", "miner", "generator", "python", "r", "tests", "fuzz", "bench"]:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix in (".h", ".cpp") and "build" not in path.parts:
                yield path.relative_to(ROOT).as_posix()


def main() -> int:
    graph = {}
    for path in sources():
        text = (ROOT / path).read_text(encoding="utf-8")
        found = (resolve(path, name) for name in INCLUDE.findall(text))
        graph[path] = [name for name in found if name is not None]

    upward = []
    folder_edges = set()
    for path, names in graph.items():
        for name in names:
            source, target = folder_of(path), folder_of(name)
            folder_edges.add((source, target))
            if source in LEVEL and (target not in LEVEL or LEVEL[target] > LEVEL[source]):
                upward.append(f"{path} includes {name}")
            if source == "generator" and target.startswith("miner"):
                upward.append(f"{path} includes {name}: the generator links nothing of the miner")
            if source in ("python", "r") and target == "miner/cli":
                upward.append(f"{path} includes {name}: the bindings go through miner/run, "
                              "never the command line")

    # A circle is a path of includes from a file back to itself; a depth-first walk finds one
    # whenever it meets a file still on its stack.
    circles = []
    state = {}

    def walk(path, stack):
        state[path] = "open"
        stack.append(path)
        for name in graph.get(path, []):
            if state.get(name) == "open":
                circles.append(" -> ".join(stack[stack.index(name):] + [name]))
            elif name not in state:
                walk(name, stack)
        stack.pop()
        state[path] = "done"

    for path in graph:
        if path not in state:
            walk(path, [])

    # A header and its source count as one unit: a.cpp including b.h while b.cpp includes a.h is
    # a circle between the two units even though no file includes itself.
    def unit(path):
        return path.rsplit(".", 1)[0]

    units = {}
    for path, names in graph.items():
        units.setdefault(unit(path), set()).update(unit(n) for n in names if unit(n) != unit(path))
    for a, targets in units.items():
        for b in targets:
            if a < b and a in units.get(b, set()):
                circles.append(f"{a} <-> {b}")

    if "--graph" in sys.argv:
        for source, target in sorted(folder_edges):
            if source != target:
                print(f"{source} -> {target}")
    for line in upward:
        print(f"up a layer: {line}")
    for line in circles:
        print(f"circle: {line}")
    print(f"{len(upward)} includes up a layer, {len(circles)} circles")
    return 1 if upward or circles else 0


if __name__ == "__main__":
    sys.exit(main())
