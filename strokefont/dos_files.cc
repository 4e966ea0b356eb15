// The installation's files through the DOS-name layer.
#include <cstdio>

#include "dos/path.h"
#include "strokefont/strokefont.h"

namespace strokefont {

std::optional<std::string> read_dos_file(std::string_view dos_name) {
  dos::File file = dos::open_file(dos_name, "rb");
  if (!file) return std::nullopt;
  std::string bytes;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file.get())) > 0;) bytes.append(buf, n);
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart, and a
  // failed read discards the bytes gathered.
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}

}  // namespace strokefont
