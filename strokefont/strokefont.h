// strokefont: the single-stroke font and the text layout shared by KTPHOTO, KTSERV and pipe.
//
//  - GlyphTable: 160 glyph texts (slots 0-95 for codes 0x20-0x7F, 96-159 for KOI-8 0xC0-0xFF).
//    builtin_glyphs() is the built-in font; load_font() replaces slots from VFONT.FTN.
//  - WidthTable: text height -> stroke width; load_width_table() replaces it from H_W.TBL.
//  - lookup_key(): the word-pair look-up of a key (EXE4, LIB) in \ZAVRDRV.SYS.
//  - read_text_string(), layout_text(), draw_text(): a plot TEXT record from its string area to strokes;
//    draw_glyphs() is the glyph renderer on its own (KTSERV's preview lays texts out by its own rules).
//
// Every program owns its tables (no hidden state): pipe starts with an empty WidthTable, the others with
// builtin_width_table(). Messages are returned as cp866 byte strings; the program prints them where it must.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/path.h"

namespace strokefont {

// ---- Glyphs ----------------------------------------------------------------------------------------

inline constexpr int kGlyphSlots = 160;
inline constexpr int kGlyphChars = 39;  // a slot holds at most 39 characters and its NUL

struct GlyphTable {
  std::array<std::array<char, kGlyphChars + 1>, kGlyphSlots> slots{};  // NUL-terminated glyph texts
};

// The built-in font (all 160 slots). The same object serves as the unchanged copy for the screen text.
const GlyphTable& builtin_glyphs();

// Slot of a character code: 0x20-0x7F -> code - 0x20, 0xA0-0xFF -> code - 0x60; -1 for the empty glyph
// (codes below 0x20 and 0x80-0x9F).
int glyph_slot(unsigned char code);
// The glyph text of a character code ("" for the empty glyph).
std::string_view glyph_text(const GlyphTable& glyphs, unsigned char code);
// Stores a glyph text in a slot, cut to 39 characters; false when it had to be cut (or the slot is not
// 0-159, when nothing is stored).
bool set_glyph(GlyphTable& glyphs, int slot, std::string_view text);

// ---- Characters -------------------------------------------------------------------------------------

// Code page 866 -> the font's code: ASCII stays, Cyrillic letters become KOI-8, both hard signs the
// apostrophe, every other code from 0x80 up 0x1B (empty glyph).
unsigned char to_koi8(unsigned char cp866);
// The conversion of TEXT record characters: 0xB0-0xDF first move down by 0x30, then to_koi8.
unsigned char text_char_to_koi8(unsigned char code);

// ---- Width table -----------------------------------------------------------------------------------

inline constexpr int kWidthEntries = 100;
inline constexpr int kWidthLookup = 99;  // a look-up reads at most this many entries

struct WidthEntry {
  int16_t max_height = 0;
  int16_t width = 0;
};
struct WidthTable {
  std::array<WidthEntry, kWidthEntries> entries{};  // ends at the first entry with a 0 in it; {} is empty
};

WidthTable builtin_width_table();
// Width of the first entry whose max_height >= height; 0 when none qualifies.
int width_for_height(const WidthTable& table, int height);

// ---- Installation files ----------------------------------------------------------------------------

// Reads the whole file with the given DOS name ("\ZAVRDRV.SYS", "C:\ZAVR\EXE4\VFONT.FTN"), refusing
// one larger than max_bytes; nullopt when it cannot be opened or is refused (errno says which:
// ENOENT when it does not exist). By default the installation's files through the DOS-name layer
// (dos::read_file); tests hand in their own.
using DosFileReader = std::function<std::optional<std::string>(std::string_view dos_name, std::size_t max_bytes)>;

// The largest font file (160 glyphs of a few lines of at most 119 characters) and width table.
inline constexpr std::size_t kFontFileLimit = 256 * 1024;
inline constexpr std::size_t kWidthFileLimit = 64 * 1024;

// Value of the first word pair of \ZAVRDRV.SYS whose first word is exactly key; nullopt when the file
// cannot be read or no pair matches.
std::optional<std::string> lookup_key(std::string_view key, const DosFileReader& read = dos::read_file);

// Notes about font-file lines that had to be cut or skipped, each a complete line ending in "\n".
using FontNotes = std::vector<std::string>;

// Parsers of the font files' bytes (as stored, CR LF line ends). parse_font_file replaces slots 0, 1, 2 ...
// from the file's lines; parse_width_file replaces the table when the file has at least one entry.
FontNotes parse_font_file(std::string_view bytes, GlyphTable& glyphs);
FontNotes parse_width_file(std::string_view bytes, WidthTable& table);

// "%sVFONT.FTN" / "%sH_W.TBL" with the EXE4 value; the tables stay as they are when ZAVRDRV.SYS, the key or
// the file is missing (no note).
// A file that is there but cannot be used (a directory, a device, too large) leaves the table as it is
// and puts the message for the program's fatal stop into `refused`.
FontNotes load_font(GlyphTable& glyphs, const DosFileReader& read = dos::read_file, std::string* refused = nullptr);
FontNotes load_width_table(WidthTable& table, const DosFileReader& read = dos::read_file,
                           std::string* refused = nullptr);

// ---- Rendering -------------------------------------------------------------------------------------

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// One stroke for the line output. Coordinates are exact; callers keep their low 16 bits, as plot words do.
struct Stroke {
  Point from;
  Point to;
  bool overline = false;    // the overline of draw_text, not part of any glyph
  bool starts_run = false;  // first stroke of a glyph, or first after the glyph text lifted the pen
};
// pipe's stroke chaining restarts its count on starts_run and leaves overline strokes out of it;
// KTPHOTO and KTSERV only draw from/to.
using LineOutput = std::function<void(const Stroke&)>;

// Grid point of a grid letter ("@"-"Z" -> 0-26, "a"-"z" -> 27-52) in a cell of the given advance and
// height: x = column * advance / 6, y = (row - 2) * height / 10. nullopt for any other character.
std::optional<Point> grid_point(char letter, int advance, int height);

// Draws the characters of a converted string (up to a NUL) one cell after another from `at`, which is
// advanced by one advance along (cos10, sin10) / 10 per character. mirrored flips each glyph in its cell;
// slant (the screen text's) shears it, x moving by slant * y / 10 before the turn.
// A character other than a grid letter in a glyph text lifts the pen, like a space.
void draw_glyphs(const GlyphTable& glyphs, bool mirrored, std::string_view text, int advance, int height,
                 Point& at, int cos10, int sin10, const LineOutput& out, int slant = 0);

// ---- TEXT records ----------------------------------------------------------------------------------

inline constexpr int kTextChars = 999;

struct TextString {
  std::string text;       // converted characters, the trailing apostrophe already removed (n = size())
  bool overline = false;  // the string ended in an apostrophe (or a hard sign)
  std::string note;       // non-empty when the string was longer than 999 characters and was cut
};
// Reads the string area of a TEXT payload: bytes up to the NUL, then the padding to a multiple of 4.
// next_byte returns 0-255, or -1 at the end of the input (the string then ends there, without padding).
// Characters beyond 999 are read and dropped, so the next record is still read from the right place.
TextString read_text_string(const std::function<int()>& next_byte);

struct Layout {
  Point start;  // S: where the first glyph cell begins, on the base line
  Point end;    // E: the other end of the text on the base line
  int cos10 = 10;
  int sin10 = 0;
  bool mirrored = false;
};
struct LayoutResult {
  std::optional<Layout> layout;  // nullopt: invalid, nothing is drawn
  std::string message;           // the message for standard output when invalid
};
// Places a text: justification byte j, orientation byte, height, advance, reference point. A mirrored
// text (orientation > 3) has `text` reversed in place.
LayoutResult layout_text(int j, int orientation, int height, int advance, Point ref, std::string& text);

// The overline (when asked) from S + o u to E + o u with o = height + height / 15, then the glyphs from S.
void draw_text(const GlyphTable& glyphs, const Layout& layout, std::string_view text, int height, int advance,
               bool overline, const LineOutput& out);

}  // namespace strokefont
