#ifndef LODE_GENERATOR_DATASET_PIPELINE_H_
#define LODE_GENERATOR_DATASET_PIPELINE_H_

#include <cstdint>

#include "common/status.h"
#include "generator/engine.h"
#include "generator/output_file.h"
#include "generator/synthesis.h"

// How many accepted transactions travel together from the drawing to the formatting and the
// writing: about a mebibyte of text for lines of 20 names, so a handoff costs nothing next to it.
constexpr std::uint64_t kChunkTransactions = 4096;

// The most threads that format lines: one drawing thread keeps two busy even with lines of 45
// names, and more only compete with the drawing for a loaded machine (bench/README.md).
constexpr unsigned kMaxFormatThreads = 2;

// Returns the number of threads that format lines: the cores this process may use (count_cores,
// common/core_count.h), less the drawing one, at least 1 and at most kMaxFormatThreads.
unsigned gen_format_threads();

// Writes size transactions drawn from engine to file, each the next attempt of
// gen_make_transaction that holds at least 3 names, as gen_format_transaction makes its line, the
// last one without a line end. The transactions are drawn in chunks of kChunkTransactions, with
// the engine's blocks made ahead on a thread of their own (engine_feed.h), and turned into text
// and written to file on an ordered pipeline (run_in_order, common/ordered_pipeline.h) of
// format_threads + 1 threads, the calling thread among them: one chunk is drawn at a time, in
// order, while the chunks drawn before are formatted side by side, and they are written in chunk
// order, so the bytes are the same on any number of threads. engine is left in an unspecified
// state. At most a fixed number of chunks is in flight, so memory does not grow with size. Stops
// at the first failed write and returns its status; an allocation that fails gives "out of
// memory", after the chunks drawn before it are written when the drawing failed, and with nothing
// more written when the formatting failed.
// REQUIRES: as for gen_make_transaction, some attempt can reach 3 names, size <= kMaxDatasetSize,
// format_threads >= 1.
tagStatus gen_write_dataset(const tagGenLists& lists, tagGenEngine& engine, std::uint64_t size,
                            tagOutputFile& file, unsigned format_threads = gen_format_threads());

#endif  // LODE_GENERATOR_DATASET_PIPELINE_H_
