#ifndef LODE_MINER_MINING_POPCOUNT_CLONES_H_
#define LODE_MINER_MINING_POPCOUNT_CLONES_H_

// The packaged build targets the x86-64 baseline, where a popcount is a library call. A hot loop
// that counts bits is therefore compiled twice where that is so, once as it is and once with
// [[gnu::target("popcnt")]], and the processor's own answer picks one of them at run time:
// LODE_POPCOUNT_CLONES is defined when the two differ.
#if defined(__x86_64__) && !defined(__POPCNT__)
#define LODE_POPCOUNT_CLONES 1
#endif

namespace ARL {

// Whether the processor has the popcount instruction and a clone made for it should run; asked of
// the processor once. False where no clone is made: the build's own code is then the one to run.
inline bool has_popcount_instruction() {
#if defined(LODE_POPCOUNT_CLONES)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") != 0;
  }();
  return has;
#else
  return false;
#endif
}

}  // namespace ARL

#endif  // LODE_MINER_MINING_POPCOUNT_CLONES_H_
