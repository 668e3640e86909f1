// The entry points of the package's shared object, registered with R for .Call (R/ calls them by
// their registered names, useDynLib in NAMESPACE). Each turns a C++ exception into an R error,
// and an interrupt into R's interrupt, through Rcpp.

#include <R_ext/Rdynload.h>
#include <Rcpp.h>

#include "forge_call.h"
#include "mine_call.h"
#include "r_arguments.h"

namespace {

// An entry point as R's table of routines holds it. The cast goes through void (*)(), the
// function type that stands for any other.
template <typename Function>
DL_FUNC routine(Function* function) {
  return reinterpret_cast<DL_FUNC>(reinterpret_cast<void (*)()>(function));
}

}  // namespace

extern "C" {

SEXP lodeminer_mine(SEXP kind, SEXP data, SEXP class_path, SEXP class_names, SEXP arguments) {
  BEGIN_RCPP
  return mine_call(kind, data, class_path, class_names, arguments);
  END_RCPP
}

SEXP lodeminer_rules_text(SEXP rules) {
  BEGIN_RCPP
  return rules_text_call(rules);
  END_RCPP
}

SEXP lodeminer_forge(SEXP size, SEXP class_path, SEXP entity_path, SEXP seed, SEXP out_path,
                     SEXP read_back) {
  BEGIN_RCPP
  return forge_call(size, class_path, entity_path, seed, out_path, read_back);
  END_RCPP
}

SEXP lodeminer_arguments() {
  BEGIN_RCPP
  return r_argument_table();
  END_RCPP
}

void R_init_lodeminer(DllInfo* dll) {
  static const R_CallMethodDef calls[] = {
      {"lodeminer_mine", routine(&lodeminer_mine), 5},
      {"lodeminer_rules_text", routine(&lodeminer_rules_text), 1},
      {"lodeminer_forge", routine(&lodeminer_forge), 6},
      {"lodeminer_arguments", routine(&lodeminer_arguments), 0},
      {nullptr, nullptr, 0},
  };
  R_registerRoutines(dll, nullptr, calls, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, TRUE);
}

}  // extern "C"
