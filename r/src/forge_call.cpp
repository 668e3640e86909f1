/*
 * Generates a dataset file for R and can hand it back as a list. forge_call copies the paths out
 * of R, seeds the shared engine, reads the two lists, writes the file and, if asked, has
 * read_dataset parse it from disk. A list or a write that fails ends the call there, with its
 * status in r_reply.
 */
#include "forge_call.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "common/status.h"
#include "generator/engine.h"
#include "generator/forge.h"
#include "generator/list_reader.h"
#include "r_names.h"
#include "r_results.h"

namespace {

std::string string_of(SEXP value) { return std::string(r_name_bytes(STRING_ELT(value, 0))); }

// The transactions of the dataset file at path: one character vector per line, its items split
// at commas, an empty line an empty transaction.
Rcpp::List read_dataset(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Lines and items are views into bytes, which has to stay unchanged until the last name is made.
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    // find gives npos when no newline is left, and min turns that into the end of the data. So
    // "a,b\n\nc" gives the lines "a,b", "" and "c", and a newline at the very end adds no empty
    // line.
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    lines.push_back(std::string_view(bytes).substr(start, end - start));
    start = end + 1;
  }
  Rcpp::List transactions(static_cast<R_xlen_t>(lines.size()));
  std::vector<std::string_view> items;
  for (std::size_t t = 0; t < lines.size(); ++t) {
    items.clear();
    for (std::size_t start = 0; start < lines[t].size();) {
      // "a,,b" gives "a", "" and "b", but "a," gives "a" alone, as the loop ends once start
      // reaches the line's end.
      const std::size_t end = std::min(lines[t].find(',', start), lines[t].size());
      items.push_back(lines[t].substr(start, end - start));
      start = end + 1;
    }
    Rcpp::CharacterVector transaction(static_cast<R_xlen_t>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
      SET_STRING_ELT(transaction, static_cast<R_xlen_t>(i), r_name(items[i]));
    }
    transactions[static_cast<R_xlen_t>(t)] = transaction;
  }
  return transactions;
}

}  // namespace

SEXP forge_call(SEXP size, SEXP class_path, SEXP entity_path, SEXP seed, SEXP out_path,
                SEXP read_back) {
  const std::string classes = string_of(class_path);
  const std::string entities = string_of(entity_path);
  const std::string out = string_of(out_path);
  // The engine is replaced on each call, before anything is generated, so no state of an earlier
  // call carries over.
  gen_engine = gen_make_engine(static_cast<std::uint32_t>(Rf_asReal(seed)));
  // The lists one by one, as gen_read_lists reads them, so that a failure names its file.
  tagGenListFiles lists;
  lists.class_path = classes;
  lists.entity_path = entities;
  if (tagStatus read = gen_read_list(classes, lists.classes); !read.ok) {
    return r_reply(R_NilValue, {}, read, classes);
  }
  if (tagStatus read = gen_read_list(entities, lists.entities); !read.ok) {
    return r_reply(R_NilValue, {}, read, entities);
  }
  const auto count = static_cast<std::uint64_t>(Rf_asReal(size));
  if (tagStatus written = gen_dataset_of_lists(
          count, lists, tagGenOutput{.path = out, .to_standard_output = false});
      !written.ok) {
    // Only an io failure is put down to the output file; other kinds go back without a path.
    return r_reply(R_NilValue, {}, written, written.kind == StatusKind::io ? out : std::string());
  }
  // A missing value (NA) counts as no here, as it is not equal to TRUE.
  if (Rf_asLogical(read_back) != TRUE) return r_reply(R_NilValue, {}, status_ok());
  return r_reply(read_dataset(out), {}, status_ok());
}
