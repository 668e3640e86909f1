\name{rules_text}
\alias{rules_text}
\title{The rule lines of mined rules}
\description{
Writes the rules that \code{\link{mine}} returned as the \command{lodeminer} program prints
them, byte for byte: one line per rule, the class, \code{" => [ "}, each item followed by a
blank, then \code{" ]"} and a line feed.
}
\usage{
rules_text(rules)
}
\arguments{
  \item{rules}{the data frame that \code{mine()} returned (its \code{rules} attribute), or a list
    named by class of character vectors of items.}
}
\value{
One string: the rule lines, each ended by a line feed; \code{""} when there is no rule. Use
\code{cat(rules_text(rules))} to print them, or \code{writeLines(rules_text(rules), file, sep =
"")} to write them.
}
\seealso{\code{\link{mine}}}
\examples{
rules <- mine(list(c("base", "x"), c("hot", "x", "y"), c("hot", "y")), c("base", "hot"))
cat(rules_text(rules))
}
