"""What the browser tests share: the built lodeminer, headless Chromium driven through Selenium
(Debian's chromium, chromium-driver and python3-selenium), the reports they open, and the tsv
that each report is checked against: the same run written as --format tsv."""

import json
import os
import pathlib
import shutil
import subprocess
import tempfile

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

SOURCE_DIR = pathlib.Path(os.environ.get("LODE_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
EXAMPLES = SOURCE_DIR / "examples"
LODEMINER = os.environ.get("LODEMINER", "lodeminer")
LODEFORGE = os.environ.get("LODEFORGE", "lodeforge")
# Screenshots and pages kept for a person to look at, in the build tree.
ARTEFACTS = pathlib.Path(os.environ.get("LODE_BROWSER_ARTEFACTS", tempfile.gettempdir()))
# Conditions are waited for this long at most: long enough for a loaded machine, never a bound
# that a test measures.
PATIENCE = 60
_ESCAPES = {b"t": b"\t", b"n": b"\n", b"r": b"\r", b"\\": b"\\"}
_NAMES = ("class", "item")


def browser_path(setting, name):
    """The program that the environment variable setting names, else name on PATH."""
    return os.environ.get(setting) or shutil.which(name)


def unescape(field: bytes) -> bytes:
    """The name that a tsv field holds: \\t, \\n, \\r and \\\\ back to their bytes."""
    out = bytearray()
    k = 0
    while k < len(field):
        if field[k:k + 1] == b"\\" and field[k + 1:k + 2] in _ESCAPES:
            out += _ESCAPES[field[k + 1:k + 2]]
            k += 2
        else:
            out += field[k:k + 1]
            k += 1
    return bytes(out)


def read_tsv(tsv: bytes):
    """The records of a tsv, in its order: dicts of the columns, names as the report shows them
    (invalid UTF-8 as U+FFFD) with their bytes under raw_class and raw_item, numbers as float,
    and own (the item is the rule's class)."""
    lines = tsv.split(b"\n")
    header = lines[0].decode().split("\t")
    records = []
    for line in lines[1:-1]:
        record = {}
        for key, field in zip(header, line.split(b"\t")):
            if key in _NAMES:
                record["raw_" + key] = unescape(field)
                record[key] = record["raw_" + key].decode("utf-8", "replace")
            else:
                record[key] = float(field)
        record["own"] = record["raw_class"] == record["raw_item"]
        records.append(record)
    # Each name's place in byte order, by which the report sorts names.
    names = sorted({record["raw_" + key] for record in records for key in _NAMES})
    place = {name: k for k, name in enumerate(names)}
    for record in records:
        for key in _NAMES:
            record["rank_" + key] = place[record["raw_" + key]]
    return records


def run_lodeminer(*args, cwd=None):
    return subprocess.run([LODEMINER, *map(os.fspath, args)], capture_output=True, check=True,
                          cwd=cwd).stdout


class Report:
    """A report written by lodeminer with args, at path, and the tsv records of the same run."""

    def __init__(self, folder: pathlib.Path, name: str, *args):
        self.path = folder / (name + ".html")
        self.path.write_bytes(run_lodeminer("--quiet", "--format", "html", *args))
        self.records = read_tsv(run_lodeminer("--quiet", "--format", "tsv", *args))
        self.url = self.path.as_uri()


@pytest.fixture(scope="session")
def baskets(tmp_path_factory):
    """20,000 baskets of the example shop (lodeforge --seed 42) with its class list."""
    folder = tmp_path_factory.mktemp("baskets")
    subprocess.run([LODEFORGE, "--seed", "42", "--classes", EXAMPLES / "classes.csv",
                    "--entities", EXAMPLES / "entities.csv", "20000", folder / "baskets.csv"],
                   check=True, capture_output=True)
    return folder / "baskets.csv", EXAMPLES / "classes.csv"


def new_driver(scripts=True):
    options = webdriver.ChromeOptions()
    options.binary_location = browser_path("LODE_CHROMIUM", "chromium")
    for argument in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-quic",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--window-size=1300,1400"):
        options.add_argument(argument)
    # Chromium will not start as root without it, which turns its own protection off; a user
    # other than root keeps it.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    if not scripts:
        options.add_experimental_option(
            "prefs", {"profile.managed_default_content_settings.javascript": 2})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    service = Service(executable_path=browser_path("LODE_CHROMEDRIVER", "chromedriver"))
    return webdriver.Chrome(service=service, options=options)


@pytest.fixture(scope="module")
def driver():
    browser = new_driver()
    yield browser
    browser.quit()


@pytest.fixture(scope="module")
def scriptless():
    """A browser with scripts off."""
    browser = new_driver(scripts=False)
    yield browser
    browser.quit()


def console_errors(browser):
    return [entry for entry in browser.get_log("browser") if entry["level"] == "SEVERE"]


def requests(browser):
    """The URLs of every request the pages made since the last call."""
    urls = []
    for entry in browser.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            urls.append(message["params"]["request"]["url"])
    return urls


@pytest.fixture(autouse=True)
def no_console_error(request):
    """Every test that drives a browser ends with nothing on its console's error level."""
    yield
    for name in ("driver", "scriptless"):
        if name in request.fixturenames:
            assert console_errors(request.getfixturevalue(name)) == []


def wait_for(browser, condition, what):
    """Waits until condition(browser) is true, failing with what when it never is."""
    WebDriverWait(browser, PATIENCE, poll_frequency=0.05).until(
        lambda b: condition(b), message=what)


def open_report(browser, report, page_rows=None):
    """Opens report and waits for its script to take over the table; with page_rows, that many
    rows on a page."""
    browser.get(report.url)
    wait_for(browser, lambda b: b.find_element(By.ID, "lm-controls").is_displayed(),
             "the report's script ran")
    if page_rows is not None:
        Select(browser.find_element(By.ID, "lm-page-rows")).select_by_visible_text(str(page_rows))


_ROWS_SCRIPT = """
return Array.from(document.querySelectorAll('#lm-table tbody tr'),
                  (row) => [Number(row.dataset.record)].concat(
                      Array.from(row.cells, (cell) => cell.textContent)));
"""


def table_rows(browser):
    """The rows of the table's page: [record, cell text, ...] each."""
    return browser.execute_script(_ROWS_SCRIPT)


def shown_records(browser):
    return [row[0] for row in table_rows(browser)]


def matching(browser):
    return int(browser.find_element(By.ID, "lm-shown").get_attribute("data-matching"))


def wait_for_records(browser, expected, what, total=None):
    """Waits until the table's page holds exactly the records expected (their tsv places), and
    the count above it says that total records match (by default those expected)."""
    total = len(expected) if total is None else total
    try:
        wait_for(browser, lambda b: matching(b) == total and shown_records(b) == expected, what)
    except Exception:
        assert (matching(browser), shown_records(browser)) == (total, expected), what
        raise


def set_text(browser, element_id, text):
    """Types text into the input, as a person does: its old value first cleared."""
    element = browser.find_element(By.ID, element_id)
    element.clear()
    if text:
        element.send_keys(text)
    else:
        # clear() sends no input event; a key and its undoing do.
        element.send_keys("0")
        element.send_keys("\b")
