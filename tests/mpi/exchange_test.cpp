// The messages of a distributed run: each rank's outcome travels with its data, and the ranks
// take the lowest-numbered failure for the run's.

#include "miner/mpi/exchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The same status and fields serve every decode, so each call has to overwrite what the last one
// left: the three fields of the good message must be gone after the failed one.
TEST(Outcome, TravelsWithItsFields) {
  const std::string ok = ARL::mpi_encode_outcome(status_ok(), {"data.csv", "", "12"});
  // A failure carries its text alone; the field given here must not reach the receiver.
  const std::string failed =
      ARL::mpi_encode_outcome(status_error(StatusKind::io, "cannot read 'x': gone"), {"dropped"});
  tagStatus status;
  ARL::ItemList fields;
  ARL::mpi_decode_outcome(ok, "start", 0, status, fields);
  EXPECT_TRUE(status.ok);
  EXPECT_EQ(status.kind, StatusKind::ok);
  EXPECT_EQ(fields, (ARL::ItemList{"data.csv", "", "12"}));
  ARL::mpi_decode_outcome(failed, "start", 0, status, fields);
  EXPECT_FALSE(status.ok);
  // The text travels; on the receiving side the failure is the sending rank's.
  EXPECT_EQ(status.kind, StatusKind::peer);
  EXPECT_EQ(status.message, "cannot read 'x': gone");
  EXPECT_TRUE(fields.empty());
  // Nothing at all, one byte too few, one byte too many, and two well-formed item lists that are
  // no outcome. The message is put together from the name and the rank handed to the decoder, here
  // "line counts" and 3.
  for (const std::string& damaged : {std::string(), ok.substr(0, ok.size() - 1), ok + "x",
                                     ARL::mpi_encode_items({"2"}), ARL::mpi_encode_items({"0"})}) {
    ARL::mpi_decode_outcome(damaged, "line counts", 3, status, fields);
    EXPECT_EQ(status.kind, StatusKind::peer);
    EXPECT_EQ(status.message, "the line counts of rank 3 arrived damaged");
  }
}

TEST(Outcome, TheLowestFailingRankSpeaks) {
  const std::vector<std::string> messages = {
      ARL::mpi_encode_outcome(status_ok(), {"1"}),
      ARL::mpi_encode_outcome(status_error(StatusKind::io, "cannot read 'd': Input/output error")),
      ARL::mpi_encode_outcome(status_out_of_memory()),
  };
  // A message's index is its rank. Ranks 1 and 2 both fail and rank 1's text is returned. The
  // fields still get one entry per rank, so those of rank 0 can be read although the run failed.
  std::vector<ARL::ItemList> fields;
  EXPECT_EQ(ARL::mpi_decode_outcomes(messages, "counts", fields).message,
            "cannot read 'd': Input/output error");
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0], ARL::ItemList{"1"});
  EXPECT_TRUE(
      ARL::mpi_decode_outcomes(std::vector<std::string>(2, messages[0]), "counts", fields).ok);
}

TEST(Shares, DamagedOnesAreNamedByRank) {
  const ARL::tagShareFold fold = ARL::fp_start_fold(2);
  const std::string good = mpi_encode_rank_share(fold, {});
  // The good share stands first, so the damaged one has index 1 and the message must name rank 1.
  // The views point into good, which has to live until the last merge.
  const std::vector<std::string_view> shares = {good, "\x7f"};
  ARL::tagGatheredFold gathered;
  EXPECT_TRUE(ARL::mpi_merge_shares(std::vector<std::string_view>{good, good}, 2, gathered).ok);
  EXPECT_EQ(ARL::mpi_merge_shares(shares, 2, gathered).message,
            "the class shares of rank 1 are damaged");
  // The measure counts follow the same rule: a single rank's message merges, and a damaged second
  // one is named as rank 1.
  ARL::tagMeasureFold measures;
  const std::string counts = ARL::mpi_encode_measures({});
  EXPECT_TRUE(mpi_merge_measures(std::vector<std::string_view>{counts}, measures).ok);
  EXPECT_EQ(mpi_merge_measures(std::vector<std::string_view>{counts, "\x7f"}, measures).message,
            "the measure counts of rank 1 are damaged");
}

}  // namespace
