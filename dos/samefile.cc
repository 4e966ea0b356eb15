/*
 * Identifies files by device and inode, and keeps one process-wide list of the files noted for
 * this run. Each entry pairs an identity with an absolute path, so a lookup can check that the
 * path still leads to that file.
 */
#include "dos/samefile.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "dos/path.h"

namespace dos {

std::optional<FileId> file_id(std::string_view dos_name) {
  const HostPath p = resolve_existing(dos_name);
  struct stat st {};
  if (!p || stat(p.path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

std::optional<FileId> file_id(std::FILE* f) {
  struct stat st {};
  if (f == nullptr || fstat(fileno(f), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

namespace {

std::vector<std::pair<FileId, std::string>>& run_files() {
  static std::vector<std::pair<FileId, std::string>> files;
  return files;
}

}  // namespace

void note_run_file(const std::string& host_path, const FileId& id) {
  // Kept absolute, so that a later change of directory does not lose it.
  std::error_code ignored;
  const std::string path = std::filesystem::absolute(host_path, ignored).string();
  auto& files = run_files();
  // A file noted under two names gets two entries, and either one can still vouch for it.
  if (std::find(files.begin(), files.end(), std::pair{id, path}) == files.end()) files.emplace_back(id, path);
}

void forget_run_file(const FileId& id) {
  // Drops the file under every name it was noted by.
  std::erase_if(run_files(), [&](const auto& f) { return f.first == id; });
}

bool is_run_file(const FileId& id) {
  struct stat st {};
  return std::any_of(run_files().begin(), run_files().end(), [&](const auto& f) {
    // If a noted file is deleted and its inode goes to a new file elsewhere, the old path no
    // longer yields this identity.
    return f.first == id && stat(f.second.c_str(), &st) == 0 && FileId{st.st_dev, st.st_ino} == id;
  });
}

bool same_file(std::string_view dos_a, std::string_view dos_b) {
  const std::optional<FileId> a = file_id(dos_a);
  // Two empty optionals compare equal, so a must hold a value first.
  return a && a == file_id(dos_b);
}

}  // namespace dos
