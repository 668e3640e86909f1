// The statuses' makers: each gives its kind, the file ones the same text whatever the kind, and
// those of an errno value keep it.

#include "common/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

TEST(Status, MakersGiveTheirKindAndText) {
  struct Case {
    const char* name;
    // The makers run while the table is being initialised, so the loop below only compares
    // finished statuses.
    tagStatus status;
    StatusKind kind;
    std::string message;
    // Rows that leave this out expect 0, so a maker given no errno value must not report one. It
    // stays last because the rows are filled by position.
    int system_error = 0;
  };
  // In the escaped name the line feed, byte 10, becomes a backslash and its three octal digits,
  // 012, which keeps the message on one line. The two errno rows expect the system's own wording
  // for ENOENT and ENOSPC after the colon.
  const Case cases[] = {
      {"error as given", status_error(StatusKind::usage, "unknown option '--x'"), StatusKind::usage,
       "unknown option '--x'"},
      {"out of memory", status_out_of_memory(), StatusKind::memory, "out of memory"},
      {"file error", status_io_error("write", "out.csv", "disk gone"), StatusKind::io,
       "cannot write 'out.csv': disk gone"},
      {"file error of another kind",
       status_io_error(StatusKind::corrupt, "read", "x.gz", "corrupt gzip data"),
       StatusKind::corrupt, "cannot read 'x.gz': corrupt gzip data"},
      {"file out of memory", status_io_error(StatusKind::memory, "read", "x", kOutOfMemory),
       StatusKind::memory, "cannot read 'x': out of memory"},
      {"name escaped", status_io_error(StatusKind::corrupt, "read", "a\nb", "bad"),
       StatusKind::corrupt, "cannot read 'a\\012b': bad"},
      {"file errno", status_io_errno("read", "d.csv", ENOENT), StatusKind::io,
       "cannot read 'd.csv': No such file or directory", ENOENT},
      {"errno", status_errno("cannot write standard output", ENOSPC), StatusKind::io,
       "cannot write standard output: No space left on device", ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.status.ok);
    EXPECT_EQ(c.status.kind, c.kind);
    EXPECT_EQ(c.status.message, c.message);
    EXPECT_EQ(c.status.system_error, c.system_error);
  }
  // Success is checked apart from the table, whose loop requires every status to be a failure.
  const tagStatus ok = status_ok();
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.kind, StatusKind::ok);
  EXPECT_EQ(ok.message, "");
}

}  // namespace
