// The kind of each of the main ways a run of the miner fails: what callers act on, as the
// messages are for people only.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "miner/cli/options.h"
#include "miner/pipeline/whole_dataset_room.h"
#include "miner/run/run.h"
#include "tests/testutil/temp_dir.h"

namespace {

using namespace std::string_literals;

// "a,b\n" as gzip writes it, with its CRC zeroed: the data inflates, the check does not pass.
const std::string kBadCrcGzip =
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x4b\xd4\x49\xe2\x02\x00"
    "\x00\x00\x00\x00\x04\x00\x00\x00"s;

// Runs the dataset at path (order lines when item is set) against the class list at classes
// through the run's door, stopped before it starts when stopped.
tagStatus mine(const std::string& path, const std::string& classes, const std::string& item = "",
               bool stopped = false) {
  // The request holds only the address of this flag, so the flag has to outlive the run_mine call
  // below. It is set before the request is built and does not change afterwards.
  const std::atomic<bool> stop{stopped};
  ARL::tagRunRequest request;
  request.source.path = path;
  request.source.order.item = item;
  request.classes.path = classes;
  request.settings.stop = &stop;
  ARL::tagRunOutcome outcome;
  return ARL::run_mine(request, outcome);
}

// Parses args with lodeminer's own set of options and hands back the status alone; the parsed
// options are dropped, as the cases look only at how parsing fails.
tagStatus parse(const std::vector<std::string_view>& args) {
  ARL::tagMinerOptions options;
  return parse_miner_options(args, ARL::kForLodeminer, options);
}

// Walks a table of failing calls and checks the kind each one reports. The shared inputs are well
// formed, so a case fails through the one thing it changes: a path, the bytes of a file, the item
// column, an argument or the stop flag.
TEST(FailureKinds, EachFailureSaysWhatKindItIs) {
  const tagTempDir dir;
  // Nothing is written under this name, so the same path serves as the missing dataset and as the
  // missing class list.
  const std::string missing = (dir.path / "missing.csv").string();
  const std::string plain = dir.write("data.csv", "a,b\n").string();
  const std::string orders = dir.write("orders.csv", "item\na\nb\n").string();
  const std::string classes = dir.write("classes.csv", "a:0,b:1\n").string();
  const auto mine_file = [&](const std::string& path, bool stopped = false) {
    return mine(path, classes, "", stopped);
  };
  const auto mine_orders = [&](const std::string& path, const std::string& item,
                               bool stopped = false) { return mine(path, classes, item, stopped); };
  struct Case {
    const char* name;
    // Held as a function so that the call, and the writing of any file of its own, waits until the
    // loop has put the case's name in the trace. The captures are references to this test's
    // locals, so it must not be called after the test body ends.
    std::function<tagStatus()> run;
    StatusKind kind;
  };
  // The file cut.gz ends after three bytes, short of gzip's ten-byte header. The memory case asks
  // for the verdict directly with small numbers, so it needs no large dataset.
  const Case cases[] = {
      {"missing dataset", [&] { return mine_file(missing); }, StatusKind::io},
      {"dataset is a folder", [&] { return mine_file(dir.path.string()); }, StatusKind::io},
      {"missing class list", [&] { return mine(plain, missing); }, StatusKind::io},
      {"gzip with a bad check",
       [&] { return mine_file(dir.write("crc.gz", kBadCrcGzip).string()); }, StatusKind::corrupt},
      {"gzip cut short", [&] { return mine_file(dir.write("cut.gz", "\x1f\x8b\x08").string()); },
       StatusKind::corrupt},
      {"zstd garbage",
       [&] { return mine_file(dir.write("bad.zst", "\x28\xb5\x2f\xfd garbage").string()); },
       StatusKind::corrupt},
      {"order lines with an open quote",
       [&] { return mine_orders(dir.write("quote.csv", "item\n\"a\n").string(), "item"); },
       StatusKind::corrupt},
      {"order lines without the item column", [&] { return mine_orders(orders, "product"); },
       StatusKind::corrupt},
      {"unknown option", [] { return parse({"--bogus"}); }, StatusKind::usage},
      {"bad option value",
       [] {
         return parse({"--support", "2"});
       },
       StatusKind::usage},
      {"order option without order lines", [] { return parse({"--sorted"}); }, StatusKind::usage},
      {"stop flag", [&] { return mine_file(plain, true); }, StatusKind::stopped},
      {"stop flag on order lines", [&] { return mine_orders(orders, "item", true); },
       StatusKind::stopped},
      {"--slice all beyond the room", [] { return ARL::fp_whole_dataset_verdict(2, 1, 1, 1); },
       StatusKind::memory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tagStatus status = c.run();
    EXPECT_FALSE(status.ok);
    // The message is printed on a mismatch but never compared, so its wording can change freely.
    EXPECT_EQ(status.kind, c.kind) << status.message;
  }
}

// The counterpart of the table above: the plain dataset and class list have the same contents
// there, so this run shows that those inputs cause no failure by themselves.
TEST(FailureKinds, OkHasNoFailureKind) {
  EXPECT_EQ(status_ok().kind, StatusKind::ok);
  const tagTempDir dir;
  const tagStatus mined =
      mine(dir.write("data.csv", "a,b\n").string(), dir.write("classes.csv", "a:0,b:1\n").string());
  EXPECT_TRUE(mined.ok) << mined.message;
  EXPECT_EQ(mined.kind, StatusKind::ok);
}

}  // namespace
