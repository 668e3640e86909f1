"""The report of a run in a real browser: it loads with no error and no request, sorts by any
column, filters by name and by each threshold, pages, shows the own-class records on demand,
opens a class's chart from the table and from the heatmap, and reads the same without scripts.
Every view is checked against the same run's tsv, filtered and sorted the same way."""

import base64
import hashlib
import os
import pathlib
import re

import pytest
from conftest import (ARTEFACTS, Report, open_report, requests, set_text, shown_records,
                      table_rows, wait_for, wait_for_records)
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select


@pytest.fixture(scope="module")
def report(baskets, tmp_path_factory):
    data, classes = baskets
    return Report(tmp_path_factory.mktemp("report"), "baskets", "--classes", classes, data)


def records_where(report, keep, key=None, descending=False):
    """The tsv places of the records that keep takes, in tsv order or by key (ties in tsv
    order, whichever way)."""
    places = [i for i, record in enumerate(report.records) if keep(record)]
    if key is not None:
        sign = -1 if descending else 1
        places.sort(key=lambda i: (sign * report.records[i][key], i))
    return places


def not_own(record):
    return not record["own"]


def test_loads_without_error_or_request(driver, report):
    requests(driver)
    open_report(driver, report)
    assert requests(driver) == [report.url]
    assert driver.execute_script("return performance.getEntriesByType('resource').length") == 0
    assert driver.title == "baskets.csv - lodeminer rules"
    heading = driver.find_element(By.TAG_NAME, "h1").text
    assert heading == "baskets.csv"
    figures = driver.find_element(By.CLASS_NAME, "lm-figures").text
    for figure in ("transactions\n20000", "slices\n20", "slice size\n1000 transactions",
                   "support\nabove 0.06", "filters\nnone", f"records\n{len(report.records)}"):
        assert figure in figures
    assert re.search(r"program\nlodeminer \d+\.\d+\.\d+", figures)
    driver.save_screenshot(str(ARTEFACTS / "report.png"))


def test_policy_lets_only_the_pages_own_script_and_style_run(driver, report):
    page = report.path.read_text(encoding="utf-8")
    policy = re.search(r'http-equiv="Content-Security-Policy" content="([^"]*)"', page).group(1)
    assert policy.startswith("default-src 'none'; ")
    assert "unsafe" not in policy
    script = re.findall(r"<script>(.*?)</script>", page, re.S)
    style = re.findall(r"<style>(.*?)</style>", page, re.S)
    assert len(script) == 1 and len(style) == 1
    for kind, text in (("script", script[0]), ("style", style[0])):
        digest = base64.b64encode(hashlib.sha256(text.encode()).digest()).decode()
        assert f"{kind}-src 'sha256-{digest}'" in policy
    for word in ("eval(", "new Function", "innerHTML", "outerHTML", "insertAdjacentHTML",
                 "document.write"):
        assert word not in script[0]
    assert not re.search(r"<[^>]+\son[a-z]+=", page)


def test_opens_on_the_tsvs_order_without_own_classes(driver, report):
    open_report(driver, report, page_rows=1000)
    wait_for_records(driver, records_where(report, not_own), "the tsv's order")
    shown = driver.find_element(By.ID, "lm-shown").text
    total = len(report.records)
    mine = len(records_where(report, not_own))
    assert shown == (f"Showing 1 to {mine} of {mine} matching records "
                     f"(own-class records hidden; {total} records in all).")


def test_a_click_on_a_head_sorts_and_a_second_reverses(driver, report):
    open_report(driver, report, page_rows=1000)
    for column in ("lift", "count", "conviction", "item", "class"):
        head = driver.find_element(By.CSS_SELECTOR, f'th[data-column="{column}"] button')
        # Measures from the highest first, names from the first in byte order.
        first = column not in ("item", "class")
        for descending in (first, not first):
            head.click()
            if column in ("item", "class"):
                # Names in byte order; equal names keep the tsv order either way.
                expected = records_where(report, not_own, "rank_" + column, descending)
            else:
                expected = records_where(report, not_own, column, descending)
            wait_for_records(driver, expected, f"{column}, descending {descending}")
            sort = head.find_element(By.XPATH, "..").get_attribute("aria-sort")
            assert sort == ("descending" if descending else "ascending")


def test_lift_sort_holds_ties_in_the_tsvs_order(driver, report):
    open_report(driver, report, page_rows=1000)
    lifts = [report.records[i]["lift"] for i in records_where(report, not_own)]
    assert len(lifts) > len(set(lifts)), "the data holds equal lifts"
    driver.find_element(By.CSS_SELECTOR, 'th[data-column="lift"] button').click()
    wait_for_records(driver, records_where(report, not_own, "lift", True), "lift, highest first")


@pytest.mark.parametrize("text", ["co", "CREAM", "breakfast", "zz-nothing", ""])
def test_the_name_filter_hides_what_the_tsv_filtered_would(driver, report, text):
    open_report(driver, report, page_rows=1000)
    set_text(driver, "lm-filter", text)
    needle = text.lower()
    expected = records_where(
        report, lambda r: not r["own"] and (needle in r["class"].lower() or needle in r["item"].lower()))
    wait_for_records(driver, expected, f"names with {text!r}")


@pytest.mark.parametrize("measure, bound", [("lift", "4.5"), ("lift", "4.58"),
                                            ("confidence", "0.6"), ("count", "1200"),
                                            ("count", "0")])
def test_each_threshold_hides_what_the_tsv_filtered_would(driver, report, measure, bound):
    open_report(driver, report, page_rows=1000)
    set_text(driver, f"lm-min-{measure}", bound)
    expected = records_where(report, lambda r: not r["own"] and r[measure] >= float(bound))
    wait_for_records(driver, expected, f"{measure} at least {bound}")
    set_text(driver, f"lm-min-{measure}", "")
    wait_for_records(driver, records_where(report, not_own), f"{measure} bound taken away")


def test_a_slider_sets_its_bound_and_the_filters_join(driver, report):
    open_report(driver, report, page_rows=1000)
    slider = driver.find_element(By.ID, "lm-lift-range")
    # Three tenths of the way: a third of the records lie below the bound it sets.
    slider.send_keys(Keys.PAGE_UP * 3)
    wait_for(driver, lambda d: d.find_element(By.ID, "lm-min-lift").get_attribute("value") != "",
             "the slider wrote its bound")
    bound = float(driver.find_element(By.ID, "lm-min-lift").get_attribute("value"))
    set_text(driver, "lm-filter", "a")
    set_text(driver, "lm-min-count", "1150")
    expected = records_where(report, lambda r: not r["own"] and r["lift"] >= bound and
                             r["count"] >= 1150 and ("a" in r["class"] or "a" in r["item"]))
    assert 0 < len(expected) < len(records_where(report, not_own))
    wait_for_records(driver, expected, f"lift at least {bound}, count 1150, names with a")


def test_the_checkbox_shows_the_own_class_records(driver, report):
    open_report(driver, report, page_rows=1000)
    driver.find_element(By.ID, "lm-own").click()
    wait_for_records(driver, list(range(len(report.records))), "every record")
    assert "hidden" not in driver.find_element(By.ID, "lm-shown").text
    driver.find_element(By.ID, "lm-own").click()
    wait_for_records(driver, records_where(report, not_own), "own-class records hidden again")


def test_pages_of_rows(driver, report):
    open_report(driver, report)
    Select(driver.find_element(By.ID, "lm-page-rows")).select_by_visible_text("50")
    mine = records_where(report, not_own)
    wait_for_records(driver, mine[:50], "the first page of 50", len(mine))
    driver.find_element(By.ID, "lm-next").click()
    wait_for_records(driver, mine[50:100], "the second page", len(mine))
    assert driver.find_element(By.ID, "lm-page").text == f"page 2 of {(len(mine) + 49) // 50}"
    driver.find_element(By.ID, "lm-previous").click()
    wait_for_records(driver, mine[:50], "the first page again", len(mine))


def chart_items(driver):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#lm-chart-bars tr'),"
        " (row) => [Number(row.dataset.record), row.cells[0].textContent,"
        " row.cells[2].textContent]);")


def expected_chart(report, class_name, measure):
    places = records_where(report, lambda r: r["class"] == class_name and not r["own"],
                           measure, True)
    return places[:50]


def test_a_class_name_in_the_table_opens_its_chart(driver, report):
    open_report(driver, report)
    row = driver.find_elements(By.CSS_SELECTOR, "#lm-table tbody tr")[20]
    class_name = report.records[int(row.get_attribute("data-record"))]["class"]
    row.find_element(By.CSS_SELECTOR, "button.lm-class").click()
    wait_for(driver, lambda d: d.find_element(By.ID, "lm-chart").is_displayed(), "the chart")
    assert driver.find_element(By.ID, "lm-chart-title").text == f"{class_name}: items by lift"
    items = chart_items(driver)
    expected = expected_chart(report, class_name, "lift")
    assert [item[0] for item in items] == expected
    assert [item[1] for item in items] == [report.records[i]["item"] for i in expected]
    driver.save_screenshot(str(ARTEFACTS / "report-chart.png"))
    Select(driver.find_element(By.ID, "lm-chart-measure")).select_by_value("count")
    wait_for(driver, lambda d: [item[0] for item in chart_items(d)] ==
             expected_chart(report, class_name, "count"), "the chart by count")
    assert [item[2] for item in chart_items(driver)] == [
        str(int(report.records[i]["count"])) for i in expected_chart(report, class_name, "count")]
    driver.find_element(By.ID, "lm-chart-close").click()
    wait_for(driver, lambda d: not d.find_element(By.ID, "lm-chart").is_displayed(), "closed")


def test_a_class_name_in_the_heatmap_opens_its_chart(driver, report):
    open_report(driver, report)
    labels = driver.find_elements(By.CSS_SELECTOR, "#lm-heatmap .lm-rule")
    classes = []
    for record in report.records:
        if record["class"] not in classes:
            classes.append(record["class"])
    assert [label.text for label in labels] == classes
    labels[2].click()
    wait_for(driver, lambda d: d.find_element(By.ID, "lm-chart").is_displayed(), "the chart")
    assert driver.find_element(By.ID, "lm-chart-title").text == f"{classes[2]}: items by lift"
    assert [item[0] for item in chart_items(driver)] == expected_chart(report, classes[2], "lift")
    # The keyboard reaches it too.
    driver.find_element(By.ID, "lm-chart-close").click()
    labels[3].send_keys(Keys.ENTER)
    wait_for(driver, lambda d: d.find_element(By.ID, "lm-chart-title").text ==
             f"{classes[3]}: items by lift", "the chart of the keyboard's class")


def test_without_scripts_the_page_holds_the_same_first_rows(driver, scriptless, report):
    scriptless.get(report.url)
    assert not scriptless.find_element(By.ID, "lm-controls").is_displayed()
    written = table_rows(scriptless)
    assert [row[0] for row in written] == records_where(report, not_own)[:100]
    shown = scriptless.find_element(By.ID, "lm-shown").text
    scriptless.save_screenshot(str(ARTEFACTS / "report-without-scripts.png"))
    open_report(driver, report)
    wait_for(driver, lambda d: shown_records(d) == [row[0] for row in written], "the first page")
    assert table_rows(driver) == written
    assert driver.find_element(By.ID, "lm-shown").text == shown


def test_without_the_own_class_records_there_is_nothing_to_show_or_hide(driver, baskets,
                                                                       tmp_path):
    data, classes = baskets
    report = Report(tmp_path, "no-class-record", "--no-class-record", "--top", "3", "--classes",
                    classes, data)
    assert not any(record["own"] for record in report.records)
    open_report(driver, report, page_rows=1000)
    wait_for_records(driver, list(range(len(report.records))), "every record")
    assert not driver.find_element(By.ID, "lm-own").is_displayed()
    total = len(report.records)
    assert driver.find_element(By.ID, "lm-shown").text == (
        f"Showing 1 to {total} of {total} matching records ({total} records in all).")


def test_a_run_without_rules_opens_empty(driver, tmp_path):
    (tmp_path / "classes.csv").write_text("base:0,absent:1\n")
    (tmp_path / "data.csv").write_text("a,b\nb\n")
    report = Report(tmp_path, "empty", "--classes", tmp_path / "classes.csv",
                    tmp_path / "data.csv")
    assert report.records == []
    open_report(driver, report)
    wait_for_records(driver, [], "no record")
    assert driver.find_element(By.ID, "lm-shown").text == (
        "No record matches (own-class records hidden; 0 records in all).")
    set_text(driver, "lm-min-lift", "2")
    wait_for_records(driver, [], "still no record")


def test_a_report_of_real_data_sorts_and_filters_as_its_tsv(driver, tmp_path):
    groceries = pathlib.Path(os.environ.get("LODE_SHARED_DATA_DIR", "")) / "groceries.csv"
    if not groceries.is_file():
        pytest.skip(f"no {groceries}: the real datasets are not there")
    (tmp_path / "classes.csv").write_text(
        "base:0,whole milk:1,other vegetables:2,rolls/buns:3,soda:4,yogurt:5\n")
    report = Report(tmp_path, "groceries", "--support", "0.01", "--classes",
                    tmp_path / "classes.csv", groceries)
    open_report(driver, report, page_rows=1000)
    driver.find_element(By.CSS_SELECTOR, 'th[data-column="confidence"] button').click()
    wait_for_records(driver, records_where(report, not_own, "confidence", True),
                     "confidence, highest first")
    set_text(driver, "lm-filter", "milk")
    set_text(driver, "lm-min-lift", "1.5")
    expected = records_where(report, lambda r: not r["own"] and r["lift"] >= 1.5 and (
        "milk" in r["class"].lower() or "milk" in r["item"].lower()), "confidence", True)
    wait_for_records(driver, expected, "milk, lift at least 1.5, by confidence")
