#include "miner/input/class_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/testutil/temp_dir.h"

namespace {

TEST(Readers, ClassListTakesTheNamesOfTheFirstLine) {
  struct Case {
    const char* name;
    std::string content;
    ARL::ItemList classes;
  };
  const Case cases[] = {
      {"names in order", "a:3,b:5,c\n", {"a", "b", "c"}},
      {"empty entries", "a:3,,b:5,", {"a", "b"}},
      {"blanks belong to the name", " a : 3", {" a "}},
      {"entry without name", ":7,b:2", {"b"}},
      {"later lines ignored", "a:0\nb:1,c:2\n", {"a"}},
      {"empty first line", "\nb:1,c:2\n", {}},
      {"empty file", "", {}},
      {"crlf", "a:0,b:1\r\n", {"a", "b"}},
      {"duplicates kept", "a,a:1", {"a", "a"}},
      {"long name whole", std::string(300, 'n') + ":1", {std::string(300, 'n')}},
  };
  tagTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ARL::ItemList classes{"stale"};
    const tagStatus status =
        ARL::read_class_list(dir.write("classes.csv", c.content).string(), classes);
    EXPECT_TRUE(status.ok);
    EXPECT_EQ(classes, c.classes);
  }
}

// Whether this process has the file at path open.
bool is_open_here(const std::filesystem::path& path) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code gone;
    if (std::filesystem::read_symlink(entry.path(), gone) == path) return true;
  }
  return false;
}

// A class list read through a FIFO is waited for until its writer comes, and the run's stop
// flag ends that wait, and the wait for the bytes of a writer that holds the FIFO open silently.
// The flag is set once the reader is known to wait: its descriptor of the FIFO is open, or a
// writer's non-blocking open has found it there. A wait that the flag does not end would last
// for ever: after a minute the test writes a list, and fails on it.
TEST(Readers, StopFlagEndsTheWaitForAClassListFifo) {
  for (const bool silent_writer : {false, true}) {
    SCOPED_TRACE(silent_writer ? "silent writer" : "no writer");
    tagTempDir dir;
    const std::filesystem::path fifo = dir.path / "classes.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    std::thread stopper([&] {
      int writer = -1;
      for (int k = 0; k < 60'000 && !ended; ++k) {
        // A FIFO opens for writing without waiting only once its reader is there.
        if (silent_writer && writer < 0) writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (silent_writer ? writer >= 0 : is_open_here(fifo)) {
          stop = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      while (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (writer >= 0) ::close(writer);
    });
    std::thread rescue([&] {
      for (int k = 0; k < 60'000 && !ended; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (ended) return;
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) return;
      static_cast<void>(::write(fd, "late:0\n", 7));
      ::close(fd);
    });
    ARL::ItemList classes = {"stale"};
    const tagStatus status = ARL::read_class_list(fifo.string(), classes, &stop);
    ended = true;
    stopper.join();
    rescue.join();
    EXPECT_EQ(status.kind, StatusKind::stopped) << status.message;
    EXPECT_EQ(status.message, kStopped);
  }
}

}  // namespace
