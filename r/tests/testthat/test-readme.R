# The README's R example runs as written, in a folder that holds the examples as the source tree
# does.

test_that("the README's example runs as written", {
  source_dir <- Sys.getenv("LODE_SOURCE_DIR")
  skip_if_not(nzchar(source_dir), "LODE_SOURCE_DIR names no source tree")
  readme <- readLines(file.path(source_dir, "README.md"))
  section <- readme[grep("^## From R$", readme):length(readme)]
  first <- grep("^```r$", section)[1]
  last <- first + grep("^```$", section[-(1:first)])[1]
  code <- section[(first + 1):(last - 1)]
  folder <- tempfile()
  dir.create(file.path(folder, "examples"), recursive = TRUE)
  file.copy(file.path(source_dir, "examples", c("classes.csv", "entities.csv")),
            file.path(folder, "examples"))
  old <- setwd(folder)
  on.exit(setwd(old))
  environment <- new.env()
  # Each expression as the console runs it: a visible value is printed.
  printed <- capture.output(for (expression in parse(text = code)) {
    result <- withVisible(eval(expression, environment))
    if (result$visible) print(result$value)
  })
  expect_identical(attr(environment$rules, "transactions"), 20000L)
  expect_identical(names(environment$top), c("class", "item", "lift", "confidence"))
  expect_identical(nrow(environment$top), nrow(environment$rules))
  expect_true(any(grepl("class +item +lift +confidence", printed)))
})
