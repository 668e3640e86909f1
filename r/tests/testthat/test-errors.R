# Failures are R errors with a class for their kind and the program's messages; warnings are R
# warnings with the program's texts.

# The error condition classes of a failure of kind.
failure_classes <- function(kind) {
  c(paste0("lodeminer_", kind, "_error"), "lodeminer_error", "error", "condition")
}

# The condition that expr signals, or NULL.
caught <- function(expr) tryCatch({
  expr
  NULL
}, error = function(error) error)

test_that("a file that cannot be read is a file error that names it", {
  missing <- file.path(tempdir(), "missing.csv")
  for (call in list(function(path) mine(path, example_list("classes.csv")),
                    function(path) mine(list("a"), path))) {
    for (path in c(missing, tempdir())) {
      error <- caught(call(path))
      expect_identical(class(error), failure_classes("file"))
      expect_identical(error$path, path)
      reason <- if (path == missing) "No such file or directory" else "Is a directory"
      expect_match(conditionMessage(error), paste0("': ", reason, "$"))
    }
  }
})

test_that("corrupt compressed data is a corrupt error with the program's message", {
  path <- tempfile(fileext = ".gz")
  writeBin(c(as.raw(c(0x1f, 0x8b, 0x08, 0x00)), charToRaw("garbage")), path)
  error <- caught(mine(path, example_list("classes.csv")))
  expect_identical(class(error), failure_classes("corrupt"))
  expect_identical(error$path, path)
  if (have_programs()) {
    stderr <- run_program("lodeminer", c("--classes", example_list("classes.csv"), path))$stderr
    expect_identical(stderr, paste("lodeminer:", conditionMessage(error)))
  }
})

bad_values <- list(
  list(list(support = 2), "--support", "2",
       "support must be above 0 and at most 1, or a percentage such as '6%', not 2"),
  list(list(support = "6 %"), "--support", "6 %",
       "support must be above 0 and at most 1, or a percentage such as '6%', not '6 %'"),
  list(list(slice = 0), "--slice", "0", "slice must be at least 1, or 'all', not 0"),
  list(list(slice = "every"), "--slice", "every",
       "slice must be at least 1, or 'all', not 'every'"),
  list(list(min_lift = -1), "--min-lift", "-1", "min_lift must be at least 0, not -1"),
  list(list(min_confidence = 1.5), "--min-confidence", "1.5",
       "min_confidence must be from 0 to 1, or a percentage such as '50%', not 1.5"),
  list(list(min_count = -1), "--min-count", "-1", "min_count must be at least 0, not -1"),
  list(list(min_count = 2^64), "--min-count", "18446744073709551616",
       "min_count must be at most 18446744073709551615, not 18446744073709551616"),
  list(list(top = 0), "--top", "0", "top must be at least 1, not 0"),
  list(list(rank_by = "best"), "--rank-by", "best",
       paste("rank_by must be 'lift', 'confidence', 'count', 'class_given_item', 'leverage' or",
             "'conviction', not 'best'")),
  list(list(threads = 0), "--threads", "0", "threads must be at least 1, not 0"),
  list(list(delimiter = ";;"), "--delimiter", ";;",
       paste("delimiter must be one character other than a line end or '\"', such as ';',",
             "'tab' or ' ', not ';;'"))
)

test_that("a bad value is a usage error that names the argument", {
  classes <- example_list("classes.csv")
  for (case in bad_values) {
    if (have_programs()) {
      refused <- run_program("lodeminer", c("--classes", classes, paste0(case[[2]], "=", case[[3]]),
                                            forged()))
      expect_identical(refused$status, 2L, label = case[[2]])
    }
    error <- caught(do.call(mine, c(list(forged(), classes), case[[1]])))
    expect_identical(class(error), failure_classes("usage"))
    expect_identical(conditionMessage(error), case[[4]])
  }
})

test_that("order-line arguments are checked in their own names", {
  cases <- list(
    list(list(sorted = TRUE), "sorted=TRUE is for order lines and needs item="),
    list(list(item = "2", transaction = c("1", "2")),
         "column '2' is named twice among item=, transaction= and class="),
    list(list(item = "name", header = FALSE),
         "column 'name' is a name, and header=FALSE gives none: name columns by number (from 1)")
  )
  for (case in cases) {
    expect_error(do.call(mine, c(list(forged(), example_list("classes.csv")), case[[1]])),
                 case[[2]], fixed = TRUE, class = "lodeminer_usage_error")
  }
})

test_that("a value of the wrong type is a usage error", {
  calls <- list(
    function() mine(list("a"), c("b", "c"), support = c(0.1, 0.2)),
    function() mine(list("a"), c("b", "c"), min_count = TRUE),
    function() mine(list("a"), c("b", "c"), top = 2.5),
    function() mine(list("a"), c("b", "c"), quiet = NA),
    function() mine(42, c("b", "c")),
    function() mine(list(c("a", NA)), c("b", "c")),
    function() mine(list(1:3), c("b", "c")),
    function() mine(list("a"), c("b", NA)),
    function() mine(list("a"), 3),
    function() mine(list("a"), c("b", "c"), item = "x"),
    function() mine(data.frame(x = "a"), c("b", "c")),
    function() mine(data.frame(x = "a"), c("b", "c"), item = "y"),
    function() mine(data.frame(x = "a"), c("b", "c"), item = 2),
    function() mine(data.frame(x = "a"), c("b", "c"), item = "x", transaction = character(0)),
    function() mine(data.frame(x = "a"), c("b", "c"), item = "x", sorted = NA),
    function() mine(data.frame(x = I(list(1))), c("b", "c"), item = "x"),
    function() mine(data.frame(x = "a"), c("b", "c"), item = "x", header = FALSE),
    function() rules_text(data.frame(x = 1)),
    function() rules_text(list("a"))
  )
  for (call in calls) {
    expect_error(call(), class = "lodeminer_usage_error", label = deparse(body(call)))
  }
})

test_that("rows given as sorted that are not are the program's corrupt error", {
  orders <- data.frame(order = c(1, 1, 2, 1), product = c("a", "b", "c", "d"))
  error <- caught(mine(orders, example_list("classes.csv"), transaction = "order",
                       item = "product", sorted = TRUE))
  expect_identical(class(error), failure_classes("corrupt"))
  skip_without_programs()
  csv <- tempfile(fileext = ".csv")
  write.csv(orders, csv, row.names = FALSE)
  stderr <- run_program("lodeminer", c("--classes", example_list("classes.csv"), "--item-column",
                                       "product", "--transaction-column", "order", "--sorted",
                                       csv))$stderr
  # The program counts the header as line 1; a data frame's rows count from 1, and the message
  # names them and the argument.
  expect_identical(sub("--sorted", "sorted=TRUE", sub("line 5", "row 4", stderr, fixed = TRUE),
                       fixed = TRUE),
                   paste("lodeminer:", conditionMessage(error)))
})

test_that("warnings are the program's", {
  classes <- tempfile(fileext = ".csv")
  writeLines("everyday:0,breakfest:1,baking:2,baking:3", classes)
  caught_warnings <- list()
  withCallingHandlers(mine(forged(), classes), warning = function(warning) {
    caught_warnings[[length(caught_warnings) + 1]] <<- warning
    invokeRestart("muffleWarning")
  })
  expect_gte(length(caught_warnings), 2)
  for (warning in caught_warnings) expect_s3_class(warning, "lodeminer_warning")
  messages <- vapply(caught_warnings, conditionMessage, "")
  if (have_programs()) {
    stderr <- run_program("lodeminer", c("--classes", classes, forged()))$stderr
    expect_identical(messages, sub("^lodeminer: warning: ", "", stderr))
  }
  expect_match(messages, "breakfest|baking", all = TRUE)
  expect_silent(mine(forged(), classes, quiet = TRUE))
})

test_that("running out of memory is a memory error", {
  skip_on_os("windows")
  # A child with its address space capped mines a dataset whose one slice needs more.
  data <- tempfile(fileext = ".csv")
  numbers <- seq_len(2e6)
  writeLines(sprintf("a%d,b%d,c%d", numbers, numbers, numbers), data)
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "library(lodeminer)",
    sprintf("result <- tryCatch(mine('%s', c('a1', 'b1'), slice = 'all', threads = 1,", data),
    "  quiet = TRUE), lodeminer_memory_error = function(error) 'memory error')",
    "cat(result, '\\n')"
  ), script)
  rscript <- file.path(R.home("bin"), "Rscript")
  output <- system2("sh", c("-c", shQuote(sprintf("ulimit -v 1048576; '%s' '%s'", rscript,
                                                  script))), stdout = TRUE, stderr = TRUE)
  expect_identical(trimws(output), "memory error")
})
