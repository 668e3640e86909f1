library(testthat)
library(lodeminer)

test_check("lodeminer")
