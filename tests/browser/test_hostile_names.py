"""Names are data: quotes, markup, the end of a script element, ampersands, control bytes,
invalid UTF-8, a 50,000-byte name, right-to-left marks and Unicode's line separators reach the
report's DOM as text (invalid UTF-8 as U+FFFD), in the table, the chart and the title, with
scripts and without; nothing in a name runs or becomes an element."""

import pytest
from conftest import (ARTEFACTS, Report, open_report, table_rows, wait_for, wait_for_records)
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.common.by import By

CLASSES = [b"base", b"<script>alert(1)</script>", b"\"q\" 'x' & </script>", b"caf\xe9",
           b"\x1b[31mred", "\u202eevil\u202c".encode()]
ITEMS = [b"</script><script>alert(2)</script>", b"<img src=x onerror=alert(3)>",
         b"&amp; &lt; &", b"a\x01b\x7fc", b"\xff\xfe", b"\xe2\x82 cut", b"x" * 50000,
         "\u200fright-to-left\u200e".encode(), b" blank at ends ",
         "\u2028line\u2029".encode(), b"<!-- comment"]
LONG = "x" * 50000


@pytest.fixture(scope="module")
def report(tmp_path_factory):
    folder = tmp_path_factory.mktemp("hostile")
    (folder / "classes.csv").write_bytes(
        b",".join(name + b":" + str(k).encode() for k, name in enumerate(CLASSES)) + b"\n")
    lines = [b",".join([name] + ITEMS + [b"base"]) for name in CLASSES[1:] for _ in range(30)]
    data = folder / "a&b <c>.csv"
    data.write_bytes(b"\n".join(lines) + b"\n")
    return Report(folder, "hostile", "--classes", folder / "classes.csv", data)


def assert_nothing_ran(browser):
    try:
        alert = browser.switch_to.alert
    except NoAlertPresentException:
        alert = None
    assert alert is None, "a name ran as script"
    counts = browser.execute_script(
        "return [document.scripts.length, document.querySelectorAll('img, b, iframe').length,"
        " document.querySelectorAll('#lm-table tbody *:not(tr):not(td):not(button.lm-class)')"
        ".length, document.querySelectorAll('#lm-heatmap svg script, #lm-heatmap svg img')"
        ".length];")
    assert counts == [2, 0, 0, 0]


def test_names_are_text_in_the_table(driver, report):
    open_report(driver, report, page_rows=1000)
    driver.find_element(By.ID, "lm-own").click()
    wait_for_records(driver, list(range(len(report.records))), "every record")
    assert_nothing_ran(driver)
    shown = {record["item"] for record in report.records}
    assert {"caf\ufffd", "\ufffd\ufffd", "\ufffd cut", LONG, "a\x01b\x7fc",
            "\u2028line\u2029"} <= shown
    for row in table_rows(driver):
        record = report.records[row[0]]
        assert row[1:3] == [record["class"], record["item"]]
    titles = driver.execute_script(
        "return Array.from(document.querySelectorAll('#lm-table tbody tr'),"
        " (row) => [row.cells[0].title, row.cells[1].title]);")
    assert titles == [[r["class"], r["item"]] for r in report.records]
    assert driver.title == "a&b <c>.csv - lodeminer rules"
    driver.save_screenshot(str(ARTEFACTS / "hostile-names.png"))


def test_names_are_text_in_the_chart(driver, report):
    open_report(driver, report)
    driver.find_element(By.CSS_SELECTOR, '#lm-heatmap .lm-rule[data-rule="0"]').click()
    wait_for(driver, lambda d: d.find_element(By.ID, "lm-chart").is_displayed(), "the chart")
    title = driver.execute_script("return document.getElementById('lm-chart-title').textContent")
    assert title == "<script>alert(1)</script>: items by lift"
    names = driver.execute_script(
        "return Array.from(document.querySelectorAll('#lm-chart-bars tr'),"
        " (row) => row.cells[0].textContent);")
    assert sorted(names) == sorted(r["item"] for r in report.records
                                   if r["class"] == title.split(":")[0] and not r["own"])
    assert_nothing_ran(driver)


def test_names_are_text_without_scripts(scriptless, report):
    scriptless.get(report.url)
    assert_nothing_ran(scriptless)
    for row in table_rows(scriptless):
        record = report.records[row[0]]
        # The page's own rows cut a long name; the script shows it whole.
        expected = [name if len(name) <= 200 else name[:200] + "\u2026"
                    for name in (record["class"], record["item"])]
        assert row[1:3] == expected


def test_a_title_is_text(driver, report, tmp_path):
    titled = Report(tmp_path, "titled", "--title", "</title><script>alert(4)</script>",
                    "--classes", report.path.parent / "classes.csv",
                    report.path.parent / "a&b <c>.csv")
    open_report(driver, titled)
    assert driver.title == "</title><script>alert(4)</script> - lodeminer rules"
    assert driver.find_element(By.TAG_NAME, "h1").text == "</title><script>alert(4)</script>"
    assert_nothing_ran(driver)
