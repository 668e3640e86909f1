\name{mine}
\alias{mine}
\title{Mine class-centred association rules}
\description{
Mines market-basket data against a class list, as the \command{lodeminer} program does, and
returns one rule per class after the first (the base class): the items that occur with the
class, each with its measures over the whole dataset. The mining runs on all cores on threads of
its own, outside R's thread, and streams its input; R's thread only hands over the data and
converts the rules. A run can be interrupted with Ctrl-C (Esc in RStudio): it then ends its
threads before the interrupt reaches R.
}
\usage{
mine(data, classes = NULL, support = 0.06, slice = 1000, min_lift = NULL,
     min_confidence = NULL, min_count = NULL, min_slices = NULL, top = NULL,
     rank_by = "lift", class_record = TRUE, delimiter = ",", threads = NULL,
     quiet = FALSE, item = NULL, transaction = NULL, class = NULL, header = TRUE,
     sorted = FALSE, class_names = NULL)
}
\arguments{
  \item{data}{the dataset: the path of a basket file, one transaction per line with its items
    separated by commas (or \code{delimiter}; gzip, zstd, xz and bzip2 files are told by their
    first bytes; with \code{item} the file holds order lines); a data frame of order lines, one
    row per item bought; or a list of baskets, each a character vector of items
    (\code{character(0)} or \code{NULL} for an empty one).}
  \item{classes}{the path of a class list (its first line: comma-separated \code{name:number}
    entries), or a character vector of two or more class names; the first class is the base
    class, which gets no rule.}
  \item{support}{an item stays on a path when it occurs with the path's classes in more than this
    share of a slice's transactions: a number above 0 and at most 1, or a percentage string such
    as \code{"6\%"}.}
  \item{slice}{transactions per slice (a whole number of at least 1), or \code{"all"}: the whole
    dataset as one slice, its transactions sorted first, for rules that do not depend on the
    order of the lines, at the cost of memory that grows with the dataset.}
  \item{min_lift}{drop from each rule the items whose lift is below this number.}
  \item{min_confidence}{drop the items whose confidence is below this share (0 to 1, or a
    percentage string).}
  \item{min_count}{drop the items that fewer than this many transactions hold with the class.}
  \item{min_slices}{drop the items that were in the class's share in fewer than this many
    slices.}
  \item{top}{keep each rule's \code{top} items of highest \code{rank_by} besides its class (ties
    go to the item earlier in the rule), after the other filters.}
  \item{rank_by}{what \code{top} ranks by: \code{"lift"}, \code{"confidence"}, \code{"count"},
    \code{"class_given_item"}, \code{"leverage"} or \code{"conviction"}, each compared as the
    exact ratio of the counts.}
  \item{class_record}{\code{FALSE} leaves out of the result each rule's record of its own class
    (whose confidence is 1), the record that says nothing of the items.}
  \item{delimiter}{the character between the items of a basket file, and between the fields of an
    order-line file: one character other than a line end or a double quote, or \code{"tab"}.}
  \item{threads}{mine with at most this many threads (default: \env{OMP_NUM_THREADS} when set,
    else every core the process may use); the rules do not change.}
  \item{quiet}{\code{TRUE} gives no warnings.}
  \item{item}{for order lines: the column of the items, by name or number (from 1).}
  \item{transaction}{for order lines: the column, or columns, whose values together name a
    transaction; without it every row is a transaction.}
  \item{class}{for order lines: a column whose distinct values in a transaction's rows are added
    to the transaction as classes.}
  \item{header}{for an order-line file: \code{FALSE} says its first row is data, and columns are
    named by number.}
  \item{sorted}{for order lines: \code{TRUE} says that the rows of each transaction are adjacent,
    so that they stream through instead of being held.}
  \item{class_names}{instead of \code{classes}, classes every one of which gets a rule: a
    character vector of names, or one string of comma-separated names.}
}
\details{
Order lines are gathered into transactions as the program's \option{--item-column} does: rows
are grouped by their key in the order of each key's first row, a transaction holds its rows'
items in row order, then the distinct non-empty class values of its rows; an empty or missing
item adds nothing. Rows of a data frame whose key is missing (\code{NA}) belong to no transaction
and are left out with a warning. Columns of other types than character (factors, numbers) are
taken as \code{as.character} gives them.

A basket is a set: an item that a transaction holds more than once counts once, where it first
stands. Names are taken as their bytes, whatever their encoding mark, except that a string
marked latin1 is taken in UTF-8; names come back marked UTF-8 when they are valid UTF-8.

Datasets of more than one slice are mined slice by slice, so the rules depend on the order of
the transactions and on the slice size; \code{slice = "all"} does not.
}
\value{
A data frame with one row per item of each rule (rules in class-list order, items in rule order)
and the columns of the program's \option{--format tsv}: \code{class} and \code{item} (character);
\code{count}, \code{slices}, \code{slice_count}, \code{class_count} and \code{item_count}
(integer, or double where a count passes 2147483647); \code{support}, \code{confidence},
\code{lift}, \code{class_given_item}, \code{leverage} and \code{conviction} (double, the
program's numbers to the last bit; \code{conviction} is \code{Inf} where the confidence is 1).
Its attributes \code{transactions} and \code{slices} hold the run's counts, and \code{rules} the
rules as the rule lines show them: a list named by class of character vectors of items
(\code{\link{rules_text}} writes them).
}
\section{Errors and warnings}{
A failure is an error condition of class \code{lodeminer_error} and of a class for its kind:
\code{lodeminer_file_error} for a file that cannot be read (the condition's \code{path} names
it), \code{lodeminer_corrupt_error} for data that does not read as its format says (a damaged
compressed file, order lines given as \code{sorted} that are not),
\code{lodeminer_memory_error} when memory runs out, and \code{lodeminer_usage_error} for an
argument of the wrong type or out of its range (\code{"min_lift must be at least 0, not -1"}).
The messages are the program's. Warnings (a class that occurs in no transaction, a class listed
twice, lines that look separated by another character, ...) are R warnings of class
\code{lodeminer_warning}, given after the run.
}
\seealso{
\code{\link{rules_text}}, \code{\link{forge}}; the manual page \emph{lodeminer(1)} for the
options, the measures and the slice model.
}
\examples{
classes <- system.file("extdata", "classes.csv", package = "lodeminer")
entities <- system.file("extdata", "entities.csv", package = "lodeminer")
baskets <- forge(2000, classes, entities, seed = 42)

rules <- mine(baskets, classes, class_record = FALSE)
head(rules[order(rules$lift, decreasing = TRUE), c("class", "item", "lift", "confidence")])
attr(rules, "transactions")

# The same baskets as order lines, one row per item bought.
orders <- data.frame(order = rep(seq_along(baskets), lengths(baskets)),
                     product = unlist(baskets))
identical(mine(orders, classes, transaction = "order", item = "product"),
          mine(baskets, classes))

# Every class named gets a rule.
mine(baskets, class_names = c("breakfast", "baking"), top = 3)
}
