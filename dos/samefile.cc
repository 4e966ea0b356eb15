/*
 * Looks names up with resolve_existing and stat and streams with fstat, then compares the device
 * and inode pairs.
 */
#include "dos/samefile.h"

#include <sys/stat.h>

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

bool same_file(std::string_view dos_a, std::string_view dos_b) {
  const std::optional<FileId> a = file_id(dos_a);
  // The test of a comes first because two empty optionals compare equal, which would make two
  // missing names one file.
  return a && a == file_id(dos_b);
}

}  // namespace dos
