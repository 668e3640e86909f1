# mine(): R's face of the run. The arguments after data and classes are the options of the
# program's option table (their names from it, through the C++ side), in its order, with
# class_names, the other way of naming the classes, last.
mine <- function(data, classes = NULL, support = 0.06, slice = 1000, min_lift = NULL,
                 min_confidence = NULL, min_count = NULL, min_slices = NULL, top = NULL,
                 rank_by = "lift", class_record = TRUE, delimiter = ",", threads = NULL,
                 quiet = FALSE, item = NULL, transaction = NULL, class = NULL, header = TRUE,
                 sorted = FALSE, class_names = NULL) {
  call <- sys.call()
  arguments <- list(
    class_names = class_names, support = support, slice = slice, min_lift = min_lift,
    min_confidence = min_confidence, min_count = min_count, min_slices = min_slices, top = top,
    rank_by = rank_by, class_record = class_record, delimiter = delimiter, threads = threads,
    quiet = quiet, item = item, transaction = transaction, class = class, header = header,
    sorted = sorted
  )
  if (is.null(classes) == is.null(class_names)) {
    usage_error(paste(
      "mine() takes the classes as classes (a class list) or class_names (every one of them",
      "gets a rule), one of the two"
    ), call)
  }
  class_path <- NULL
  class_list <- NULL
  if (!is.null(classes)) {
    if (!is.character(classes) || length(classes) == 0 || anyNA(classes)) {
      usage_error(paste(
        "classes must be the path of a class list or a character vector of class names,",
        "not", shown(classes)
      ), call)
    }
    if (length(classes) == 1) class_path <- path.expand(classes) else class_list <- classes
  }
  order_given <- !is.null(item) || !is.null(transaction) || !is.null(class) ||
    !identical(header, TRUE) || !identical(sorted, FALSE)
  if (is.character(data) && length(data) == 1 && !is.na(data)) {
    kind <- "path"
    source <- path.expand(data)
  } else if (is.data.frame(data)) {
    if (!identical(header, TRUE)) {
      usage_error("header applies to order lines read from a path only", call)
    }
    if (!isTRUE(sorted) && !identical(sorted, FALSE)) {
      usage_error(sprintf("sorted must be TRUE or FALSE, not %s", shown(sorted)), call)
    }
    kind <- "frame"
    source <- frame_columns(data, transaction, item, class, quiet, call)
    source$sorted <- sorted
    arguments[c("item", "transaction", "class")] <- list(NULL)
    arguments$sorted <- FALSE
  } else if (is.list(data)) {
    if (order_given) {
      usage_error(paste(
        "item, transaction, class, header and sorted apply to order lines, from a path or a",
        "data frame"
      ), call)
    }
    kind <- "baskets"
    source <- data
  } else {
    usage_error(paste(
      "data must be a path, a data frame of order lines or a list of baskets (character",
      "vectors), not", shown(data)
    ), call)
  }
  reply <- .Call(lodeminer_mine, kind, source, class_path, class_list, arguments)
  signal_warnings(reply$warnings, call)
  if (!is.null(reply$error)) signal_failure(reply$error, call)
  reply$result
}

# The order lines of frame for the C++ side: list(keys, items, classes), each column as passed()
# gives it. Rows whose key is missing (NA in a transaction column) belong to no
# transaction and are left out, with one warning that counts them unless quiet; a missing item
# or class value adds nothing, as an empty field of an order-line file adds nothing.
frame_columns <- function(frame, transaction, item, class, quiet, call) {
  if (is.null(item)) usage_error("a data frame needs item, the column of the items", call)
  if (!is.null(transaction) && length(transaction) == 0) {
    usage_error("transaction must name one column or more, not none", call)
  }
  column <- function(name, argument) {
    if (!(is.character(name) || is.numeric(name)) || length(name) != 1 || is.na(name)) {
      usage_error(sprintf("%s must name a column by its name or number, not %s",
                          argument, shown(name)), call)
    }
    found <- if (is.numeric(name)) {
      name == round(name) && name >= 1 && name <= ncol(frame)
    } else {
      name %in% names(frame)
    }
    if (!found) usage_error(sprintf("the data frame has no column %s", shown(name)), call)
    values <- frame[[name]]
    if (!is.atomic(values)) {
      usage_error(sprintf("column %s of the data frame holds %s, not values", shown(name),
                          shown(values)), call)
    }
    values
  }
  keys <- lapply(as.list(transaction), column, argument = "transaction")
  items <- column(item, "item")
  classes <- if (is.null(class)) NULL else column(class, "class")
  missing <- Reduce(`|`, lapply(keys, is.na), logical(nrow(frame)))
  if (any(missing)) {
    left_out <- sum(missing)
    if (!isTRUE(quiet)) {
      signal_warnings(if (left_out == 1) {
        "1 row of the data frame has no transaction key and was left out"
      } else {
        sprintf("%d rows of the data frame have no transaction key and were left out", left_out)
      }, call)
    }
    keys <- lapply(keys, `[`, !missing)
    items <- items[!missing]
    if (!is.null(classes)) classes <- classes[!missing]
  }
  list(keys = lapply(keys, passed), items = passed(items),
       classes = if (is.null(classes)) NULL else passed(classes))
}

# A column as the C++ side reads it: character vectors, factors, integers and whole doubles as
# they are (their text is made there, without an R string per value), anything else as
# as.character gives it.
passed <- function(values) {
  plain <- is.character(values) || is.factor(values) ||
    (is.integer(values) && is.null(attributes(values)))
  whole <- is.double(values) && is.null(attributes(values)) &&
    all(is.na(values) | (values == trunc(values) & abs(values) < 2^53))
  if (plain || whole) values else as.character(values)
}

# rules_text(): the rule lines of mine()'s rules, written by the program's own writer.
rules_text <- function(rules) {
  if (is.data.frame(rules)) {
    if (is.null(attr(rules, "rules"))) {
      usage_error(paste(
        "the data frame holds no rules: give rules_text() the data frame that mine() returned",
        "(a part of its rows keeps none)"
      ), sys.call())
    }
    rules <- attr(rules, "rules")
  }
  named <- is.list(rules) && !is.null(names(rules)) && !anyNA(names(rules)) &&
    all(vapply(rules, function(items) is.character(items) && !anyNA(items), NA))
  if (!named) {
    usage_error(paste(
      "rules must be what mine() returned, or a list named by class of character vectors of",
      "items, not", shown(rules)
    ), sys.call())
  }
  .Call(lodeminer_rules_text, rules)
}
