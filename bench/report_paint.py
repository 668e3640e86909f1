"""Opens a report in headless Chromium (Debian's chromium and chromium-driver, driven by
python3-selenium) several times and prints the medians, in milliseconds from the start of the
navigation: the first contentful paint, the end of the load event (the page's script has drawn
its table by then), and the time from an input to the table drawn again: a click on the lift
head, the second click, and a name typed into the filter.

Usage: python3 bench/report_paint.py REPORT.html [runs]"""

import os
import pathlib
import statistics
import sys

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

# The time from an action to the table drawn again: the page draws on a timer of 0 after the
# input, so a timer set after the action fires once the drawing is done.
_AFTER = """
const done = arguments[arguments.length - 1];
const start = performance.now();
%s
setTimeout(() => done(performance.now() - start), 0);
"""
_CLICK_LIFT = "document.querySelector('th[data-column=\"lift\"] button').click();"
_FILTER = """
const box = document.getElementById('lm-filter');
box.value = box.value === '' ? 'item 1' : '';
box.dispatchEvent(new Event('input'));
"""
# The paint entry may come after the load event: it is waited for.
_TIMINGS = """
const done = arguments[arguments.length - 1];
new PerformanceObserver((entries, observer) => {
  const paint = entries.getEntriesByName('first-contentful-paint')[0];
  if (paint === undefined) return;
  observer.disconnect();
  done([paint.startTime, performance.getEntriesByType('navigation')[0].loadEventEnd]);
}).observe({type: 'paint', buffered: true});
"""


def main():
    page = pathlib.Path(sys.argv[1]).resolve().as_uri()
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-quic",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--window-size=1300,1000"):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service(executable_path="chromedriver"), options=options)
    driver.set_script_timeout(120)
    driver.set_page_load_timeout(300)
    samples = {"paint": [], "loaded": [], "sort": [], "reverse": [], "filter": []}
    try:
        for _ in range(runs):
            driver.get("about:blank")
            driver.get(page)
            paint, loaded = driver.execute_async_script(_TIMINGS)
            samples["paint"].append(paint)
            samples["loaded"].append(loaded)
            samples["sort"].append(driver.execute_async_script(_AFTER % _CLICK_LIFT))
            samples["reverse"].append(driver.execute_async_script(_AFTER % _CLICK_LIFT))
            samples["filter"].append(driver.execute_async_script(_AFTER % _FILTER))
    finally:
        driver.quit()
    print(" ".join(f"{key}={statistics.median(values):.0f}" for key, values in samples.items()))


if __name__ == "__main__":
    main()
