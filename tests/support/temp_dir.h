#ifndef LODE_TESTS_SUPPORT_TEMP_DIR_H_
#define LODE_TESTS_SUPPORT_TEMP_DIR_H_

#include <filesystem>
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

#endif  // LODE_TESTS_SUPPORT_TEMP_DIR_H_
