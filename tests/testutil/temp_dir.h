#ifndef LODE_TESTS_TESTUTIL_TEMP_DIR_H_
#define LODE_TESTS_TESTUTIL_TEMP_DIR_H_

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

// A fresh directory under the system's temporary directory, removed with everything in it when
// the object goes away.
struct tagTempDir {
  std::filesystem::path path;

  tagTempDir();
  ~tagTempDir();
  tagTempDir(const tagTempDir&) = delete;
  tagTempDir& operator=(const tagTempDir&) = delete;

  // Writes content to the file name inside the directory, replacing it; returns its path.
  std::filesystem::path write(const std::string& name, std::string_view content) const;

  // Returns the bytes of the file name inside the directory.
  std::string read(const std::string& name) const;
};

// Returns the bytes of the file at path (empty when it cannot be read).
std::string read_file(const std::filesystem::path& path);

// Returns every entry of dir by name with what it holds: a file's bytes, a link's target, or a
// mark for anything else, so a run can be shown to have changed nothing there.
std::map<std::string, std::string> snapshot_dir(const std::filesystem::path& dir);

#endif  // LODE_TESTS_TESTUTIL_TEMP_DIR_H_
