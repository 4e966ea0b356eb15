// Feeds arbitrary bytes to the plot reader; every record it accepts must be written back as the
// very bytes it was read from, and the whole-file check (which steps over runs of fixed-size records
// without the reader) must end where reading record by record ends, with the same status.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "plot/plot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  {
    plot::ByteSource checked_src({data, size}), read_src({data, size});
    const plot::ReadStatus checked = plot::check_plot(checked_src);
    plot::Reader whole(read_src, plot::ReaderOptions{SIZE_MAX});
    plot::PltHeader h;
    std::vector<plot::PltLayer> l;
    plot::Record rec;
    plot::ReadStatus read = whole.read_header(h, l);
    while (read.ok()) read = whole.next(rec);
    if (checked.code != read.code || checked.offset != read.offset || checked.type != read.type ||
        checked.length != read.length)
      std::abort();
  }

  plot::ByteSource src({data, size});
  plot::Reader reader(src, plot::ReaderOptions{1000});
  plot::PltHeader header;
  std::vector<plot::PltLayer> layers;
  if (!reader.read_header(header, layers).ok()) return 0;

  std::vector<uint8_t> out;
  {
    plot::ByteSink sink(out);
    plot::write_header(sink, header, layers);
  }
  if (out.size() > size || std::memcmp(out.data(), data, out.size()) != 0) std::abort();

  plot::Record r;
  for (;;) {
    const uint64_t start = src.offset();
    const plot::ReadStatus s = reader.next(r);
    if (!s.ok()) break;
    out.clear();
    {
      plot::ByteSink sink(out);
      if (!plot::write_record(sink, r)) std::abort();
    }
    if (out.size() != plot::record_size(r) || start + out.size() != src.offset() ||
        std::memcmp(out.data(), data + start, out.size()) != 0)
      std::abort();
  }
  return 0;
}
