# What the tests share: the example lists, datasets made once, and the built programs that the
# package's results are compared with. The build's tests name the programs in LODEMINER and
# LODEFORGE; without them (R CMD check of the source package) the tests that compare with the
# programs compare the package's inputs with one another instead, or are skipped.

example_list <- function(name) system.file("extdata", name, package = "lodeminer")

program <- function(name) Sys.getenv(toupper(name))

have_programs <- function() nzchar(program("lodeminer")) && nzchar(program("lodeforge"))

skip_without_programs <- function() {
  skip_if_not(have_programs(), "the programs are not named in LODEMINER and LODEFORGE")
}

# Runs the program name (lodeminer or lodeforge) with args: its exit status, its standard output
# as bytes and its standard error as lines.
run_program <- function(name, args) {
  out <- tempfile()
  err <- tempfile()
  on.exit(unlink(c(out, err)))
  status <- system2(program(name), shQuote(args), stdout = out, stderr = err)
  list(status = status, stdout = readBin(out, "raw", file.size(out)), stderr = readLines(err))
}

# A lodeforge dataset of 3500 lines from the example lists: several slices of 1000.
forged <- local({
  path <- NULL
  function() {
    if (is.null(path)) {
      path <<- tempfile("forged-", fileext = ".csv")
      forge(3500, example_list("classes.csv"), example_list("entities.csv"), seed = 11,
            path = path)
    }
    path
  }
})

# A small dataset whose names hold a blank, a quote, a tab and a byte that is no UTF-8, and an
# empty line, with its class list.
odd_names <- local({
  paths <- NULL
  function() {
    if (is.null(paths)) {
      folder <- tempfile("odd-")
      dir.create(folder)
      lines <- rep(list(
        charToRaw("base,x y,caf"), as.raw(0xe9), charToRaw("\nhot,x y,'q'\nhot,t\tab,caf"),
        as.raw(0xe9), charToRaw("\nbase,'q'\nhot,x y,caf"), as.raw(0xe9),
        charToRaw(",t\tab\n\nbase,x y\n")
      ), 30)
      writeBin(do.call(c, lines), file.path(folder, "odd.csv"))
      writeLines("base:0,hot:1", file.path(folder, "classes.csv"))
      paths <<- c(data = file.path(folder, "odd.csv"), classes = file.path(folder, "classes.csv"))
    }
    paths
  }
})

# The transactions of a basket file as a list of character vectors of its bytes.
baskets_of <- function(path) {
  text <- rawToChar(readBin(path, "raw", file.size(path)))
  lines <- strsplit(text, "\n", fixed = TRUE, useBytes = TRUE)[[1]]
  lapply(lines, function(line) {
    if (nzchar(line, type = "bytes")) strsplit(line, ",", fixed = TRUE, useBytes = TRUE)[[1]]
    else character(0)
  })
}

# The baskets as order lines: one row per item, an empty basket as one row with an empty item.
order_lines <- function(baskets) {
  items <- lapply(baskets, function(items) if (length(items)) items else "")
  data.frame(order = rep(seq_along(items), lengths(items)), product = unlist(items))
}
