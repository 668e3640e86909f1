#ifndef LODE_GENERATOR_SYNTHESIS_H_
#define LODE_GENERATOR_SYNTHESIS_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/status.h"
#include "generator/dataset_writer.h"
#include "generator/list_reader.h"

// The largest dataset size that is generated; larger sizes, which is what negative answers wrap
// to, make no transaction.
constexpr std::uint64_t kMaxDatasetSize = std::uint64_t{1} << 63;

// The lists as the generation uses them: class names by class id, and for every class id the
// names of its entities in entity-list order.
struct tagGenLists {
  std::vector<std::string> class_names;
  std::vector<std::vector<std::string>> entities_by_class;
};

// Returns the lists grouped for the generation. Entities whose class id names no class belong to
// no group, since no attempt can pick that class.
// REQUIRES: the class ids of classes are their positions.
tagGenLists gen_group_lists(const std::vector<tagListEntry>& classes,
                            const std::vector<tagListEntry>& entities);

// Returns m weights drawn from gen_engine that split 1, in the order they were made: each is a
// point of [lower, upper) minus lower, where the range starts as [0, 1) and after every point f
// becomes [f, f + (1 - f) / r) with r weights still to come; the last weight is 1 - lower.
std::vector<double> gen_make_weights(std::uint64_t m);

// The storage of one attempt at a transaction, kept from one attempt to the next so that a
// large dataset does not allocate for every line.
struct tagAttempt {
  std::vector<double> weights;
  std::vector<std::uint64_t> chosen;
  // Marks of the positions drawn so far, of classes or of one class's entities.
  std::vector<char> taken;
  Transaction transaction;
};

// Makes one attempt at a transaction, drawn from gen_engine, into attempt.transaction: with n
// classes it picks n - 2 distinct classes, gives them the weights of gen_make_weights sorted
// largest first, and takes the name of the first picked class, then for every picked class in
// picking order ceil(entities * weight) of its entities drawn without repeats, then the name of
// class 0 unless that class was picked first. The names point into lists. The attempt may hold
// fewer than 3 names.
// REQUIRES: lists has at least 3 classes and no name occurs twice in it.
void gen_make_transaction(const tagGenLists& lists, tagAttempt& attempt);

// Writes size transactions to out, each the next attempt of gen_make_transaction that holds at
// least 3 names, the last one without a line end; sizes above kMaxDatasetSize write nothing.
// Returns false as soon as a write fails.
// REQUIRES: as for gen_make_transaction, and some attempt can reach 3 names.
[[nodiscard]] bool gen_write_transactions(std::ostream& out, std::uint64_t size,
                                          const tagGenLists& lists);

// Reads the class list and the entity list, refuses lists that cannot drive the generation and
// an output path that names one of the lists, then creates or empties the output file and writes
// size random transactions into it. Nothing is opened for writing before the checks pass, so a
// refusal leaves every file as it was. Fails with a message that names the file and the problem
// when a list cannot be read or is refused, or the output cannot be written.
[[nodiscard]] tagStatus gen_dataset(std::uint64_t size, const std::string& class_path,
                                    const std::string& entity_path, const std::string& output_path);

#endif  // LODE_GENERATOR_SYNTHESIS_H_
