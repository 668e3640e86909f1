# Every kind of input mines to the rule lines that lodeminer prints for the same data and
# options.

# Arguments of mine() and the same options of the program.
option_sets <- list(
  list(arguments = list(), options = character(0)),
  list(arguments = list(slice = "all"), options = c("--slice", "all")),
  list(arguments = list(support = "10%", min_lift = 1.5, top = 3),
       options = c("--support", "10%", "--min-lift", "1.5", "--top", "3")),
  list(arguments = list(slice = 700, support = 0.03, min_confidence = 0.5, min_count = 20,
                        min_slices = 2, threads = 2),
       options = c("--slice", "700", "--support", "0.03", "--min-confidence", "0.5",
                   "--min-count", "20", "--min-slices", "2", "--threads", "2"))
)

inputs <- list(
  path = function(path) list(data = path),
  baskets = function(path) list(data = baskets_of(path)),
  "data frame" = function(path) {
    list(data = order_lines(baskets_of(path)), transaction = "order", item = "product")
  }
)

test_that("every input gives the program's rule lines", {
  for (dataset in list(c(data = forged(), classes = example_list("classes.csv")), odd_names())) {
    path <- dataset[["data"]]
    classes <- dataset[["classes"]]
    for (set in option_sets) {
      expected <- if (have_programs()) {
        run_program("lodeminer", c("--quiet", "--classes", classes, set$options, path))$stdout
      } else {
        charToRaw(rules_text(do.call(mine, c(list(path, classes, quiet = TRUE), set$arguments))))
      }
      for (kind in names(inputs)) {
        given <- inputs[[kind]](path)
        rules <- do.call(mine, c(given[1], list(classes, quiet = TRUE), set$arguments, given[-1]))
        label <- paste(basename(path), kind, paste(set$options, collapse = " "))
        expect_identical(charToRaw(rules_text(rules)), expected, label = label)
        expect_identical(attr(rules, "transactions"), length(baskets_of(path)), label = label)
      }
    }
  }
})

test_that("the rules attribute holds the rule lines' rules", {
  dataset <- odd_names()
  rules <- attr(mine(dataset[["data"]], dataset[["classes"]], quiet = TRUE), "rules")
  expect_named(rules, "hot")
  expect_true("caf\xe9" %in% rules$hot)
  lines <- paste0(names(rules), " => [ ",
                  vapply(rules, function(items) paste0(items, " ", collapse = ""), ""), " ]\n")
  expect_identical(rules_text(rules), paste(lines, collapse = ""))
  expect_identical(rules_text(mine(list("a"), c("base", "none"), quiet = TRUE)), "")
})

test_that("names come back marked UTF-8 when they are, and as their bytes when not", {
  rules <- mine(list(c("caf\u00e9", "x"), c("caf\u00e9", "y"), c("b", "x")),
                c("b", "caf\u00e9"), support = 0.1)
  expect_identical(Encoding(unique(rules$class)), "UTF-8")
  # A latin1 string is the same name as its UTF-8 form.
  latin1 <- iconv("caf\u00e9", "UTF-8", "latin1")
  expect_identical(Encoding(latin1), "latin1")
  expect_identical(mine(list(c(latin1, "x"), c(latin1, "y"), c("b", "x")), c("b", latin1),
                        support = 0.1), rules)
  dataset <- odd_names()
  items <- mine(dataset[["data"]], dataset[["classes"]], quiet = TRUE)$item
  expect_identical(charToRaw(items[startsWith(items, "caf")]), charToRaw("caf\xe9"))
})

test_that("a class list may be a vector of names, the first the base class", {
  names <- strsplit(readLines(example_list("classes.csv"), 1), ",")[[1]]
  expect_identical(mine(forged(), sub(":.*", "", names)),
                   mine(forged(), example_list("classes.csv")))
})

test_that("class_names gives every class named a rule", {
  data <- list(c("UK", "a", "b"), "FR", c("UK", "a"), c("DE", "c"))
  want <- mine(data, c("nowhere", "UK", "FR"), quiet = TRUE)
  expect_gt(nrow(want), 0)
  expect_identical(mine(data, class_names = c("UK", "FR"), quiet = TRUE), want)
  expect_identical(mine(data, class_names = "UK,FR", quiet = TRUE), want)
  expect_error(mine(data, c("nowhere", "UK"), class_names = "UK"), class = "lodeminer_usage_error")
  expect_error(mine(data), class = "lodeminer_usage_error")
})

test_that("a data frame's rows are grouped by key in the order keys first appear", {
  baskets <- baskets_of(forged())
  # Each basket's first item becomes the class value of its rows, which comes after the items;
  # the rows of neighbouring baskets are interleaved, and the key is two columns.
  later <- lengths(baskets) - 1
  key <- rep(seq_along(baskets), later)
  position <- sequence(later)
  orders <- data.frame(day = (key - 1) %/% 10, order = (key - 1) %% 10,
                       product = unlist(lapply(baskets, `[`, -1)),
                       segment = rep(vapply(baskets, `[`, "", 1), later))
  orders <- orders[order((key - 1) %/% 2, position, key), ]
  moved <- tempfile(fileext = ".csv")
  writeLines(vapply(baskets, function(items) paste(c(items[-1], items[1]), collapse = ","), ""),
             moved)
  classes <- example_list("classes.csv")
  expected <- rules_text(mine(moved, classes, quiet = TRUE))
  mined <- mine(orders, classes, transaction = c("day", "order"), item = "product",
                class = "segment", quiet = TRUE)
  expect_identical(rules_text(mined), expected)
  # The same rows read from a CSV file by their path, as the program's options read them.
  csv <- tempfile(fileext = ".csv")
  write.csv(orders, csv, row.names = FALSE)
  from_path <- mine(csv, classes, item = "product", transaction = c("day", "order"),
                    class = "segment", quiet = TRUE)
  expect_identical(rules_text(from_path), expected)
  if (have_programs()) {
    program <- run_program("lodeminer", c("--quiet", "--classes", classes, "--item-column",
                                          "product", "--transaction-column", "day,order",
                                          "--class-column", "segment", csv))
    expect_identical(program$stdout, charToRaw(expected))
  }
  # Columns named by number, and factors, mean the same.
  factors <- orders
  factors[] <- lapply(orders, factor)
  expect_identical(mine(factors, classes, transaction = c(1, 2), item = 3, class = 4,
                        quiet = TRUE), mined)
  # Rows sorted by key stream as they come.
  by_key <- orders[order(orders$day, orders$order), ]
  streamed <- mine(by_key, classes, transaction = c("day", "order"), item = "product",
                   class = "segment", sorted = TRUE, quiet = TRUE)
  expect_identical(rules_text(streamed), expected)
})

test_that("delimiter and order lines from a path are the program's", {
  folder <- tempfile()
  dir.create(folder)
  writeLines(c("b;x;y", "c;x", "b;y;z", "a;x;y", "b;x"), file.path(folder, "semi.csv"))
  writeLines(c("k;item", "1;b", "1;x", "2;c", "2;\"x;y\"", "3;b", "3;x"),
             file.path(folder, "rows.csv"))
  writeLines("a:0,b:1,c:2", file.path(folder, "classes.csv"))
  cases <- list(
    list(file = "semi.csv", arguments = list(), options = c("--delimiter", ";")),
    list(file = "rows.csv", arguments = list(item = "item", transaction = "k"),
         options = c("--delimiter", ";", "--item-column", "item", "--transaction-column", "k")),
    list(file = "rows.csv", arguments = list(item = 2, transaction = 1, header = FALSE,
                                             sorted = TRUE),
         options = c("--delimiter", ";", "--item-column", "2", "--transaction-column", "1",
                     "--no-header", "--sorted"))
  )
  for (case in cases) {
    path <- file.path(folder, case$file)
    mined <- do.call(mine, c(list(path, c("a", "b", "c"), delimiter = ";", quiet = TRUE),
                             case$arguments))
    expect_gt(nrow(mined), 0)
    if (have_programs()) {
      expected <- run_program("lodeminer", c("--quiet", "--classes", file.path(folder,
                                             "classes.csv"), case$options, path))$stdout
      expect_identical(charToRaw(rules_text(mined)), expected,
                       label = paste(case$options, collapse = " "))
    }
  }
})

test_that("a data frame's rows without a key are left out, with a warning", {
  rows <- data.frame(order = c(1, 1, NA, 2, NA, 2), product = c("y", "a", "b", "s", "c", "b"))
  want <- mine(rows[!is.na(rows$order), ], c("z", "y", "s"), transaction = "order",
               item = "product", quiet = TRUE)
  expect_warning(
    got <- mine(rows, c("z", "y", "s"), transaction = "order", item = "product"),
    "^2 rows of the data frame have no transaction key and were left out$",
    class = "lodeminer_warning"
  )
  expect_identical(got, want)
  expect_identical(attr(got, "transactions"), 2L)
})

test_that("a basket is a set in every input", {
  repeated <- list(c("y", "a", "a"), c("s", "b", "s"), c("y", "a", "b", "a"))
  classes <- c("z", "s", "y")
  want <- mine(list(c("y", "a"), c("s", "b"), c("y", "a", "b")), classes, quiet = TRUE)
  path <- tempfile(fileext = ".csv")
  writeLines(vapply(repeated, paste, "", collapse = ","), path)
  expect_identical(mine(repeated, classes, quiet = TRUE), want)
  expect_identical(mine(path, classes, quiet = TRUE), want)
  expect_identical(mine(order_lines(repeated), classes, transaction = "order", item = "product",
                        quiet = TRUE), want)
})

test_that("a data frame without a key makes each row a transaction", {
  orders <- data.frame(product = c("a", "b", NA, "a"), kind = c("c", "c", "c", ""))
  rules <- mine(orders, c("base", "c"), item = "product", class = "kind", support = 0.1,
                quiet = TRUE)
  expect_identical(attr(rules, "transactions"), 4L)
  expect_identical(attr(rules, "rules"), list(c = c("a", "b", "c")))
})

test_that("compressed files are read by their path", {
  skip_if_not(nzchar(Sys.which("gzip")), "gzip is not installed")
  packed <- tempfile(fileext = ".gz")
  system2("gzip", c("-c", shQuote(forged())), stdout = packed)
  classes <- example_list("classes.csv")
  expect_identical(mine(packed, classes), mine(forged(), classes))
})

test_that("columns of numbers and factors give their values' text", {
  expected <- mine(list(c("7", "a"), c("7", "8.5", "9", "b")), c("z", "a", "b"), support = 0.1)
  orders <- c(10L, 10L, 2L, 2L, 2L)
  products <- c("7", NA, "7", "8.5", "9")
  kinds <- c("a", "a", NA, "b", "b")
  frames <- list(
    data.frame(order = orders, product = products, kind = kinds),
    data.frame(order = as.double(orders), product = factor(products), kind = factor(kinds)),
    data.frame(order = as.character(orders), product = as.double(products), kind = kinds),
    data.frame(order = factor(orders), product = products, kind = kinds, stringsAsFactors = TRUE)
  )
  for (frame in frames) {
    expect_identical(mine(frame, c("z", "a", "b"), transaction = "order", item = "product",
                          class = "kind", support = 0.1), expected,
                     label = paste(vapply(frame, class, ""), collapse = " "))
  }
})
