# forge(): lodeforge's datasets from R. A list given as names and ids is written to a list file
# of a temporary folder for the run, and named in messages as the argument it came from.
forge <- function(size, classes, entities, seed, path = NULL) {
  call <- sys.call()
  if (!is_whole_number(seed, 0, 4294967295)) {
    usage_error(sprintf("seed must be a whole number from 0 to 4294967295, not %s", shown(seed)),
                call)
  }
  if (!is_whole_number(size, 0, 2^63)) {
    usage_error(sprintf("size must be a whole number from 0 to 9223372036854775808, not %s",
                        shown(size)), call)
  }
  if (!is.null(path) && !(is.character(path) && length(path) == 1 && !is.na(path))) {
    usage_error(sprintf("path must be a file name, not %s", shown(path)), call)
  }
  folder <- tempfile("lodeforge-")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE), add = TRUE)
  class_path <- list_path(classes, "classes", folder, call)
  entity_path <- list_path(entities, "entities", folder, call)
  out <- if (is.null(path)) file.path(folder, "dataset.csv") else path.expand(path)
  reply <- .Call(lodeminer_forge, as.double(size), class_path, entity_path, as.double(seed), out,
                 is.null(path))
  if (!is.null(reply$error)) {
    error <- reply$error
    for (given in list(c(class_path, "the classes given"), c(entity_path, "the entities given"))) {
      if (startsWith(given[1], folder)) {
        error$message <- gsub(sprintf("'%s'", given[1]), given[2], error$message, fixed = TRUE)
        if (identical(error$path, given[1])) error$path <- NA_character_
      }
    }
    signal_failure(error, call)
  }
  if (is.null(path)) reply$result else invisible(path)
}

# The path of a list given as a path, or of a list file written into folder from names and ids:
# a named vector of ids, or a data frame of columns name and id.
list_path <- function(entries, argument, folder, call) {
  if (is.character(entries) && length(entries) == 1 && !is.na(entries) && is.null(names(entries))) {
    return(path.expand(entries))
  }
  if (is.data.frame(entries) && all(c("name", "id") %in% names(entries))) {
    entry_names <- as.character(entries$name)
    ids <- entries$id
  } else if (is.numeric(entries) && !is.null(names(entries))) {
    entry_names <- names(entries)
    ids <- unname(entries)
  } else {
    usage_error(paste(
      argument, "must be the path of a list file, a named vector of ids or a data frame of",
      "columns name and id, not", shown(entries)
    ), call)
  }
  if (!is.numeric(ids) || anyNA(ids) || anyNA(entry_names) || any(ids != round(ids))) {
    usage_error(sprintf("the ids of %s must be whole numbers, each with a name", argument), call)
  }
  file <- file.path(folder, paste0(argument, ".csv"))
  writeLines(paste0(entry_names, ":", format(ids, scientific = FALSE, trim = TRUE),
                    collapse = ","), file, useBytes = TRUE)
  file
}
