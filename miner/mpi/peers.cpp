#include "miner/mpi/peers.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "common/program.h"

namespace ARL {

namespace {

constexpr int kHostTag = 1;
constexpr int kAliveTag = 2;
// The steps' own tags follow; every rank runs the same steps in the same order, so the n-th step
// has the same tag everywhere and no message of one step is taken for another's.
constexpr int kFirstStepTag = 10;
// What an alive message holds: nothing that matters, one byte.
constexpr char kAlive = 1;

// The pauses between tests of a wait: short after progress, growing to a few milliseconds while
// nothing comes, so a waiting rank takes well under a percent of a core.
constexpr std::chrono::microseconds kFirstPause{50};
constexpr std::chrono::microseconds kLongestPause{4000};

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

// Takes in every host name and alive message that has arrived.
void take_in(tagPeers& peers, double now) {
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
      if (tag == kHostTag) peers.hosts[from] = std::move(bytes);
    }
  }
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

[[noreturn]] void give_up(const tagPeers& peers, int silent) {
  const std::string& host = peers.hosts[static_cast<std::size_t>(silent)];
  static_cast<void>(program_fail(peers.program, "rank " + std::to_string(silent) + " (host " +
                                                    (host.empty() ? "unknown" : host) +
                                                    ") did not answer within " +
                                                    seconds_text(peers.timeout) + " s"));
  // A rank cut off from the job's runtime may wait in MPI_Abort for an answer that cannot come;
  // it then ends by the alarm.
  ::alarm(10);
  MPI_Abort(peers.comm, 1);
  std::_Exit(1);
}

// The time past a rank's deadline at which this rank gives up: rank 0 first, the others a little
// later each, so that the lowest rank still alive ends the job and only it says why.
double grace(const tagPeers& peers) {
  return peers.rank == 0 ? 0.0 : 1.0 + 0.05 * std::min(peers.rank, 40);
}

// Waits until every request of sends is complete and a message of tag has come from every rank
// of from, which lands in got by rank.
void wait_step(tagPeers& peers, int tag, std::vector<MPI_Request>& sends,
               const std::vector<int>& send_to, std::vector<int> from,
               std::vector<std::string>& got, PeerWait wait) {
  const double start = MPI_Wtime();
  auto pause = kFirstPause;
  for (;;) {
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

    if (wait == PeerWait::deadline && peers.timeout > 0) {
      const double now = MPI_Wtime();
      const auto silent_too_long = [&](int rank) {
        const double heard = std::max(peers.heard[static_cast<std::size_t>(rank)], start);
        return now - heard > peers.timeout + grace(peers);
      };
      for (const int rank : from) {
        if (silent_too_long(rank)) give_up(peers, rank);
      }
      for (std::size_t i = 0; i < sends.size(); ++i) {
        if (sends[i] != MPI_REQUEST_NULL && silent_too_long(send_to[i])) give_up(peers, send_to[i]);
      }
    }
    pause = progress ? kFirstPause : std::min(pause * 2, kLongestPause);
    std::this_thread::sleep_for(pause);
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

std::string mpi_send_from_first(tagPeers& peers, std::string message, PeerWait wait) {
  const int tag = next_tag(peers);
  std::vector<std::string> got(static_cast<std::size_t>(peers.ranks));
  const std::vector<int> to = peers.rank == 0 ? others(peers) : std::vector<int>{};
  std::vector<MPI_Request> sends = send_all(peers, message, to, tag);
  wait_step(peers, tag, sends, to, peers.rank == 0 ? std::vector<int>{} : std::vector<int>{0}, got,
            wait);
  return peers.rank == 0 ? message : std::move(got[0]);
}

std::vector<std::string> mpi_send_to_all(tagPeers& peers, const std::string& mine, PeerWait wait) {
  const int tag = next_tag(peers);
  std::vector<std::string> got(static_cast<std::size_t>(peers.ranks));
  const std::vector<int> to = others(peers);
  std::vector<MPI_Request> sends = send_all(peers, mine, to, tag);
  wait_step(peers, tag, sends, to, to, got, wait);
  got[static_cast<std::size_t>(peers.rank)] = mine;
  return got;
}

std::vector<std::string> mpi_send_to_first(tagPeers& peers, const std::string& mine,
                                           PeerWait wait) {
  const int tag = next_tag(peers);
  std::vector<std::string> got(peers.rank == 0 ? static_cast<std::size_t>(peers.ranks) : 0);
  const std::vector<int> to = peers.rank == 0 ? std::vector<int>{} : std::vector<int>{0};
  std::vector<MPI_Request> sends = send_all(peers, mine, to, tag);
  wait_step(peers, tag, sends, to, peers.rank == 0 ? others(peers) : std::vector<int>{}, got, wait);
  if (peers.rank == 0) got[0] = mine;
  return got;
}

}  // namespace ARL
