// Internal: the pieces of the command interpreter shared by its source files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos::detail {

std::string upper(std::string_view s);
std::string lower(std::string_view s);
std::string base_name(const std::string& host_path);
// A host path handed to an outside tool must never read as one of its options.
std::string tool_arg(const std::string& host_path);
// "File not found - X" or, for an unmapped drive, "Invalid drive - X".
void report_path_error(const std::string& dos_name, int error);

struct SpawnOptions {
  bool null_stdin = false;  // the archivers must never wait for an answer
  std::string cwd;          // empty: ours
};

// Starts args[0] from the search path (DOS finds commands in any case, so a name that is not found
// is tried once more in lower case) and waits for it; returns its exit status, 128 + signal,
// kCommandNotFound or kCommandNotRun. While the console is redirected its output goes to the sink.
int run_program(const std::vector<std::string>& args, const SpawnOptions& options);

// The archivers; words[0] is the command name.
int pkzip_command(const std::vector<std::string>& words);
int pkunzip_command(const std::vector<std::string>& words);
int pkarc_command(const std::vector<std::string>& words);
int pkxarc_command(const std::vector<std::string>& words);

}  // namespace dos::detail
