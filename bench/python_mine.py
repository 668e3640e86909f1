"""One timed run of the Python module for bench/python.sh: prints "seconds kilobytes", the time
of the mine() call alone and the process's peak RSS.

Usage: python_mine.py KIND DATASET CLASSES [ROWS]
  path       mine(DATASET)
  generator  mine() of a generator that yields DATASET's lines split into lists of str
  iterate    the same generator consumed by a Python loop alone, without mining
  frame      mine() of a DataFrame of the order lines of DATASET's first ROWS items (one row per
             item, the line's number as the transaction); the frame is built before the clock
             starts, and its RSS is printed too, as a third figure
  csv        writes that frame's rows to ROWS_FILE as CSV (columns order, product), untimed

Usage for csv: python_mine.py csv DATASET ROWS_FILE ROWS
"""

import resource
import sys
import time

import lodeminer


def baskets(path):
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            yield line.rstrip("\n").split(",")


def order_frame(path, rows):
    import pandas

    orders, products = [], []
    for number, items in enumerate(baskets(path)):
        if len(products) >= rows:
            break
        orders += [number] * len(items)
        products += items
    return pandas.DataFrame({"order": orders, "product": products})


def peak_kilobytes():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


def main():
    kind, dataset, classes = sys.argv[1:4]
    extra = ""
    if kind == "csv":
        order_frame(dataset, int(sys.argv[4])).to_csv(classes, index=False)
        return
    if kind == "frame":
        frame = order_frame(dataset, int(sys.argv[4]))
        extra = f" {peak_kilobytes()}"
        start = time.perf_counter()
        lodeminer.mine(frame, classes, transaction="order", item="product", quiet=True)
    elif kind == "iterate":
        start = time.perf_counter()
        for _ in baskets(dataset):
            pass
    else:
        data = dataset if kind == "path" else baskets(dataset)
        start = time.perf_counter()
        lodeminer.mine(data, classes, quiet=True)
    print(f"{time.perf_counter() - start:.6f} {peak_kilobytes()}{extra}")


main()
