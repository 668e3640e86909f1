/*
 * Gives tests a private directory, with helpers to fill and inspect it. The constructor creates it
 * and keeps the generated name in path, which write and read build on and the destructor deletes.
 */
#include "tests/testutil/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

tagTempDir::tagTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lode-test-XXXXXX").string();
  // mkdtemp fills in the X characters in place, so pattern holds the real name only after this
  // call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

tagTempDir::~tagTempDir() {
  std::error_code ignored;
  // Deleting entries needs write access to their directory, which a test may have removed. The
  // error code keeps the destructor from throwing.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path, ignored);
}

std::filesystem::path tagTempDir::write(const std::string& name, std::string_view content) const {
  const std::filesystem::path file = path / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

std::string tagTempDir::read(const std::string& name) const { return read_file(path / name); }

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> snapshot_dir(const std::filesystem::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string& held = entries[entry.path().filename().string()];
    // Links are tested first, since is_regular_file and is_directory would follow them to their
    // targets.
    if (entry.is_symlink()) {
      held = "-> " + std::filesystem::read_symlink(entry).string();
    } else if (entry.is_regular_file()) {
      held = read_file(entry.path());
    } else {
      held = entry.is_directory() ? "<directory>" : "<other>";
    }
  }
  return entries;
}
