// zavr-dos [--utf8] FILE.EXE [arguments]: runs an MS-DOS program on the emulated PC, prints what
// it prints and exits with its exit code (125 when it could not be run or went astray, and after a
// usage error: an unknown switch before FILE.EXE). -h or --help prints the usage.
// The output is the program's bytes, as DOS writes them to a redirected file; --utf8 converts
// them from code page 866 for a terminal.
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "dos/path.h"
#include "machine/dos_program.h"

namespace {
constexpr int kFailed = 125;
constexpr const char* kUsage = "usage: zavr-dos [--utf8] FILE.EXE [arguments]\n";

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

int main(int argc, char** argv) {
  const bool utf8 = argc > 1 && std::string(argv[1]) == "--utf8";
  if (utf8) --argc, ++argv;
  // Switches come before the program; what follows it is the program's own command tail.
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "-h" || first == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 2 || first.starts_with("-")) {  // 125, not 1 or 2: those are the DOS program's own
    std::fputs(kUsage, stderr);
    return kFailed;
  }
  // An MZ program cannot be larger than the machine's megabyte; a regular file only, so that a FIFO
  // or a directory is refused instead of blocking or failing mid-read.
  const std::optional<std::string> bytes = dos::read_file(argv[1], dos::kOwnFileLimit);
  if (!bytes) {
    std::fprintf(stderr, "zavr-dos: cannot run %s: %s\n", argv[1], dos::describe_error(argv[1], errno).c_str());
    return kFailed;
  }
  const std::vector<uint8_t> file(bytes->begin(), bytes->end());
  std::string tail;
  for (int i = 2; i < argc; ++i) tail += std::string(" ") + argv[i];

  machine::Machine m;
  if (!utf8) {
    m.set_console(machine::write_stdout_throttled);
  }
  const machine::CallResult r = machine::run_mz(m, file, "C:\\" + base_name(argv[1]), tail);
  if (r.status == machine::Status::program_ended) return r.exit_code;
  std::fprintf(stderr, "zavr-dos: %s\n", r.message.empty() ? "program did not end" : r.message.c_str());
  return kFailed;
}
