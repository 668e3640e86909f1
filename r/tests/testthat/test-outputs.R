# The data frame holds what the program's tsv holds, value for value and with its types.

# The names of tsv fields: \t, \n, \r and \\ back to their bytes (no name of the tests holds
# the byte 1, which stands for a backslash meanwhile).
tsv_names <- function(fields) {
  swaps <- list(c("\\\\", "\001"), c("\\t", "\t"), c("\\n", "\n"), c("\\r", "\r"),
                c("\001", "\\"))
  for (swap in swaps) fields <- gsub(swap[1], swap[2], fields, fixed = TRUE, useBytes = TRUE)
  fields
}

# The program's ratios to the last bit, as %.17g text: R's own reading of decimals can be one
# unit in the last place away ("0.046032"), so Python's float, which rounds correctly, reads them.
exact_ratios <- function(fields) {
  if (!length(fields)) return(character(0))
  input <- tempfile()
  writeLines(fields, input)
  system2("python3", c("-c", shQuote("import sys\nfor line in sys.stdin: print('%.17g' % float(line))")),
          stdin = input, stdout = TRUE)
}

cases <- list(
  list(data = "forged", options = character(0)),
  list(data = "forged", options = c("--min-lift", "2", "--top", "4")),
  list(data = "odd", options = character(0)),
  list(data = "forged", options = c("--no-class-record", "--top", "4")),
  list(data = "forged", options = c("--top", "3", "--rank-by", "conviction"))
)

arguments_of <- function(options) {
  arguments <- list()
  while (length(options)) {
    if (options[1] == "--no-class-record") {
      arguments$class_record <- FALSE
      options <- options[-1]
    } else {
      name <- gsub("-", "_", sub("^--", "", options[1]))
      arguments[[name]] <- if (name == "rank_by") options[2] else as.numeric(options[2])
      options <- options[-(1:2)]
    }
  }
  arguments
}

test_that("the data frame is the program's tsv value for value", {
  skip_without_programs()
  skip_if_not(nzchar(Sys.which("python3")), "python3 reads the ratios exactly")
  ratios <- c("support", "confidence", "lift", "class_given_item", "leverage", "conviction")
  counts <- c("count", "slices", "slice_count", "class_count", "item_count")
  for (case in cases) {
    dataset <- if (case$data == "forged") {
      c(data = forged(), classes = example_list("classes.csv"))
    } else {
      odd_names()
    }
    tsv <- run_program("lodeminer", c("--quiet", "--format", "tsv", "--classes",
                                      dataset[["classes"]], case$options, dataset[["data"]]))
    lines <- strsplit(rawToChar(tsv$stdout), "\n", fixed = TRUE, useBytes = TRUE)[[1]]
    fields <- do.call(rbind, strsplit(lines, "\t", fixed = TRUE, useBytes = TRUE))
    header <- fields[1, ]
    fields <- fields[-1, , drop = FALSE]
    colnames(fields) <- header
    frame <- do.call(mine, c(list(dataset[["data"]], dataset[["classes"]], quiet = TRUE),
                             arguments_of(case$options)))
    label <- paste(case$data, paste(case$options, collapse = " "))
    expect_identical(names(frame), header, label = label)
    expect_gt(nrow(frame), 0)
    expect_identical(vapply(frame, typeof, ""), setNames(
      rep(c("character", "integer", "double", "integer", "double"), c(2, 1, 3, 4, 3)), header))
    for (column in c("class", "item")) {
      expect_identical(lapply(frame[[column]], charToRaw),
                       lapply(tsv_names(fields[, column]), charToRaw), label = column)
    }
    for (column in counts) {
      expect_identical(frame[[column]], as.integer(fields[, column]), label = column)
    }
    for (column in ratios) {
      expect_identical(sprintf("%.17g", frame[[column]]),
                       sub("^inf$", "Inf", exact_ratios(fields[, column])), label = column)
    }
  }
})

test_that("a run without rules gives an empty frame of the same columns", {
  rules <- mine(list("a", "b"), c("base", "absent"), quiet = TRUE)
  expect_identical(nrow(rules), 0L)
  expect_identical(typeof(rules$lift), "double")
  expect_identical(typeof(rules$count), "integer")
  expect_identical(rules_text(rules), "")
  expect_identical(attr(rules, "rules"), setNames(list(), character(0)))
})

test_that("the records without the class's own are the rest", {
  data <- c(data = forged(), classes = example_list("classes.csv"))
  all <- mine(data[["data"]], data[["classes"]], quiet = TRUE)
  without <- mine(data[["data"]], data[["classes"]], class_record = FALSE, quiet = TRUE)
  kept <- all[all$class != all$item, ]
  rownames(kept) <- NULL
  expect_identical(as.list(without), as.list(kept))
  expect_identical(rules_text(without), rules_text(all))
})
