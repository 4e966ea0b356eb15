// Feeds arbitrary bytes to the model's loader. A plot it accepts is written, and the written plot must
// load again with the same records per pen and kind and be written as the very same bytes.
#include <cstdlib>

#include "plot/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  plot::PlotModel first;
  if (!plot::LoadPlot({data, size}, first).ok()) return 0;
  std::vector<uint8_t> once, twice;
  {
    plot::ByteSink sink(once);
    if (!plot::WritePlot(first, sink, false)) std::abort();
  }
  plot::PlotModel second;
  if (!plot::LoadPlot(once, second).ok()) std::abort();
  for (int pen = 1; pen <= plot::kPenCount; ++pen)
    for (plot::Kind k : plot::kWriteOrder)
      if (first.pen(pen).count(k) != second.pen(pen).count(k)) std::abort();
  {
    plot::ByteSink sink(twice);
    if (!plot::WritePlot(second, sink, false)) std::abort();
  }
  if (once != twice) std::abort();
  plot::FreePlot(second);
  return 0;
}
