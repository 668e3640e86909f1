#ifndef LODE_GENERATOR_ENGINE_FEED_H_
#define LODE_GENERATOR_ENGINE_FEED_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "generator/engine.h"

// Makes the blocks of an engine's outputs on a thread of its own, ahead of the thread that draws
// from the engine: the outputs depend on the seed alone, so they can be made before they are
// needed, and the drawing thread only copies a finished block when it has used up one. A ring of
// kBlocks blocks lies between the two threads.
struct tagEngineFeed : tagBlockSource {
  static constexpr std::size_t kBlocks = 64;

  // The engine that makes the blocks, a copy of the fed engine taken when the feed starts.
  tagGenEngine source;
  std::unique_ptr<std::uint32_t[]> ring;
  // Blocks made and blocks taken so far; made - taken blocks of the ring are ready.
  std::atomic<std::uint64_t> made{0};
  std::atomic<std::uint64_t> taken{0};
  // Set by a thread about to sleep, so the other one knows to wake it.
  std::atomic<bool> maker_waiting{false};
  std::atomic<bool> taker_waiting{false};
  bool stopping = false;
  std::mutex mutex;
  std::condition_variable wake;
  std::thread maker;
};

// Starts feed for engine: from now on engine takes its blocks from feed (engine.feed is set), each
// waited for until it is made, so its outputs stay the same. engine's current block is used up
// first.
// REQUIRES: feed is not running; engine.feed is null; while fed, engine is drawn from by one
// thread at a time, each draw ordered after the one before it (by a mutex or a join), not
// necessarily on the same thread.
void gen_start_feed(tagEngineFeed& feed, tagGenEngine& engine);

// Stops the feed's thread and detaches it from engine, which then holds an unspecified state:
// the draws after the feed started are not repeatable from it.
void gen_stop_feed(tagEngineFeed& feed, tagGenEngine& engine);

#endif  // LODE_GENERATOR_ENGINE_FEED_H_
