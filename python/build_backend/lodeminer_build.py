"""The build backend of the Python package lodeminer (PEP 517, named by pyproject.toml).

The wheel holds what the project's CMake build installs as its python component: the extension
_lodeminer, built for the interpreter that runs this backend, and the package around it. Only
Python's standard library is used, and CMake, so that `pip install --no-build-isolation .` and
`python3 -m build --no-isolation` build with nothing to fetch. The version is the one that
CMakeLists.txt gives the programs, which the extension reports as lodeminer.__version__.

Config settings (pip --config-settings KEY=VALUE, python3 -m build -C KEY=VALUE):
  build-dir   the CMake build folder, kept after the build so that the next one is incremental
              (default: a temporary folder, removed afterwards); a folder for one interpreter
  cmake-args  more arguments for CMake's configure step, split as a shell splits words
The build runs CMAKE_BUILD_PARALLEL_LEVEL jobs, or one per core when it is not set.
"""

import base64
import gzip
import hashlib
import io
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import time
import tomllib
import zipfile

# The [project] keys that the metadata below carries; any other key is refused, so that none is
# left out of the wheel unnoticed.
_PROJECT_KEYS = {"name", "dynamic", "description", "readme", "requires-python", "keywords",
                 "classifiers", "dependencies", "optional-dependencies"}
# What an unpacked source distribution may hold besides its sources: at its top builds, their
# outputs and a virtual environment, and Python's caches anywhere.
_NOT_SOURCES_AT_TOP = re.compile(r"^(\.git|build|build-.*|out|dist|\.venv)$")
_NOT_SOURCES = re.compile(r"^__pycache__$")


def _fail(message: str):
    """Ends the build with one line on stderr, which pip and build show."""
    sys.exit(f"lodeminer build: {message}")


def _source_root() -> pathlib.Path:
    # Build frontends run every hook in the root of the source tree.
    return pathlib.Path.cwd()


def _project() -> dict:
    with open(_source_root() / "pyproject.toml", "rb") as file:
        project = tomllib.load(file)["project"]
    unknown = sorted(set(project) - _PROJECT_KEYS)
    if unknown:
        _fail(f"pyproject.toml: [project] keys this backend does not write: {', '.join(unknown)}")
    if project.get("dynamic") != ["version"]:
        _fail("pyproject.toml: the version is dynamic, from CMakeLists.txt, and nothing else is")
    return project


def _version() -> str:
    text = (_source_root() / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"\bproject\(\s*lodeminer\s+VERSION\s+([0-9]+(?:\.[0-9]+)*)", text)
    if not match:
        _fail("CMakeLists.txt has no project(lodeminer VERSION ...)")
    return match.group(1)


def _distribution(project: dict) -> str:
    """The name as it stands in the names of the wheel, the sdist and the .dist-info folder."""
    return re.sub(r"[-_.]+", "_", project["name"]).lower()


def _metadata(project: dict, version: str) -> str:
    """The core metadata (METADATA, PKG-INFO) of the package."""
    lines = ["Metadata-Version: 2.1", f"Name: {project['name']}", f"Version: {version}"]
    if "description" in project:
        lines.append(f"Summary: {project['description']}")
    if "keywords" in project:
        lines.append(f"Keywords: {','.join(project['keywords'])}")
    lines += [f"Classifier: {classifier}" for classifier in project.get("classifiers", [])]
    if "requires-python" in project:
        lines.append(f"Requires-Python: {project['requires-python']}")
    lines += [f"Requires-Dist: {requirement}" for requirement in project.get("dependencies", [])]
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        lines += [f'Requires-Dist: {requirement}; extra == "{extra}"'
                  for requirement in requirements]
    body = ""
    if "readme" in project:
        readme = project["readme"]
        if not isinstance(readme, str) or not readme.endswith(".md"):
            _fail("pyproject.toml: readme is the path of a Markdown file")
        lines.append("Description-Content-Type: text/markdown")
        body = "\n" + (_source_root() / readme).read_text(encoding="utf-8")
    return "\n".join(lines) + "\n" + body


def _wheel_tag() -> str:
    """The tag of a wheel for this interpreter, as pip matches it: python-abi-platform."""
    version = f"{sys.version_info.major}{sys.version_info.minor}"
    if sys.implementation.name == "cpython":
        abi = "cp" + version + ("d" if sysconfig.get_config_var("Py_DEBUG") else "")
        abi += "t" if sysconfig.get_config_var("Py_GIL_DISABLED") else ""
        python = "cp" + version
    else:
        abi = re.sub(r"[-.]", "_", sysconfig.get_config_var("SOABI") or "none")
        python = {"pypy": "pp"}.get(sys.implementation.name, sys.implementation.name) + version
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"{python}-{abi}-{platform}"


def _dist_info_files(project: dict, version: str) -> dict:
    """The .dist-info folder's files but RECORD: name -> text."""
    wheel = ("Wheel-Version: 1.0\nGenerator: lodeminer_build\nRoot-Is-Purelib: false\n"
             f"Tag: {_wheel_tag()}\n")
    return {"METADATA": _metadata(project, version), "WHEEL": wheel}


def _run(step: str, command: list):
    """Runs one step of the CMake build, its output shown as the frontend shows a build's."""
    print("+ " + shlex.join(command), flush=True)
    try:
        status = subprocess.run(command, cwd=_source_root()).returncode
    except FileNotFoundError:
        _fail(f"{command[0]} is not installed (Debian: {command[0]})")
    if status != 0:
        _fail(f"{step} failed with exit status {status}: CMake's output above says why")


def _build_package(build: pathlib.Path, staging: pathlib.Path, config: dict) -> pathlib.Path:
    """Configures and builds the extension in build and installs the python component into
    staging; returns the folder of the package lodeminer there."""
    _run("configuring the build",
         ["cmake", "-S", str(_source_root()), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
          "-DLODE_BUILD_TESTS=OFF", "-DLODE_BUILD_BENCH=OFF", "-DLODE_PYTHON=ON",
          "-DLODE_PYTHON_REQUIRED=ON", f"-DPython3_EXECUTABLE={sys.executable}",
          # The package's folder straight under the prefix, as a wheel holds it.
          "-DLODE_PYTHON_SITE_DIR=.", *shlex.split(config.get("cmake-args", ""))])
    jobs = [] if "CMAKE_BUILD_PARALLEL_LEVEL" in os.environ else [
        "--parallel", str(len(os.sched_getaffinity(0)))]
    _run("building the module",
         ["cmake", "--build", str(build), "--target", "_lodeminer", "lodeminer_python", *jobs])
    _run("installing the module",
         ["cmake", "--install", str(build), "--component", "python", "--prefix", str(staging)])
    package = staging / "lodeminer"
    if not (package / ("_lodeminer" + sysconfig.get_config_var("EXT_SUFFIX"))).is_file():
        _fail(f"CMake installed no module _lodeminer for {sys.executable}")
    return package


def _timestamp() -> int:
    """The time stamped on the files of a wheel or sdist: SOURCE_DATE_EPOCH when it is set, so
    that the same sources give the same bytes; zip stores no time before 1980."""
    return max(int(os.environ.get("SOURCE_DATE_EPOCH", "315532800")), 315532800)


def _record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def _write_wheel(path: pathlib.Path, dist_info: str, files: list):
    """Writes the wheel at path from (name, bytes, executable) in order, then the RECORD of
    them in the folder dist_info."""
    stamp = time.gmtime(_timestamp())[:6]
    record_name = f"{dist_info}/RECORD"
    record = [_record_line(name, data) for name, data, _ in files] + [f"{record_name},,"]
    files = files + [(record_name, ("\n".join(record) + "\n").encode(), False)]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, data, executable in files:
            entry = zipfile.ZipInfo(name, stamp)
            entry.external_attr = (0o100755 if executable else 0o100644) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(entry, data)


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    project, version = _project(), _version()
    dist_info = f"{_distribution(project)}-{version}.dist-info"
    folder = pathlib.Path(metadata_directory) / dist_info
    folder.mkdir(parents=True, exist_ok=True)
    for name, text in _dist_info_files(project, version).items():
        (folder / name).write_text(text, encoding="utf-8")
    return dist_info


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    config = config_settings or {}
    project, version = _project(), _version()
    distribution = _distribution(project)
    dist_info = f"{distribution}-{version}.dist-info"
    with tempfile.TemporaryDirectory(prefix="lodeminer-wheel-") as scratch:
        scratch = pathlib.Path(scratch)
        build = pathlib.Path(config["build-dir"]).resolve() if "build-dir" in config else (
            scratch / "build")
        package = _build_package(build, scratch / "staging", config)
        files = []
        for file in sorted(package.rglob("*")):
            if file.is_file():
                name = file.relative_to(package.parent).as_posix()
                files.append((name, file.read_bytes(), os.access(file, os.X_OK)))
        files += [(f"{dist_info}/{name}", text.encode("utf-8"), False)
                  for name, text in _dist_info_files(project, version).items()]
        wheel_name = f"{distribution}-{version}-{_wheel_tag()}.whl"
        _write_wheel(pathlib.Path(wheel_directory) / wheel_name, dist_info, files)
    return wheel_name


def _source_files() -> list:
    """The files of the source tree, relative to its root: those git tracks in a checkout, and
    in an unpacked sdist all but builds and caches."""
    root = _source_root()
    if (root / ".git").exists() and shutil.which("git"):
        listed = subprocess.run(["git", "ls-files", "-z"], cwd=root, capture_output=True)
        if listed.returncode != 0:
            _fail("git ls-files failed: " + listed.stderr.decode(errors="replace").strip())
        listed = listed.stdout.decode("utf-8", "surrogateescape")
        return sorted(name for name in listed.split("\0") if name and (root / name).is_file())
    found = []
    for folder, subfolders, names in os.walk(root):
        top = pathlib.Path(folder) == root
        subfolders[:] = sorted(name for name in subfolders if not _NOT_SOURCES.match(name)
                               and not (top and _NOT_SOURCES_AT_TOP.match(name)))
        found += [pathlib.Path(folder, name).relative_to(root).as_posix() for name in names
                  if name != "PKG-INFO"]
    return sorted(found)


def build_sdist(sdist_directory, config_settings=None):
    project, version = _project(), _version()
    base = f"{_distribution(project)}-{version}"
    stamp = _timestamp()

    def entry(name: str, size: int, mode: int) -> tarfile.TarInfo:
        info = tarfile.TarInfo(f"{base}/{name}")
        info.size, info.mode, info.mtime = size, mode, stamp
        info.uid = info.gid = 0
        info.uname = info.gname = ""
        return info

    path = pathlib.Path(sdist_directory) / f"{base}.tar.gz"
    with open(path, "wb") as out, gzip.GzipFile(fileobj=out, mode="wb", mtime=stamp) as packed, \
            tarfile.open(fileobj=packed, mode="w", format=tarfile.PAX_FORMAT) as sdist:
        metadata = _metadata(project, version).encode("utf-8")
        sdist.addfile(entry("PKG-INFO", len(metadata), 0o644), io.BytesIO(metadata))
        for name in _source_files():
            file = _source_root() / name
            mode = 0o755 if os.access(file, os.X_OK) else 0o644
            with open(file, "rb") as data:
                sdist.addfile(entry(name, file.stat().st_size, mode), data)
    return path.name
