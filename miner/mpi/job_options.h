#ifndef LODE_MINER_MPI_JOB_OPTIONS_H_
#define LODE_MINER_MPI_JOB_OPTIONS_H_

#include <span>
#include <string_view>
#include <vector>

#include "common/status.h"

// The options of lodeminer-mpi that lodeminer does not have.

// The seconds a rank waits by default for another that has gone silent.
inline constexpr double kDefaultTimeout = 60;

// Takes --timeout S (or --timeout=S) out of args, wherever it stands before "--", into seconds:
// a number of seconds, 0 or more (0: no deadline), at most a day, the last one given winning.
// rest gets every other argument in order, for lodeminer's parser. Fails with the message of a
// missing or bad value ("invalid value 'x' for --timeout: ...").
[[nodiscard]] tagStatus mpi_take_timeout(std::span<const std::string_view> args,
                                         std::vector<std::string_view>& rest, double& seconds);

#endif  // LODE_MINER_MPI_JOB_OPTIONS_H_
