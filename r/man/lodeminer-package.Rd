\name{lodeminer-package}
\alias{lodeminer-package}
\alias{lodeminer}
\docType{package}
\title{Class-centred association rules from market-basket data}
\description{
For every class of a class list (a kind of basket, a customer segment, an outcome),
\code{\link{mine}} tells which items go with it, with the same code and results as the
\command{lodeminer} program: from a basket file (compressed too), a data frame of order lines or a
list of baskets, on every core outside R's thread. \code{\link{rules_text}} gives the program's
rule lines, and \code{\link{forge}} makes \command{lodeforge}'s random test datasets.
}
\seealso{\code{\link{mine}}, \code{\link{rules_text}}, \code{\link{forge}}}
