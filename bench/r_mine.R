# One timed run of the R package for bench/r.sh: prints "seconds kilobytes", the time of the
# mine() call alone and the process's peak RSS (VmHWM).
#
# Usage: Rscript r_mine.R KIND DATASET CLASSES [ROWS]
#   path   mine(DATASET)
#   frame  mine() of a data frame of the order lines of DATASET's first ROWS items (one row per
#          item, the line's number as the transaction); the frame is built before the clock
#          starts, and the peak RSS then is printed too, as a third figure
#   csv    writes that frame's rows to ROWS_FILE as CSV (columns order, product), untimed
#
# Usage for csv: Rscript r_mine.R csv DATASET ROWS_FILE ROWS
library(lodeminer)

peak_kilobytes <- function() {
  status <- readLines("/proc/self/status")
  as.numeric(sub("^VmHWM:\\s*([0-9]+) kB$", "\\1", grep("^VmHWM:", status, value = TRUE)))
}

order_frame <- function(path, rows) {
  # Every line holds at least 3 items, so its first rows / 3 lines hold rows items or more.
  baskets <- strsplit(readLines(path, n = ceiling(rows / 3)), ",", fixed = TRUE)
  frame <- data.frame(order = rep(seq_along(baskets), lengths(baskets)),
                      product = unlist(baskets))
  frame[seq_len(min(rows, nrow(frame))), ]
}

arguments <- commandArgs(TRUE)
kind <- arguments[1]
dataset <- arguments[2]
classes <- arguments[3]
if (kind == "csv") {
  write.csv(order_frame(dataset, as.numeric(arguments[4])), classes, row.names = FALSE,
            quote = FALSE)
  quit()
}
extra <- ""
if (kind == "frame") {
  frame <- order_frame(dataset, as.numeric(arguments[4]))
  extra <- sprintf(" %.0f", peak_kilobytes())
  start <- Sys.time()
  rules <- mine(frame, classes, transaction = "order", item = "product", quiet = TRUE)
} else {
  start <- Sys.time()
  rules <- mine(dataset, classes, quiet = TRUE)
}
seconds <- as.numeric(difftime(Sys.time(), start, units = "secs"))
cat(sprintf("%.6f %.0f%s\n", seconds, peak_kilobytes(), extra))
