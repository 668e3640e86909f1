#include "miner/mpi/peers.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "common/program.h"
#include "miner/mpi/step_deadline.h"

namespace ARL {

namespace {

constexpr int kHostTag = 1;
constexpr int kAliveTag = 2;
// Rank 0's word that it is ending the job through its launcher guard.
constexpr int kEndTag = 3;
// The steps' own tags follow; every rank runs the same steps in the same order, so the n-th step
// has the same tag everywhere and no message of one step is taken for another's.
constexpr int kFirstStepTag = 10;
// What an alive message and the end word hold: nothing that matters, one byte.
constexpr char kAlive = 1;
// How long rank 0 gives its end word to leave before it ends the job.
constexpr double kEndWordSeconds = 0.5;

// The pauses between tests of a wait: short after progress, growing to a few milliseconds while
// nothing comes, so a waiting rank takes well under a percent of a core.
constexpr std::chrono::microseconds kFirstPause{50};
constexpr std::chrono::microseconds kLongestPause{4000};
// A wait that has not run for this long was not running: its process was stopped (SIGSTOP and
// SIGCONT: Ctrl-Z and fg through mpirun, or mpirun ending the job) or starved.
constexpr double kStalledSeconds = 0.5;
// How long a wait that was not running pauses before it calls MPI again. mpirun continues a
// stopped rank as it ends the job and kills it a second later; a rank that went on meanwhile
// would enter MPI's end while mpirun takes the job down, which crashes mpirun now and then.
constexpr std::chrono::milliseconds kPauseAfterStall{2000};
// How often a rank that waits on something else than MPI (mpi_keep_alive_during) looks whether
// it is time to tell the others that it is alive.
constexpr std::chrono::milliseconds kKeeperPause{100};

int next_tag(tagPeers& peers) { return kFirstStepTag + peers.steps++; }

// Sends without keeping the request: the bytes must stay as they are until the end of the run.
void send_loose(const tagPeers& peers, int to, const char* bytes, int size, int tag) {
  MPI_Request request = MPI_REQUEST_NULL;
  MPI_Isend(bytes, size, MPI_CHAR, to, tag, peers.comm, &request);
  MPI_Request_free(&request);
}

// Receives the message of a matched probe.
std::string receive(MPI_Message& message, const MPI_Status& status) {
  int size = 0;
  MPI_Get_count(&status, MPI_CHAR, &size);
  std::string bytes(static_cast<std::size_t>(std::max(size, 0)), '\0');
  MPI_Mrecv(bytes.data(), size, MPI_CHAR, &message, MPI_STATUS_IGNORE);
  return bytes;
}

// Takes in every host name and alive message that has arrived. When rank 0's end word has
// arrived, this rank waits to be ended with the job, without another call to MPI: a rank that
// went on could give up on a rank of its own and abort the job, on which mpirun, already told to
// end it, would crash.
void take_in(tagPeers& peers, double now) {
  int ending = 0;
  MPI_Iprobe(MPI_ANY_SOURCE, kEndTag, peers.comm, &ending, MPI_STATUS_IGNORE);
  if (ending != 0) mpi_wait_for_end(1);
  for (const int tag : {kHostTag, kAliveTag}) {
    for (;;) {
      int found = 0;
      MPI_Message message = MPI_MESSAGE_NULL;
      MPI_Status status;
      MPI_Improbe(MPI_ANY_SOURCE, tag, peers.comm, &found, &message, &status);
      if (found == 0) break;
      std::string bytes = receive(message, status);
      const auto from = static_cast<std::size_t>(status.MPI_SOURCE);
      peers.heard[from] = now;
      if (tag == kHostTag) {
        peers.hosts[from] = std::move(bytes);
        peers.named[from] = true;
      }
    }
  }
}

// Tells every other rank that this rank ends the job (take_in), and gives the words up to
// kEndWordSeconds to leave; a word to a rank that cannot take it is left behind.
void tell_the_end(const tagPeers& peers) {
  std::vector<MPI_Request> sends;
  for (int to = 0; to < peers.ranks; ++to) {
    if (to == peers.rank) continue;
    sends.push_back(MPI_REQUEST_NULL);
    MPI_Isend(&kAlive, 1, MPI_CHAR, to, kEndTag, peers.comm, &sends.back());
  }
  const double until = MPI_Wtime() + kEndWordSeconds;
  for (;;) {
    int all = 0;
    MPI_Testall(static_cast<int>(sends.size()), sends.data(), &all, MPI_STATUSES_IGNORE);
    if (all != 0 || MPI_Wtime() > until) return;
    std::this_thread::sleep_for(kFirstPause);
  }
}

[[noreturn]] void give_up(const tagPeers& peers, int silent) {
  const std::string& host = peers.hosts[static_cast<std::size_t>(silent)];
  static_cast<void>(program_fail(peers.program, "rank " + std::to_string(silent) + " (host " +
                                                    (host.empty() ? "unknown" : host) +
                                                    ") did not answer within " +
                                                    mpi_seconds_text(peers.timeout) + " s"));
  if (peers.launcher.socket >= 0) {
    tell_the_end(peers);
    mpi_end_job_by_launcher(peers.launcher, 1);
  }
  // A rank cut off from the job's runtime may wait in MPI_Abort for an answer that cannot come;
  // it then ends by the alarm.
  ::alarm(10);
  MPI_Abort(peers.comm, 1);
  std::_Exit(1);
}

// Since when a wait counts the silence of the ranks it needs: from its start, and afresh after
// the wait slept kStalledSeconds longer than it meant to, since the others were not silent to a
// rank that was not listening (a job stopped and continued as a whole, a stopped rank that
// mpirun continues as it ends the job).
struct tagSilenceClock {
  double since = 0;
  // When the wait last went to sleep.
  double slept = 0;
};

tagSilenceClock start_silence_clock() {
  const double now = MPI_Wtime();
  return {.since = now, .slept = now};
}

// Looks at now, a time read before the wait looks for messages, against the wait's last sleep;
// after a stall, pauses (kPauseAfterStall) and moves now past the pause.
void tick(tagSilenceClock& clock, double& now) {
  if (now - clock.slept > kStalledSeconds) {
    std::this_thread::sleep_for(kPauseAfterStall);
    now = MPI_Wtime();
    clock.since = now;
  }
}

// Sleeps for pause, the wait's pause between its looks for messages.
void sleep_between_looks(tagSilenceClock& clock, std::chrono::microseconds pause) {
  clock.slept = MPI_Wtime();
  std::this_thread::sleep_for(pause);
}

// Gives up when a rank of waited had been silent for the deadline at now, counted as clock
// says. now is read before the wait last looked for messages, so that a rank given up on had its
// last chance to be heard after now, even when this process was stopped in between.
void give_up_on_silence(const tagPeers& peers, const tagSilenceClock& clock, double now,
                        const std::vector<int>& waited) {
  if (peers.timeout <= 0) return;
  for (const int rank : waited) {
    const double heard = std::max(peers.heard[static_cast<std::size_t>(rank)], clock.since);
    if (now - heard > peers.timeout + mpi_rank_grace(peers.rank)) give_up(peers, rank);
  }
}

// Waits until every request of sends is complete and a message of tag has come from every rank
// of from, which lands in got by rank.
void wait_step(tagPeers& peers, int tag, std::vector<MPI_Request>& sends,
               const std::vector<int>& send_to, std::vector<int> from,
               std::vector<std::string>& got) {
  tagSilenceClock clock = start_silence_clock();
  auto pause = kFirstPause;
  for (;;) {
    double now = MPI_Wtime();
    tick(clock, now);
    bool progress = false;
    for (std::size_t i = 0; i < from.size();) {
      int found = 0;
      MPI_Message message = MPI_MESSAGE_NULL;
      MPI_Status status;
      MPI_Improbe(from[i], tag, peers.comm, &found, &message, &status);
      if (found == 0) {
        ++i;
        continue;
      }
      got[static_cast<std::size_t>(from[i])] = receive(message, status);
      peers.heard[static_cast<std::size_t>(from[i])] = MPI_Wtime();
      from.erase(from.begin() + static_cast<std::ptrdiff_t>(i));
      progress = true;
    }
    bool sending = false;
    for (MPI_Request& request : sends) {
      if (request == MPI_REQUEST_NULL) continue;
      int done = 0;
      MPI_Test(&request, &done, MPI_STATUS_IGNORE);
      progress = progress || done != 0;
      sending = sending || done == 0;
    }
    // Done, no word follows: a rank that got all it waited for may end right away.
    if (from.empty() && !sending) return;
    mpi_keep_alive(peers);

    std::vector<int> waited = from;
    for (std::size_t i = 0; i < sends.size(); ++i) {
      if (sends[i] != MPI_REQUEST_NULL) waited.push_back(send_to[i]);
    }
    give_up_on_silence(peers, clock, now, waited);
    pause = progress ? kFirstPause : std::min(pause * 2, kLongestPause);
    sleep_between_looks(clock, pause);
  }
}

std::vector<int> others(const tagPeers& peers) {
  std::vector<int> ranks;
  for (int r = 0; r < peers.ranks; ++r) {
    if (r != peers.rank) ranks.push_back(r);
  }
  return ranks;
}

// Starts a send of bytes to every rank of to.
std::vector<MPI_Request> send_all(const tagPeers& peers, const std::string& bytes,
                                  const std::vector<int>& to, int tag) {
  assert(bytes.size() <= kMaxMessage);
  std::vector<MPI_Request> requests(to.size(), MPI_REQUEST_NULL);
  for (std::size_t i = 0; i < to.size(); ++i) {
    MPI_Isend(bytes.data(), static_cast<int>(bytes.size()), MPI_CHAR, to[i], tag, peers.comm,
              &requests[i]);
  }
  return requests;
}

}  // namespace

void mpi_start_peers(tagPeers& peers) {
  MPI_Comm_rank(peers.comm, &peers.rank);
  MPI_Comm_size(peers.comm, &peers.ranks);
  const auto ranks = static_cast<std::size_t>(peers.ranks);
  peers.hosts.assign(ranks, {});
  peers.named.assign(ranks, false);
  peers.named[static_cast<std::size_t>(peers.rank)] = true;
  peers.heard.assign(ranks, MPI_Wtime());
  peers.told = MPI_Wtime();
  char name[MPI_MAX_PROCESSOR_NAME] = {};
  int length = 0;
  MPI_Get_processor_name(name, &length);
  std::string& mine = peers.hosts[static_cast<std::size_t>(peers.rank)];
  mine.assign(name, static_cast<std::size_t>(std::max(length, 0)));
  for (const int to : others(peers)) {
    send_loose(peers, to, mine.data(), static_cast<int>(mine.size()), kHostTag);
  }
}

void mpi_keep_alive(tagPeers& peers) {
  const double now = MPI_Wtime();
  take_in(peers, now);
  const double every = peers.timeout > 0 ? std::min(1.0, peers.timeout / 4) : 1.0;
  if (now - peers.told < every) return;
  peers.told = now;
  for (const int to : others(peers)) send_loose(peers, to, &kAlive, 1, kAliveTag);
}

ReadAt mpi_alive_reader(ReadAt read_at, tagPeers& peers) {
  return [read_at = std::move(read_at), &peers](std::uint64_t offset, std::span<char> buffer,
                                                std::size_t& got) {
    mpi_keep_alive(peers);
    return read_at(offset, buffer, got);
  };
}

void mpi_wait_for_hosts(tagPeers& peers) {
  tagSilenceClock clock = start_silence_clock();
  auto pause = kFirstPause;
  for (;;) {
    double now = MPI_Wtime();
    tick(clock, now);
    mpi_keep_alive(peers);
    std::vector<int> unnamed;
    for (int r = 0; r < peers.ranks; ++r) {
      if (!peers.named[static_cast<std::size_t>(r)]) unnamed.push_back(r);
    }
    if (unnamed.empty()) return;
    give_up_on_silence(peers, clock, now, unnamed);
    pause = std::min(pause * 2, kLongestPause);
    sleep_between_looks(clock, pause);
  }
}

void mpi_keep_alive_during(tagPeers& peers, const std::function<void()>& step) {
  if (peers.ranks == 1) {
    step();
    return;
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  // The keeper holds the lock while it calls MPI, so that the end of step waits for the call:
  // MPI is started for one thread at a time.
  std::thread keeper([&] {
    std::unique_lock lock(mutex);
    while (!changed.wait_for(lock, kKeeperPause, [&] { return done; })) mpi_keep_alive(peers);
  });
  const auto stop = [&] {
    {
      const std::lock_guard lock(mutex);
      done = true;
    }
    changed.notify_one();
    keeper.join();
  };
  try {
    step();
  } catch (...) {
    stop();
    throw;
  }
  stop();
}

std::string mpi_send_from_first(tagPeers& peers, std::string message) {
  const int tag = next_tag(peers);
  std::vector<std::string> got(static_cast<std::size_t>(peers.ranks));
  const std::vector<int> to = peers.rank == 0 ? others(peers) : std::vector<int>{};
  std::vector<MPI_Request> sends = send_all(peers, message, to, tag);
  wait_step(peers, tag, sends, to, peers.rank == 0 ? std::vector<int>{} : std::vector<int>{0}, got);
  return peers.rank == 0 ? message : std::move(got[0]);
}

std::vector<std::string> mpi_send_to_all(tagPeers& peers, const std::string& mine) {
  const int tag = next_tag(peers);
  std::vector<std::string> got(static_cast<std::size_t>(peers.ranks));
  const std::vector<int> to = others(peers);
  std::vector<MPI_Request> sends = send_all(peers, mine, to, tag);
  wait_step(peers, tag, sends, to, to, got);
  got[static_cast<std::size_t>(peers.rank)] = mine;
  return got;
}

std::vector<std::string> mpi_send_to_first(tagPeers& peers, const std::string& mine) {
  const int tag = next_tag(peers);
  std::vector<std::string> got(peers.rank == 0 ? static_cast<std::size_t>(peers.ranks) : 0);
  const std::vector<int> to = peers.rank == 0 ? std::vector<int>{} : std::vector<int>{0};
  std::vector<MPI_Request> sends = send_all(peers, mine, to, tag);
  wait_step(peers, tag, sends, to, peers.rank == 0 ? others(peers) : std::vector<int>{}, got);
  if (peers.rank == 0) got[0] = mine;
  return got;
}

}  // namespace ARL
