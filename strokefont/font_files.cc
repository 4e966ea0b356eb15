// The key look-up in \ZAVRDRV.SYS and the two optional font files VFONT.FTN and H_W.TBL.
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "dos/codepage.h"
#include "dos/format.h"
#include "strokefont/strokefont.h"

namespace strokefont {

namespace {

// Bytes of a text file as DOS reads it in text mode: CR LF becomes LF, a Ctrl-Z ends the file.
class TextReader {
 public:
  explicit TextReader(std::string_view bytes) : bytes_(bytes) {}

  int get() {
    if (pos_ >= bytes_.size() || bytes_[pos_] == '\x1A') return EOF;
    const char c = bytes_[pos_++];
    if (c == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n') return bytes_[pos_++];
    return static_cast<unsigned char>(c);
  }
  int peek() {
    const std::size_t saved = pos_;
    const int c = get();
    pos_ = saved;
    return c;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

std::string note(const char* file, int line, const char* what) {
  return dos::format("%s line %d: %s\n", file, line, what);
}

// The lines of a font file that hold two double quotes, with /* comments */ removed (a comment may span
// lines; the text around it joins into one line).
class FontLines {
 public:
  static constexpr std::size_t kLineChars = 119;  // the line buffer holds 120 characters

  struct Line {
    std::string used;  // between the first and the second double quote
    int number = 0;    // line of the file where it starts, from 1
  };

  // Notes about over-long lines go to notes, under the file's name.
  FontLines(std::string_view bytes, const char* file, FontNotes& notes) : in_(bytes), file_(file), notes_(notes) {}

  std::optional<Line> next() {
    while (!ended_) {
      Line line;
      line.number = number_;
      std::string text;
      bool cut = false;
      for (;;) {
        const int c = in_.get();
        if (c == EOF) {
          ended_ = true;
          break;
        }
        if (c == '/' && in_.peek() == '*') {
          in_.get();
          skip_comment();
          continue;
        }
        if (c == '\n') {
          ++number_;
          break;
        }
        if (text.size() < kLineChars) {
          text.push_back(static_cast<char>(c));
        } else {
          cut = true;
        }
      }
      if (cut) notes_.push_back(note(file_, line.number, "longer than 119 characters, cut"));
      const std::size_t q1 = text.find('"');
      const std::size_t q2 = q1 == std::string::npos ? q1 : text.find('"', q1 + 1);
      if (q2 == std::string::npos) continue;  // empty, comment-only or with fewer than two quotes
      line.used = text.substr(q1 + 1, q2 - q1 - 1);
      return line;
    }
    return std::nullopt;
  }

 private:
  void skip_comment() {
    int previous = 0;
    for (int c = in_.get(); c != EOF; previous = c, c = in_.get()) {
      if (c == '\n') ++number_;
      if (previous == '*' && c == '/') return;
    }
  }

  TextReader in_;
  const char* file_;
  FontNotes& notes_;
  int number_ = 1;
  bool ended_ = false;
};

// A signed 16-bit decimal number after optional blanks; advances pos.
std::optional<int16_t> read_number(std::string_view s, std::size_t& pos) {
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
  const bool negative = pos < s.size() && s[pos] == '-';
  if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) ++pos;
  long value = 0;
  const std::size_t first = pos;
  while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
    value = value * 10 + (s[pos++] - '0');
    if (value > 32768) return std::nullopt;
  }
  if (pos == first) return std::nullopt;
  if (negative) value = -value;
  if (value > 32767) return std::nullopt;
  return static_cast<int16_t>(value);
}

}  // namespace

FontNotes parse_font_file(std::string_view bytes, GlyphTable& glyphs) {
  FontNotes notes;
  FontLines lines(bytes, "VFONT.FTN", notes);
  for (int k = 0; k < kGlyphSlots; ++k) {
    const std::optional<FontLines::Line> line = lines.next();
    if (!line) break;
    if (!set_glyph(glyphs, k, line->used)) {
      notes.push_back(note("VFONT.FTN", line->number, "glyph text longer than 39 characters, cut"));
    }
  }
  return notes;
}

FontNotes parse_width_file(std::string_view bytes, WidthTable& table) {
  FontNotes notes;
  FontLines lines(bytes, "H_W.TBL", notes);
  for (int k = 0; k < kWidthLookup;) {
    const std::optional<FontLines::Line> line = lines.next();
    if (!line) break;
    std::size_t pos = 0;
    const std::optional<int16_t> max_height = read_number(line->used, pos);
    const std::optional<int16_t> width = max_height ? read_number(line->used, pos) : std::nullopt;
    if (!width) {
      notes.push_back(note("H_W.TBL", line->number, "not two numbers from -32768 to 32767, skipped"));
      continue;
    }
    table.entries[k] = WidthEntry{*max_height, *width};
    table.entries[k + 1] = WidthEntry{};
    ++k;
  }
  return notes;
}

std::optional<std::string> lookup_key(std::string_view key, const DosFileReader& read) {
  const std::optional<std::string> file = read("\\ZAVRDRV.SYS", dos::kDriverSystemFileLimit);
  if (!file) return std::nullopt;
  TextReader in(*file);
  // Words in pairs without regard to line ends: a key counts only on an odd-numbered word.
  auto next_word = [&in](std::string& word) {
    word.clear();
    int c = in.get();
    while (c != EOF && std::isspace(c)) c = in.get();
    for (; c != EOF && !std::isspace(c); c = in.get()) word.push_back(static_cast<char>(c));
    return !word.empty();
  };
  std::string word, value;
  while (next_word(word) && next_word(value)) {
    if (word == key) return value;
  }
  return std::nullopt;
}

namespace {

// Only a file that is not there means the built-in table; one that is there but cannot be used is
// refused (a reader that says nothing counts as "not there").
std::optional<std::string> read_font_file(const char* name, std::size_t max_bytes, const DosFileReader& read,
                                          std::string* refused) {
  const std::optional<std::string> dir = lookup_key("EXE4", read);
  if (!dir) return std::nullopt;
  const std::string path = *dir + name;
  errno = 0;
  std::optional<std::string> bytes = read(path, max_bytes);
  const int error = errno;
  if (!bytes && error != 0 && error != ENOENT && error != ENOTDIR && error != ENXIO && refused)
    *refused = "Can't read font file [" + path + "]: " + dos::utf8_to_cp866(dos::describe_error(path, error)) + "\n";
  return bytes;
}

}  // namespace

FontNotes load_font(GlyphTable& glyphs, const DosFileReader& read, std::string* refused) {
  const std::optional<std::string> bytes = read_font_file("VFONT.FTN", kFontFileLimit, read, refused);
  return bytes ? parse_font_file(*bytes, glyphs) : FontNotes{};
}

FontNotes load_width_table(WidthTable& table, const DosFileReader& read, std::string* refused) {
  const std::optional<std::string> bytes = read_font_file("H_W.TBL", kWidthFileLimit, read, refused);
  return bytes ? parse_width_file(*bytes, table) : FontNotes{};
}

}  // namespace strokefont
