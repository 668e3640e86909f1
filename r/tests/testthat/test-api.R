# mine()'s arguments are the option table's, the version is the program's, and every exported
# function has its help page.

test_that("mine()'s arguments are the option table's, in its order, with its defaults", {
  table <- .Call(lodeminer:::lodeminer_arguments)
  formals <- formals(mine)
  # After data and classes the table's order, with class_names, the other way of giving the
  # classes, last.
  expect_identical(names(formals), c("data", "classes", setdiff(table$name, "class_names"),
                                     "class_names"))
  for (row in seq_len(nrow(table))) {
    default <- formals[[table$name[row]]]
    label <- table$name[row]
    expect_match(table$option[row], "^--", label = label)
    if (table$kind[row] == "flag") {
      expect_identical(default, table$inverts[row], label = label)
    } else if (is.na(table$default[row])) {
      expect_null(default, label = label)
    } else {
      expect_identical(format(default), table$default[row], label = label)
    }
  }
})

test_that("the version is the program's", {
  skip_without_programs()
  version <- rawToChar(run_program("lodeminer", "--version")$stdout)
  expect_identical(strsplit(trimws(version), " ")[[1]],
                   c("lodeminer", as.character(utils::packageVersion("lodeminer"))))
})

test_that("every exported function has its help page", {
  for (name in getNamespaceExports("lodeminer")) {
    expect_length(help(name, package = "lodeminer"), 1)
  }
})
