#ifndef LODE_R_FORGE_CALL_H_
#define LODE_R_FORGE_CALL_H_

#include <Rcpp.h>

// forge() on the C++ side: lodeforge's run (gen_dataset) with the engine seeded with seed,
// writing size transactions from the list files class_path and entity_path to out_path, as
// lodeforge --seed SEED SIZE OUT_PATH writes them. With read_back the written file is read back
// as the result: a list of character vectors, one a transaction; otherwise the result is NULL.
// Returns list(result, warnings, error) as r_reply makes it: a list that cannot be read is a
// failure of kind "file" with its path, a list refused a "corrupt" one, an output that cannot be
// written a "file" one with out_path. size is a whole number from 0 to 2^63, seed one from 0 to
// 2^32 - 1, both as doubles (R/forge.R checks them). REQUIRES: R's thread.
SEXP forge_call(SEXP size, SEXP class_path, SEXP entity_path, SEXP seed, SEXP out_path,
                SEXP read_back);

#endif  // LODE_R_FORGE_CALL_H_
