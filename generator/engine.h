#ifndef LODE_GENERATOR_ENGINE_H_
#define LODE_GENERATOR_ENGINE_H_

#include <cstdint>
#include <random>

// The program-wide random engine: every draw of the generation comes from it, so one seed and
// one pair of lists always give one dataset. It is seeded from the clock before main runs and
// never reseeded by the program; tests replace it with gen_make_engine(seed).
extern std::mt19937 gen_engine;

// Returns an engine in the state that the standard single-value seeding gives for seed.
std::mt19937 gen_make_engine(std::uint32_t seed);

// Returns the low 32 bits of the calendar time in whole seconds since 1970-01-01 00:00 UTC.
std::uint32_t gen_clock_seed();

#endif  // LODE_GENERATOR_ENGINE_H_
