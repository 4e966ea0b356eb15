// Whether two names reach the same file. Files are told apart by identity (device and inode), so a
// name in another case, with ".\", as an absolute path, or through a symbolic or hard link is caught
// as the same file. Programs refuse an output that is one of their inputs before opening it for
// writing, since opening it would truncate the input.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};

// The identity of the existing file a DOS name (path.h rules) reaches, or none when it reaches none.
std::optional<FileId> file_id(std::string_view dos_name);
// The identity of an open stream's file.
std::optional<FileId> file_id(std::FILE* f);

// True when both DOS names reach one existing file.
bool same_file(std::string_view dos_a, std::string_view dos_b);

// The files this run has read and its own log, which no output may replace (output_file.h). Every
// regular file that path.h or textfile.h opens for reading is noted by itself; the report log
// notes itself when it opens.
void note_run_file(const std::string& host_path, const FileId& id);
void forget_run_file(const FileId& id);
// Whether `id` is a noted file that its name still reaches (an inode freed and used again for a
// new file is not taken for the old one).
bool is_run_file(const FileId& id);

}  // namespace dos
