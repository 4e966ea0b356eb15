// libFuzzer target: the component table on arbitrary bytes. The index is loaded, every component is
// looked up and read back, and every one the add mode would accept is written as a table line and
// read again, which must give the same archive and file names.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "ktarc/library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The table is read as a file (positions, seeks); a memory file keeps it off the disk.
  const int fd = memfd_create("ktarc-table", 0);
  if (fd < 0) return 0;
  if (write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  dos::TextFile table = dos::TextFile::open("/proc/self/fd/" + std::to_string(fd), dos::TextMode::read);
  close(fd);
  if (!table) return 0;
  dos::ReportLog log;  // not opened: the notes go nowhere
  ktarc::Index index;
  if (ktarc::load_index(table, "KTARC.TBL", index, log) == ktarc::LoadEnd::read_error) return 0;
  if (index.size() > ktarc::kIndexSlots) __builtin_trap();
  for (const ktarc::IndexEntry& e : index) {
    const ktarc::Lookup r = ktarc::find_component(table, index, e.name);
    if (r.status != ktarc::Lookup::Status::found) __builtin_trap();
    const ktarc::Component& c = r.found.component;
    if (c.rek_name != e.name) __builtin_trap();
    ktarc::fil_line(r.found.line);
    ktarc::extract_refusal(c);
    ktarc::archiver_command(ktarc::kPkunzip, "\\LIB\\", c);
    if (ktarc::add_refusal(c)) continue;
    const ktarc::Component back = ktarc::component_from_words(ktarc::words(ktarc::table_line(c)));
    if (back.type != c.type || back.prt_name != c.prt_name || back.sym_name != c.sym_name) __builtin_trap();
  }
  return 0;
}
