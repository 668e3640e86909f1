// slice_stages: the processor time of each stage of one slice's mining, on one thread, over the
// slices of a dataset file of basket lines (slices of kSliceSize lines, as lodeminer cuts them):
// the parse and the interning in one pass (parse_slice_ids, as the run takes a slice's text), the
// path maker (the support index, the ordering, the tree and the strongest nodes) and the paths
// with their pruning; and, apart, the parse into views and their interning one after the other
// (the way of transactions already split, and of --slice all). Each stage is timed around its call
// on every slice in turn, so that a slice's data is as warm as in a run; the whole is repeated and
// the least time of each stage over the rounds printed, which a loaded machine moves far less than
// a run's total.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "miner/mining/class_index.h"
#include "miner/mining/item_ids.h"
#include "miner/mining/mining_params.h"
#include "miner/mining/path_maker.h"
#include "miner/slicing/slice_parse.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The texts of the slices of text, kSliceSize lines each (the last one shorter).
std::vector<std::string_view> cut_slices(std::string_view text) {
  std::vector<std::string_view> slices;
  while (!text.empty()) {
    std::size_t end = 0;
    for (std::size_t line = 0; line < ARL::kSliceSize && end < text.size(); ++line) {
      const std::size_t feed = text.find('\n', end);
      end = feed == std::string_view::npos ? text.size() : feed + 1;
    }
    slices.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return slices;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: slice_stages DATASET CLASS... [-r ROUNDS]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) {
    std::cerr << "slice_stages: cannot read '" << argv[1] << "'\n";
    return 1;
  }
  ARL::ItemList classes;
  int rounds = 5;
  for (int a = 2; a < argc; ++a) {
    if (std::string_view(argv[a]) == "-r" && a + 1 < argc) {
      rounds = std::atoi(argv[++a]);
    } else {
      classes.emplace_back(argv[a]);
    }
  }
  const ARL::tagClassIndex index = ARL::fp_index_classes(classes);
  const std::vector<std::string_view> slices = cut_slices(text);

  constexpr std::size_t kStages = 5;
  const char* const names[kStages] = {"parse_slice_ids", "fp_make_path_maker",
                                      "fp_make_paths (walk and pruning)", "parse_slice_items",
                                      "intern_items"};
  std::vector<double> least(kStages, 1e300);
  std::size_t checksum = 0;
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> spent(kStages, 0.0);
    for (const std::string_view slice : slices) {
      // The one pass first, on the text as cold as the run finds it; the two passes after the
      // maker and the paths, so that the maker finds the one pass's ids warm.
      Clock::time_point start = Clock::now();
      ARL::tagItemIds ids = ARL::parse_slice_ids(slice);
      spent[0] += seconds_since(start);
      start = Clock::now();
      const ARL::tagPathMaker maker = ARL::fp_make_path_maker(std::move(ids), index);
      spent[1] += seconds_since(start);
      start = Clock::now();
      std::size_t made = 0;
      ARL::fp_make_paths(maker, 1, [&made](std::size_t, std::size_t, const ARL::tagPathScratch& p) {
        made += p.path.size();
      });
      spent[2] += seconds_since(start);
      start = Clock::now();
      const ARL::tagSliceItems items = ARL::parse_slice_items(slice);
      spent[3] += seconds_since(start);
      start = Clock::now();
      const ARL::tagItemIds apart = ARL::intern_items(items);
      spent[4] += seconds_since(start);
      checksum += made + apart.items.size();
    }
    for (std::size_t s = 0; s < kStages; ++s) least[s] = std::min(least[s], spent[s]);
  }
  double total = 0;
  for (std::size_t s = 0; s < 3; ++s) total += least[s];
  std::printf("%zu slices of %zu lines, %d rounds (least of each stage); check %zu\n",
              slices.size(), ARL::kSliceSize, rounds, checksum);
  for (std::size_t s = 0; s < 3; ++s) {
    std::printf("  %-34s %8.1f ms  %5.1f %%\n", names[s], least[s] * 1e3, 100 * least[s] / total);
  }
  std::printf("  %-34s %8.1f ms\n", "a slice's mining, one thread", total * 1e3);
  std::printf("  %-34s %8.1f ms\n", names[3], least[3] * 1e3);
  std::printf("  %-34s %8.1f ms\n", names[4], least[4] * 1e3);
  return 0;
}
