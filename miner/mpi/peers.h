#ifndef LODE_MINER_MPI_PEERS_H_
#define LODE_MINER_MPI_PEERS_H_

#include <mpi.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "miner/mpi/launcher_guard.h"
#include "miner/mpi/rank_range.h"

namespace ARL {

// The ranks of a job as one rank sees them, and the three shapes of message step a run is made
// of. Every step is point-to-point messages sent at once and waited for without spinning: the
// waiting rank tests for progress and sleeps between tests (at most a few milliseconds). Every
// rank also tells the others now and then that it is alive, while it waits and while it reads
// the dataset; a rank that a wait needs and that has not been heard from for the deadline
// (a lost host, a cut link, a stopped or hung process) ends the job: this rank prints
// "<program>: rank N (host H) did not answer within S s" on standard error and ends the job with
// exit status 1, through its launcher guard when it has one (launcher_guard.h), else with
// MPI_Abort. Only ever called from one thread at a time.

struct tagPeers {
  MPI_Comm comm = MPI_COMM_WORLD;
  int rank = 0;
  int ranks = 1;
  // The program's name, for the message of a wait that gives up.
  std::string_view program;
  // Seconds without a word from a rank that a wait needs before the job is given up; 0 waits as
  // long as it takes.
  double timeout = 60;
  // Every rank's host name, "" until it arrived, and whether it has.
  std::vector<std::string> hosts;
  std::vector<bool> named;
  // When each rank was last heard from, in seconds of MPI_Wtime.
  std::vector<double> heard;
  // The steps run so far, which give each step its own message tag.
  int steps = 0;
  // When this rank last told the others that it is alive.
  double told = 0;
  // The guard of mpirun, on rank 0 when it is mpirun's child; none elsewhere.
  tagLauncherGuard launcher;
};

// Fills peers for comm and sends this rank's host name to every other rank (their waits take it
// in whenever it arrives). REQUIRES: MPI is started; peers.program and timeout are set.
void mpi_start_peers(tagPeers& peers);

// Tells the other ranks that this rank is alive when it has not done so for a while, and takes
// in what they said of themselves. Cheap enough to call on every read of the dataset.
void mpi_keep_alive(tagPeers& peers);

// Returns a reader that reads through read_at and keeps this rank's peers told that it is alive
// (mpi_keep_alive), so that a rank reading a long range is never taken for a lost one. The
// reader is called by one thread at a time (MPI started with MPI_THREAD_SERIALIZED); peers must
// outlive it.
ReadAt mpi_alive_reader(ReadAt read_at, tagPeers& peers);

// Waits until every rank's host name has arrived, as the steps wait: a rank silent for the
// deadline ends the job. Rank 0 calls it before its dialogue, so that a rank lost while the
// person answers is named by its host.
void mpi_wait_for_hosts(tagPeers& peers);

// Runs step on this thread, which must not call MPI meanwhile, and keeps the other ranks told
// that this rank is alive from a thread of its own while it runs: rank 0's dialogue, which waits
// for a person as long as the answer takes, and its folding and printing of the rules. So the
// others' deadlines hold then too, and a rank 0 that is lost or stopped while it waits for the
// person ends the job as any silent rank does.
void mpi_keep_alive_during(tagPeers& peers, const std::function<void()>& step);

// Rank 0 sends message to every other rank; returns it on every rank (rank 0's own on rank 0).
std::string mpi_send_from_first(tagPeers& peers, std::string message);

// Every rank sends mine to every other rank; returns every rank's message by rank.
std::vector<std::string> mpi_send_to_all(tagPeers& peers, const std::string& mine);

// Every rank sends mine to rank 0; returns, on rank 0, every rank's message by rank, and on the
// other ranks an empty list.
std::vector<std::string> mpi_send_to_first(tagPeers& peers, const std::string& mine);

// The largest message a step can send: MPI counts are ints.
inline constexpr std::size_t kMaxMessage = 2147483647;

}  // namespace ARL

#endif  // LODE_MINER_MPI_PEERS_H_
