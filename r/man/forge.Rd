\name{forge}
\alias{forge}
\title{Make a random test dataset}
\description{
Makes a random dataset of transactions from a class list and an entity list, as
\command{lodeforge --seed SEED SIZE PATH} does: the same seed, lists and size give the same
bytes on every run and machine, whatever the number of cores.
}
\usage{
forge(size, classes, entities, seed, path = NULL)
}
\arguments{
  \item{size}{how many transactions to make: a whole number from 0 to 9223372036854775808.}
  \item{classes}{the class list: the path of a list file (its first line: comma-separated
    \code{name:id} entries, ids 0, 1, 2, ... in order), a named numeric vector of ids
    (\code{c(everyday = 0, breakfast = 1, baking = 2)}), or a data frame of columns \code{name}
    and \code{id}. At least 3 classes are needed.}
  \item{entities}{the entity list in the same forms, each entity with the id of its class.}
  \item{seed}{the seed of the random engine: a whole number from 0 to 4294967295.}
  \item{path}{where to write the dataset, as \command{lodeforge} writes it (a temporary file
    beside it takes its place only when complete); \code{NULL} returns the transactions
    instead.}
}
\value{
Without \code{path}, a list of transactions, each a character vector of names; with
\code{path}, \code{path}, invisibly.
}
\section{Errors}{
A list that cannot be read is an error of class \code{lodeminer_file_error}, a list that
\command{lodeforge} refuses (ids that are not positions, a name used twice, fewer than 3
classes) one of class \code{lodeminer_corrupt_error}, an output that cannot be written a
\code{lodeminer_file_error}, and an argument out of its range a \code{lodeminer_usage_error},
each also a \code{lodeminer_error}, with \command{lodeforge}'s messages.
}
\seealso{\code{\link{mine}}; the manual page \emph{lodeforge(1)}.}
\examples{
classes <- system.file("extdata", "classes.csv", package = "lodeminer")
entities <- system.file("extdata", "entities.csv", package = "lodeminer")
baskets <- forge(5, classes, entities, seed = 7)
baskets[[1]]

shop <- forge(3, c(base = 0, fruit = 1, dairy = 2),
              c(apple = 1, pear = 1, milk = 2, cheese = 2), seed = 1)
str(shop)
}
