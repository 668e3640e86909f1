# Ctrl-C stops a run: mine() ends its threads, then R's interrupt reaches the caller, and nothing
# of the run is left.

test_that("an interrupt stops a run that reads without end", {
  skip_on_os("windows")
  skip_if_not_installed("processx")
  folder <- tempfile()
  dir.create(folder)
  fifo <- file.path(folder, "baskets")
  system2("mkfifo", fifo)
  # The writer makes a mark once mine() has opened the FIFO, and another once it cannot write
  # any more: when the run has closed the FIFO.
  writer <- processx::process$new("sh", c("-c", paste(
    "exec 3>baskets; touch opened; yes 'hot,x1,x2' >&3; touch ended"
  )), wd = folder)
  on.exit(writer$kill(), add = TRUE)
  # The child counts its threads before and after the run, and runs once more after it.
  script <- file.path(folder, "child.R")
  writeLines(c(
    "library(lodeminer)",
    "threads <- function() grep('^Threads:', readLines('/proc/self/status'), value = TRUE)",
    "before <- threads()",
    "ended <- tryCatch({",
    "  mine('baskets', c('base', 'hot'), quiet = TRUE)",
    "  'finished'",
    "}, interrupt = function(condition) 'interrupt')",
    "cat(ended, '\\n')",
    "cat(identical(threads(), before), '\\n')",
    "cat(attr(mine(list(c('hot', 'x'), 'base'), c('base', 'hot')), 'transactions'), '\\n')"
  ), script)
  child <- processx::process$new(file.path(R.home("bin"), "Rscript"), script, wd = folder,
                                 stdout = "|", stderr = "|")
  on.exit(child$kill(), add = TRUE)
  for (i in 1:600) if (file.exists(file.path(folder, "opened")) || !child$is_alive()) break else
    Sys.sleep(0.1)
  expect_true(file.exists(file.path(folder, "opened")))
  child$interrupt()
  child$wait(60000)
  expect_identical(trimws(child$read_all_output_lines()), c("interrupt", "TRUE", "2"),
                   info = paste(child$read_all_error_lines(), collapse = "\n"))
  expect_identical(child$get_exit_status(), 0L)
  writer$wait(60000)
  expect_true(file.exists(file.path(folder, "ended")))
})
