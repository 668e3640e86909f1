#ifndef LODE_TESTS_GENERATOR_ONE_THREAD_WRITER_H_
#define LODE_TESTS_GENERATOR_ONE_THREAD_WRITER_H_

#include <cstdint>
#include <ostream>

#include "generator/synthesis.h"

// Writes size transactions drawn from gen_engine to out, each the next attempt of
// gen_make_transaction that holds at least 3 names, as gen_format_transaction makes its line, the
// last one without a line end; sizes above kMaxDatasetSize write nothing. Returns false as soon as
// a write fails. This is the plain one-thread form of what gen_write_dataset writes on its
// threads, the bytes the tests hold the threaded writer and the whole run to.
// REQUIRES: as for gen_make_transaction, and some attempt can reach 3 names.
bool gen_write_transactions(std::ostream& out, std::uint64_t size, const tagGenLists& lists);

#endif  // LODE_TESTS_GENERATOR_ONE_THREAD_WRITER_H_
