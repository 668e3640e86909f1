/*
 * Makes an engine's blocks on a second thread, with a ring between one maker and one taker.
 * make_blocks fills slots and advances made; take_block, reached through the engine's feed
 * pointer, copies slots out and advances taken. The mutex and condition variable serve only for
 * sleeping, waking and stopping.
 */
#include "generator/engine_feed.h"

#include <cassert>
#include <cstring>
#include <functional>

namespace {

constexpr std::size_t kBlockWords = tagGenEngine::kStateSize;
// The maker sleeps while the ring is full and is woken when half of it is free, so it wakes
// once per kBlocks / 2 blocks rather than once per block.
constexpr std::uint64_t kWakeMakerAt = tagEngineFeed::kBlocks / 2;

void make_blocks(tagEngineFeed& feed) {
  for (std::uint64_t made = 0;; ++made) {
    // stopping is read only once the ring is full, so a maker told to stop first fills the free
    // slots.
    if (made - feed.taken.load() >= tagEngineFeed::kBlocks) {
      std::unique_lock lock(feed.mutex);
      // Set before taken is read again, while the taker advances taken before it reads this flag:
      // at least one of them sees the other's change, so no wakeup is lost.
      feed.maker_waiting.store(true);
      feed.wake.wait(lock, [&] {
        return feed.stopping || made - feed.taken.load() <= tagEngineFeed::kBlocks - kWakeMakerAt;
      });
      feed.maker_waiting.store(false);
      if (feed.stopping) return;
    }
    gen_refill_engine(feed.source);
    std::memcpy(feed.ring.get() + (made % tagEngineFeed::kBlocks) * kBlockWords, feed.source.block,
                sizeof feed.source.block);
    feed.made.store(made + 1);
    if (feed.taker_waiting.load()) {
      const std::lock_guard lock(feed.mutex);
      feed.wake.notify_all();
    }
  }
}

// Copies the next block of the feed into block, waiting for it to be made.
void take_block(tagBlockSource& source, std::uint32_t* block) {
  tagEngineFeed& feed = static_cast<tagEngineFeed&>(source);
  const std::uint64_t taken = feed.taken.load(std::memory_order_relaxed);
  if (feed.made.load() <= taken) {
    std::unique_lock lock(feed.mutex);
    feed.taker_waiting.store(true);
    feed.wake.wait(lock, [&] { return feed.made.load() > taken; });
    feed.taker_waiting.store(false);
  }
  std::memcpy(block, feed.ring.get() + (taken % tagEngineFeed::kBlocks) * kBlockWords,
              kBlockWords * sizeof(std::uint32_t));
  // Frees the slot only after the copy: block 64 goes into slot 0 once block 0 is counted as
  // taken.
  feed.taken.store(taken + 1);
  if (feed.maker_waiting.load() && feed.made.load() - (taken + 1) <= kWakeMakerAt) {
    const std::lock_guard lock(feed.mutex);
    feed.wake.notify_all();
  }
}

}  // namespace

void gen_start_feed(tagEngineFeed& feed, tagGenEngine& engine) {
  assert(engine.feed == nullptr);
  // Copied while engine.feed is still null, so that refilling source makes blocks instead of
  // taking them from this ring.
  feed.source = engine;
  feed.ring = std::make_unique_for_overwrite<std::uint32_t[]>(tagEngineFeed::kBlocks * kBlockWords);
  feed.take = take_block;
  feed.maker = std::thread(make_blocks, std::ref(feed));
  engine.feed = &feed;
}

void gen_stop_feed(tagEngineFeed& feed, tagGenEngine& engine) {
  {
    const std::lock_guard lock(feed.mutex);
    feed.stopping = true;
    feed.wake.notify_all();
  }
  if (feed.maker.joinable()) feed.maker.join();
  engine.feed = nullptr;
}
