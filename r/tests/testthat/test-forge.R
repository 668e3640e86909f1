# forge() makes lodeforge's datasets.

# A list file's entries as a named vector of ids.
list_ids <- function(path) {
  entries <- strsplit(readLines(path, 1), ",", fixed = TRUE)[[1]]
  setNames(as.numeric(sub(".*:", "", entries)), sub(":.*", "", entries))
}

test_that("forge writes lodeforge's bytes", {
  classes <- example_list("classes.csv")
  entities <- example_list("entities.csv")
  for (case in list(c(seed = 0, size = 1), c(seed = 7, size = 2500),
                    c(seed = 4294967295, size = 300))) {
    folder <- tempfile()
    dir.create(folder)
    from_paths <- file.path(folder, "paths.csv")
    expect_identical(withVisible(forge(case[["size"]], classes, entities, seed = case[["seed"]],
                                       path = from_paths)), list(value = from_paths,
                                                                 visible = FALSE))
    ids <- list_ids(classes)
    frame <- data.frame(name = names(list_ids(entities)), id = unname(list_ids(entities)))
    forge(case[["size"]], ids, frame, seed = case[["seed"]], path = file.path(folder, "lists.csv"))
    bytes <- readBin(from_paths, "raw", file.size(from_paths))
    expect_identical(readBin(file.path(folder, "lists.csv"), "raw", file.size(from_paths)), bytes)
    if (have_programs()) {
      expected <- file.path(folder, "lodeforge.csv")
      run_program("lodeforge", c("--seed", format(case[["seed"]], scientific = FALSE),
                                 "--classes", classes, "--entities", entities, case[["size"]],
                                 expected))
      expect_identical(readBin(expected, "raw", file.size(expected)), bytes)
    }
    transactions <- forge(case[["size"]], classes, entities, seed = case[["seed"]])
    expect_identical(transactions, baskets_of(from_paths))
    expect_setequal(list.files(folder), c("paths.csv", "lists.csv",
                                          if (have_programs()) "lodeforge.csv"))
  }
})

test_that("forge refuses what lodeforge refuses", {
  entities <- example_list("entities.csv")
  missing <- file.path(tempdir(), "none.csv")
  error <- tryCatch(forge(10, missing, entities, seed = 1), error = identity)
  expect_s3_class(error, "lodeminer_file_error")
  expect_identical(error$path, missing)
  error <- tryCatch(forge(10, c(a = 0, b = 5, c = 1), c(x = 0), seed = 1), error = identity)
  expect_s3_class(error, "lodeminer_corrupt_error")
  expect_match(conditionMessage(error), "^the classes given: .*id")
  expect_false(grepl("lodeforge-", conditionMessage(error), fixed = TRUE))
  for (call in list(function() forge(10, example_list("classes.csv"), entities, seed = "1"),
                    function() forge(10, example_list("classes.csv"), entities, seed = -1),
                    function() forge(-1, example_list("classes.csv"), entities, seed = 1),
                    function() forge(2.5, example_list("classes.csv"), entities, seed = 1),
                    function() forge(1, list("a"), entities, seed = 1))) {
    expect_error(call(), class = "lodeminer_usage_error")
  }
})

test_that("a list that opens but is no regular file is refused, and no output is made", {
  skip_on_os("windows")
  fifo <- tempfile(fileext = ".fifo")
  system2("mkfifo", fifo)
  out <- tempfile(fileext = ".csv")
  expect_error(forge(10, fifo, example_list("entities.csv"), seed = 1, path = out),
               "not a regular file$", class = "lodeminer_file_error")
  expect_false(file.exists(out))
})
