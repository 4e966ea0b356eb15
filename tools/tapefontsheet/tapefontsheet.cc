// zavr-tapefontsheet OUT.PNG: draws the 91 letters of the tape header font as a sheet for review, as
// they come out of the punch: every column byte a column of eight hole positions, a hole a black disc,
// an unpunched position a grey point, the base line marked. The label under each letter is its cp866
// code in hexadecimal. Under the table a strip of tape carries a header line punched as the writers do.
#include <cstdio>
#include <string>
#include <string_view>

#include "dos/codepage.h"
#include "ktphoto/tape/lettering.h"
#include "tools/fontsheet/sheet.h"

namespace {

using namespace dos::literals;

constexpr int kColumns = 13;
constexpr int kRows = (tape::kTapeLetters + kColumns - 1) / kColumns;
constexpr int kPitch = 14;  // pixels between hole positions
constexpr int kHole = 5, kPoint = 1;
constexpr int kCellWidth = 8 * kPitch + 10;
constexpr int kCellHeight = 8 * kPitch + 44;
constexpr int kLabelScale = 3;
constexpr int kStripPitch = 6;  // the sample strip, smaller
constexpr int kStripHeight = 8 * kStripPitch + 30;

constexpr unsigned char kInk = 0, kUnpunched = 170, kBase = 120, kLabelInk = 90;

// The eight positions of one column byte, bit 7 at the top; (x, bottom) is the position of bit 0.
void punch_column(review::Sheet& s, int x, int bottom, uint8_t byte, int pitch, int hole) {
  for (int bit = 0; bit < 8; ++bit) {
    const int y = bottom + bit * pitch;
    if (byte & (1 << bit))
      s.dot(x, y, hole, kInk);
    else
      s.dot(x, y, kPoint, kUnpunched);
  }
}

void draw_cell(review::Sheet& s, int index) {
  const tape::TapeLetter& t = tape::tape_font()[static_cast<size_t>(index)];
  const int left = (index % kColumns) * kCellWidth + 12;
  const int bottom = kStripHeight + (kRows - 1 - index / kColumns) * kCellHeight + 34;
  // The base line runs through the bit 1 row.
  s.line(left - 6, bottom + kPitch, left + 7 * kPitch, bottom + kPitch, 0, kBase);
  for (int c = 0; c < t.columns; ++c)
    punch_column(s, left + c * kPitch, bottom, t.bitmap[static_cast<size_t>(c)], kPitch, kHole);
  review::label(s, left, 8 + bottom - 34, t.code, kLabelScale, kLabelInk);
}

constexpr const char* kUsage = "usage: zavr-tapefontsheet OUT.PNG\n";

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = review::usage_status(argc, argv, kUsage)) return *status;
  struct NoLog : tape::ReportLog {
    void write(std::string_view) override {}
  } log;
  std::string strip;
  tape::punch_text(strip, "КПА 1200MON DEC 21 11:24:16 1992 XSHIFT<-5.000>"_cp866, log);

  review::Sheet s(std::max<int>(kColumns * kCellWidth, static_cast<int>(strip.size()) * kStripPitch + 24),
                  kRows * kCellHeight + kStripHeight);
  for (int i = 0; i < tape::kTapeLetters; ++i) draw_cell(s, i);
  for (size_t i = 0; i < strip.size(); ++i)
    punch_column(s, 12 + static_cast<int>(i) * kStripPitch, 15, static_cast<uint8_t>(strip[i]), kStripPitch, 2);
  if (!review::write_png(s, argv[1])) {
    std::fprintf(stderr, "zavr-tapefontsheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
