/*
 * Writes files with known bytes, reads them back through ARL::read_dataset and compares the
 * transactions, then gives read_class_list and read_dataset the same unreadable paths and expects
 * the same messages. The lists passed in mostly start with a stale entry, so a reader that
 * appends, or returns early without clearing, is caught.
 */
#include "miner/inmemory/dataset_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "miner/input/class_list.h"
#include "tests/testutil/temp_dir.h"

namespace {

TEST(Readers, DatasetHasOneTransactionPerLine) {
  struct Case {
    const char* name;
    std::string content;
    ARL::TransactionList transactions;
  };
  // Only a carriage return directly before a line feed is dropped, so the final one in "a\r\nb\r"
  // stays in the item. A final line feed ends its line and opens no other: "a\n\n" is the line a
  // and one empty line. Empty items vanish, but their line still counts, so ",,," gives an empty
  // transaction.
  const Case cases[] = {
      {"empty line is a transaction", "x,y\n\nz", {{"x", "y"}, {}, {"z"}}},
      {"single final line feed", "a\nb\n", {{"a"}, {"b"}}},
      {"two final line feeds", "a\n\n", {{"a"}, {}}},
      {"crlf", "a,b\r\n\r\nc\r\n", {{"a", "b"}, {}, {"c"}}},
      {"carriage return without line feed", "a\r\nb\r", {{"a"}, {"b\r"}}},
      {"commas only", ",,,\n,a,,b,", {{}, {"a", "b"}}},
      {"blanks are an item", "  \n", {{"  "}}},
      {"colons are ordinary", "a:1,b\n", {{"a:1", "b"}}},
      {"repeats kept", "a,a\na,a", {{"a", "a"}, {"a", "a"}}},
      {"empty file", "", {}},
      {"lone line feed", "\n", {{}}},
  };
  tagTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ARL::TransactionList dataset{{"stale"}};
    const tagStatus status = ARL::read_dataset(dir.write("data.csv", c.content).string(), dataset);
    EXPECT_TRUE(status.ok);
    EXPECT_EQ(dataset, c.transactions);
  }
}

TEST(Readers, LongLinesAreReadWholeAcrossChunks) {
  // Lines longer than the reader's chunk, and a line that straddles a chunk boundary, keep every
  // item and every later line.
  std::string item_a(3'000'000, 'a');
  std::string item_b(5000, 'b');
  std::string content = item_a + "," + item_b + "\n";
  // The content so far is 3,005,002 bytes, so 140,724 letters c are added. The line then ends with
  // d as the last byte of 3 MiB, and its line feed is the first byte after that boundary.
  content += std::string((1 << 20) * 3 - content.size() - 2, 'c') + ",d\nlast";
  tagTempDir dir;
  ARL::TransactionList t;
  ASSERT_TRUE(ARL::read_dataset(dir.write("long.csv", content).string(), t).ok);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], (ARL::ItemList{item_a, item_b}));
  ASSERT_EQ(t[1].size(), 2u);
  EXPECT_EQ(t[1][1], "d");
  EXPECT_EQ(t[2], ARL::ItemList{"last"});
}

// The class list and the dataset report an unreadable file alike, and read a stream alike.
TEST(Readers, UnreadableFilesAreReported) {
  tagTempDir dir;
  ::mkfifo((dir.path / "fifo").c_str(), 0600);
  struct Case {
    const char* name;
    std::string path;
    // The system's text for the error, which the message carries after the quoted path.
    std::string reason;
    bool fails;
  };
  const Case cases[] = {
      {"missing", (dir.path / "missing.csv").string(), "No such file or directory", true},
      {"directory", dir.path.string(), "Is a directory", true},
      // Either may be a stream; a FIFO whose writer writes nothing holds nothing.
      {"fifo", (dir.path / "fifo").string(), "", false},
      {"empty name", "", "No such file or directory", true},
  };
  // A FIFO is waited for until its writer comes: this one closes it at once.
  const auto writer_of = [&dir](const Case& c) {
    // Opening a FIFO to write blocks until a reader opens it, so this has to run beside the read
    // and not before it. For the other paths the thread ends at once, which lets the loop join it
    // in each case. It holds c by reference and must be joined before the loop moves on.
    return std::thread([&dir, &c] {
      if (c.path != (dir.path / "fifo").string()) return;
      const int fd = ::open(c.path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = c.fails ? "cannot read '" + c.path + "': " + c.reason : "";
    ARL::ItemList classes{"stale"};
    std::thread class_writer = writer_of(c);
    const tagStatus classes_status = ARL::read_class_list(c.path, classes);
    class_writer.join();
    EXPECT_TRUE(classes.empty());
    EXPECT_EQ(classes_status.ok, !c.fails);
    EXPECT_EQ(classes_status.message, message);
    // The first writer has already closed its end, so the second read of the FIFO needs a writer
    // of its own or it would wait forever.
    std::thread writer = writer_of(c);
    ARL::TransactionList dataset{{"stale"}};
    const tagStatus data_status = ARL::read_dataset(c.path, dataset);
    writer.join();
    EXPECT_TRUE(dataset.empty());
    EXPECT_EQ(data_status.ok, !c.fails);
    EXPECT_EQ(data_status.message, message);
  }
}

}  // namespace
